#!/bin/sh
# Runs every libFuzzer target of a build made with TROTT_FUZZ=ON for the given number of seconds each.
build="$1"; seconds="${2:-60}"
status=0
for fuzzer in "$build"/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  echo "== $(basename "$fuzzer") for ${seconds}s"
  corpus="$build/fuzz/corpus_$(basename "$fuzzer")"
  mkdir -p "$corpus"
  "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 "$corpus" || status=1
done
exit $status
