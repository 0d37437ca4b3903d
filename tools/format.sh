#!/bin/sh
# Formats every tracked C++ file with the house .clang-format, or with --check reports (and fails on)
# any file that differs. Generated tables are left as their generator writes them.
set -eu
cd "$(dirname "$0")/.."
tool=""
for candidate in clang-format-16 clang-format-19 clang-format-22 clang-format; do
  if command -v "$candidate" >/dev/null 2>&1; then tool=$candidate; break; fi
done
if [ -z "$tool" ]; then
  echo "format: no clang-format found (apt-get install clang-format-16)" >&2
  exit 1
fi
files=$(git ls-files -co --exclude-standard '*.cpp' '*.h' | grep -v -e '^game/.*track_map\.cpp$')
if [ "${1:-}" = "--check" ]; then
  # shellcheck disable=SC2086
  exec "$tool" --dry-run -Werror $files
fi
# shellcheck disable=SC2086
exec "$tool" -i $files
