#!/bin/sh
# Checks what the build needs; as root on Debian installs what is missing, otherwise says what to
# install. "check_deps.sh build" asks only for what building the program needs (make run, make
# install, make dist, make deb); with no argument it asks for what the tests need as well.
missing=""
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
command -v make >/dev/null 2>&1 || missing="$missing make"
command -v gzip >/dev/null 2>&1 || missing="$missing gzip"
# tt_league signs with libsodium, found through pkg-config.
command -v pkg-config >/dev/null 2>&1 || missing="$missing pkg-config"
[ -f /usr/include/sodium.h ] || missing="$missing libsodium-dev"
if [ "${1:-}" != "build" ]; then
  [ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
  [ -f /usr/include/gmock/gmock.h ] || missing="$missing libgmock-dev"
  [ -f /usr/include/vterm.h ] || missing="$missing libvterm-dev"
  # The install, dist and deb tests: the manual-page check, the package tools and lintian.
  command -v man >/dev/null 2>&1 || missing="$missing man-db"
  command -v dpkg-shlibdeps >/dev/null 2>&1 || missing="$missing dpkg-dev"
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
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null || exit 1
  fi
  if [ -n "${needs_hjson:-}" ]; then
    echo "Installing the npm package hjson"
    npm install -g --no-audit --no-fund hjson@3.2.2 >/dev/null || exit 1
  fi
  exit 0
fi
echo "Missing build prerequisites. Install them with:"
[ -n "$missing" ] && echo "  apt-get install$missing"
[ -n "${needs_hjson:-}" ] && echo "  npm install -g hjson@3.2.2"
exit 1
