#!/bin/sh
# The last commit built twice must give the same bytes: two clones at paths of different lengths,
# the second clone's files stamped with other times, built one after the other under umasks 022
# and 077. make dist and make deb for ARCH in each; every artefact, and SHA256SUMS, must match.
#   reproducible_test.sh SOURCE_DIR ARCH
set -eu
source_dir=$1 arch=$2
if ! git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
  echo "not a git checkout: the reproducibility test builds the last commit twice"
  exit 77
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/trott-repro-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
first="$tmp/a/trottarine"
second="$tmp/a-much-longer-path/for/the/second/build/trottarine"

build() {
  (umask "$2" && cd "$1" && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
     make -s dist deb ARCH="$arch" JOBS=8 > "$1.log" 2>&1) ||
    { cat "$1.log"; echo "the build in $1 failed"; exit 1; }
}

git clone -q "$source_dir" "$first"
build "$first" 022
git clone -q "$first" "$second"  # the same commit, whatever lands in the source meanwhile
find "$second" -path "$second/.git" -prune -o -exec touch -h -d '2031-07-04 12:34:56' {} +
build "$second" 077

status=0
for file in "$first"/dist/*; do
  name=$(basename "$file")
  if cmp -s "$file" "$second/dist/$name"; then
    echo "same: $(cd "$first/dist" && sha256sum "$name")"
  else
    echo "DIFFERENT: $name"
    echo "  first:  $(sha256sum < "$file")"
    echo "  second: $(sha256sum < "$second/dist/$name")"
    status=1
  fi
done
[ "$(ls "$first/dist")" = "$(ls "$second/dist")" ] || { echo "dist/ holds other files"; status=1; }
exit $status
