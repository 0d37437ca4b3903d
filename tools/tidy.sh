#!/bin/sh
# Runs clang-tidy (checks in .clang-tidy) over the program's own sources, using the compile commands
# of the build directory given (default: build). Fails on any finding.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
runner=""
for candidate in run-clang-tidy-14 run-clang-tidy; do
  if command -v "$candidate" >/dev/null 2>&1; then runner=$candidate; break; fi
done
if [ -z "$runner" ]; then
  echo "tidy: no run-clang-tidy found (apt-get install clang-tidy)" >&2
  exit 1
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: $build/compile_commands.json is missing; configure the build first" >&2
  exit 1
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
jobs=$(nproc 2>/dev/null || echo 2)
# Only the program's own folders; tests, benchmarks and fuzz targets follow their own habits.
if ! "$runner" -p "$build" -j "$jobs" -quiet "$(pwd)/(door|game|editor|app|tools|league|exchange)/" >"$log" 2>&1; then
  grep -E "(warning|error):" "$log" | sed 's/\x1b\[[0-9;]*m//g' | sort -u
  echo "tidy: clang-tidy found the problems above" >&2
  exit 1
fi
echo "tidy: no findings"
