#!/bin/sh
# Creates the local play directory beside the build with the help file and a starter stable.
build="$1"; run="$2"
mkdir -p "$run"
[ -f "$run/online.hlp" ] || cp data/online.hlp "$run/online.hlp" 2>/dev/null || true
if [ ! -f "$run/horse.dat" ] && [ -x "$build/tools/make_stable" ]; then
  "$build/tools/make_stable" data/horse_names.txt "$run/horse.dat"
fi
exit 0
