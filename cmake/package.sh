#!/bin/sh
# Packs release trees into dist/ for make dist, make deb and make dist-src, and lists dist/ in
# SHA256SUMS. Every artefact is reproducible: its files carry SOURCE_DATE_EPOCH (the last commit's
# time) as their time, root as their owner and fixed modes whatever the umask, in name order, and
# gzip stores no name or time.
#
#   package.sh tarball TREE NAME STABLE_TOOL DIST_DIR  a ready door directory, NAME.tar.gz
#   package.sh deb TREE DEB_ARCH DIST_DIR               trottarine_VERSION_DEB_ARCH.deb
#   package.sh source NAME DIST_DIR                     NAME.tar.gz of the last commit
#   package.sh sums DIST_DIR                            SHA256SUMS of every other file there
set -eu
: "${SOURCE_DATE_EPOCH:?is not set; the Makefile takes it from the last commit}"
export SOURCE_DATE_EPOCH LC_ALL=C TZ=UTC
source_dir=$(cd "$(dirname "$0")/.." && pwd)
stage=$(mktemp -d "${TMPDIR:-/tmp}/trott-pack-XXXXXX")
trap 'rm -rf "$stage"' EXIT

# Directories and programs 0755, other files 0644, every time SOURCE_DATE_EPOCH.
normalise() {
  find "$1" -type d -exec chmod 0755 {} +
  find "$1" -type f -perm /111 -exec chmod 0755 {} +
  find "$1" -type f ! -perm /111 -exec chmod 0644 {} +
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# pack_tar DIR TOP OUT: DIR/TOP as a gzip'd tar with TOP as its one top directory.
pack_tar() {
  tar -C "$1" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
      --format=gnu -cf - "$2" | gzip -9n > "$3"
}

# The tarball: the door layout's install, with a starter stable drawn as if at the commit's time
# by the build machine's make_stable (the data files are the same on every architecture).
tarball() {
  tree=$1 name=$2 stable_tool=$3 dist=$4
  DESTDIR="$stage" cmake --install "$tree" --prefix "/$name" --strip >/dev/null
  "$stable_tool" --seed $((SOURCE_DATE_EPOCH / 2)) "$source_dir/data/horse_names.txt" \
    "$stage/$name/horse.dat"
  normalise "$stage/$name"
  mkdir -p "$dist"
  pack_tar "$stage" "$name" "$dist/$name.tar.gz"
}

# The Debian package: the games layout under /usr, Depends from dpkg-shlibdeps for the package's
# architecture, md5sums, and dpkg-deb with root as every file's owner.
deb() {
  tree=$1 arch=$2 dist=$3
  root="$stage/root"
  DESTDIR="$root" cmake --install "$tree" --prefix /usr --strip >/dev/null
  mkdir -p "$stage/shlibs/debian" "$root/DEBIAN"
  printf 'Source: trottarine\n\nPackage: trottarine\nArchitecture: any\n' \
    > "$stage/shlibs/debian/control"
  depends=$(cd "$stage/shlibs" && DEB_HOST_ARCH="$arch" dpkg-shlibdeps -O \
              $(for program in "$root"/usr/games/*; do printf -- '-e%s ' "$program"; done) |
            sed -n 's/^shlibs:Depends=//p')
  [ -n "$depends" ] || { echo "package.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
  size=$(find "$root" -type f -printf '%s\n' | awk '{ k += int(($1 + 1023) / 1024) } END { print k }')
  sed -e "s/%ARCH%/$arch/" -e "s/%SIZE%/$size/" -e "s/%DEPENDS%/$depends/" \
    "$tree/debian/control" > "$root/DEBIAN/control"
  (cd "$root" && find usr -type f | sort | xargs md5sum) > "$root/DEBIAN/md5sums"
  normalise "$root"
  version=$(sed -n 's/^Version: //p' "$root/DEBIAN/control")
  mkdir -p "$dist"
  dpkg-deb --root-owner-group -Zxz --threads-max=1 --build "$root" \
    "$dist/trottarine_${version}_$arch.deb" >/dev/null
}

# The source tarball: the last commit as git has it, with that commit's time written in, so a
# build from the unpacked tarball stamps its artefacts as one from the checkout does.
source_tarball() {
  name=$1 dist=$2
  git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1 ||
    { echo "package.sh: make dist-src needs the git checkout" >&2; exit 1; }
  mkdir "$stage/$name"
  git -C "$source_dir" archive --format=tar HEAD | tar -C "$stage/$name" -xf -
  echo "$SOURCE_DATE_EPOCH" > "$stage/$name/cmake/source_date_epoch"
  normalise "$stage/$name"
  mkdir -p "$dist"
  pack_tar "$stage" "$name" "$dist/$name.tar.gz"
}

sums() {
  (cd "$1" && find . -maxdepth 1 -type f ! -name SHA256SUMS | sed 's|^\./||' | sort |
     xargs -r sha256sum > SHA256SUMS)
}

what=$1
shift
case "$what" in
  tarball) tarball "$@" ;;
  deb) deb "$@" ;;
  source) source_tarball "$@" ;;
  sums) sums "$@" ;;
  *) echo "package.sh: tarball, deb, source or sums, not $what" >&2; exit 2 ;;
esac
