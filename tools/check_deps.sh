#!/bin/sh
# Checks what the build needs; as root on Debian installs what is missing, otherwise says what to
# install. "check_deps.sh build" asks only for what building the program needs (make run, make
# install, make dist, make deb, which also needs dpkg-dev); "check_deps.sh build ARCH" also for cross-building to the Debian
# architecture ARCH (arm64, armhf); with no argument it asks for what the tests need as well.
missing=""
foreign=""
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
command -v make >/dev/null 2>&1 || missing="$missing make"
command -v gzip >/dev/null 2>&1 || missing="$missing gzip"
# tt_league signs with libsodium, found through pkg-config; the tarball links its static archive.
command -v pkg-config >/dev/null 2>&1 || missing="$missing pkg-config"
[ -f /usr/include/sodium.h ] || missing="$missing libsodium-dev"
case "${2:-}" in
  arm64) triplet=aarch64-linux-gnu ;;
  armhf) triplet=arm-linux-gnueabihf ;;
  amd64) triplet=x86_64-linux-gnu ;;
  "") triplet="" ;;
  *) echo "check_deps.sh: no cross toolchain for $2 (amd64, arm64, armhf)"; exit 1 ;;
esac
if [ -n "$triplet" ]; then
  command -v "$triplet-g++" >/dev/null 2>&1 || missing="$missing g++-$(echo "$triplet" | tr _ -)"
  [ -f "/usr/lib/$triplet/libsodium.a" ] || { missing="$missing libsodium-dev:$2"; foreign="$2"; }
fi
if [ "${1:-}" != "build" ]; then
  [ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
  [ -f /usr/include/gmock/gmock.h ] || missing="$missing libgmock-dev"
  [ -f /usr/include/vterm.h ] || missing="$missing libvterm-dev"
  # The install, dist and deb tests: the manual-page check, dpkg-shlibdeps and lintian.
  command -v dpkg-shlibdeps >/dev/null 2>&1 || missing="$missing dpkg-dev"
  command -v man >/dev/null 2>&1 || missing="$missing man-db"
  command -v lintian >/dev/null 2>&1 || missing="$missing lintian"
  # The format check and clang-tidy that make test runs first, the include-order check, and the
  # league's test over real mailers.
  command -v clang-format-16 >/dev/null 2>&1 || missing="$missing clang-format-16"
  command -v run-clang-tidy >/dev/null 2>&1 || missing="$missing clang-tidy"
  command -v python3 >/dev/null 2>&1 || missing="$missing python3"
  command -v binkd >/dev/null 2>&1 || missing="$missing binkd"
  # The guide's Hjson snippets are read by the npm package hjson, as ENiGMA½ reads its menus.
  command -v hjson >/dev/null 2>&1 || { needs_hjson=yes; command -v npm >/dev/null 2>&1 || missing="$missing npm"; }
fi
[ -z "$missing" ] && [ -z "${needs_hjson:-}" ] && exit 0
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  if [ -n "$missing" ]; then
    echo "Installing:$missing"
    [ -z "$foreign" ] || dpkg --add-architecture "$foreign" || exit 1
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null || exit 1
  fi
  if [ -n "${needs_hjson:-}" ]; then
    echo "Installing the npm package hjson"
    npm install -g --no-audit --no-fund hjson@3.2.2 >/dev/null || exit 1
  fi
  exit 0
fi
echo "Missing build prerequisites. Install them with:"
[ -z "$foreign" ] || echo "  dpkg --add-architecture $foreign && apt-get update"
[ -n "$missing" ] && echo "  apt-get install$missing"
[ -n "${needs_hjson:-}" ] && echo "  npm install -g hjson@3.2.2"
exit 1
