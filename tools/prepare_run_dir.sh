#!/bin/sh
# Creates the local play directory beside the build with the help file and a starter stable. The
# help file is the shipped one, refreshed when that is newer; the stable and what the game wrote
# are kept, so a second make run goes on where the first one stopped.
build="$1"; run="$2"
mkdir -p "$run"
if [ ! -f "$run/online.hlp" ] || [ data/online.hlp -nt "$run/online.hlp" ]; then
  cp data/online.hlp "$run/online.hlp" 2>/dev/null || true
fi
if [ ! -f "$run/horse.dat" ] && [ -x "$build/tools/make_stable" ]; then
  "$build/tools/make_stable" data/horse_names.txt "$run/horse.dat"
fi
exit 0
