#!/bin/sh
# Runs every benchmark of a benchmark build and prints its figures. Usage: tools/run_benchmarks.sh BUILD_DIR
build="$1"
status=0
for bench in "$build"/bench/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" || status=1
done
exit $status
