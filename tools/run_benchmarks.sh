#!/bin/sh
# Runs every benchmark of a build made with TROTT_BENCH=ON and prints its figures.
build="$1"
for bench in "$build"/bench/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" || exit 1
done
