#!/bin/sh
# Runs every libFuzzer target of a fuzz build for a bounded time each, seeded from the test fixtures.
# Usage: tools/run_fuzzers.sh BUILD_DIR SECONDS. Exits non-zero when any target crashes, fails a
# check or draws a sanitizer report (the build makes every report fatal; the options below and a
# look through each log make sure of it). The input that failed is left in BUILD_DIR/fuzz/artifacts/.
build="$1"; seconds="${2:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
fuzz="$build/fuzz"
[ -d "$fuzz" ] || { echo "no fuzz build in $build"; exit 1; }
mkdir -p "$fuzz/artifacts"
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_string_checks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS ASAN_OPTIONS
# The data-file targets work in scratch directories of the test harness and sync what they save;
# on a tmpfs a sync costs nothing.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  TMPDIR=/dev/shm
  export TMPDIR
fi
# Copies every file of the recorded catalogue whose path ends in $1 into corpus $2, with prefix $3.
seed_from_catalogue() {
  find "$root/tests/golden/catalogue" -path "*$1" -type f | while read -r file; do
    printf '%s' "$3" | cat - "$file" > "$2/$(echo "${file#"$root"/tests/golden/catalogue/}" | tr / _)"
  done
}
status=0
ran=0
for target in "$fuzz"/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus="$fuzz/corpus/$name"
  mkdir -p "$corpus"
  case "$name" in
    fuzz_config) cp "$root"/data/door.cfg "$corpus"/ 2>/dev/null ;;
    fuzz_telnet_keys) printf '\001a\377\373\001\377\372\037\000\120\000\030\377\360b\r\n' > "$corpus/seed" ;;
    fuzz_exitinfo_bbs) head -c 903 /dev/zero > "$corpus/quickbbs"; head -c 2363 /dev/zero > "$corpus/ra" ;;
    fuzz_player_dat) seed_from_catalogue /player.dat "$corpus" "" ;;
    fuzz_horse_dat) seed_from_catalogue /horse.dat "$corpus" "" ;;
    fuzz_day_file) seed_from_catalogue /temp/1.dat "$corpus" "" ;;
    fuzz_tickets) seed_from_catalogue .bet "$corpus" "$(printf '\001')" ;;
    fuzz_pay_progress) seed_from_catalogue .pay "$corpus" "" ;;
    fuzz_run_progress) seed_from_catalogue .run "$corpus" "" ;;
    fuzz_highscor_dat) seed_from_catalogue /highscor.dat "$corpus" "" ;;
    fuzz_topthree_dat) seed_from_catalogue /topthree.dat "$corpus" "" ;;
    # The topic, its window (left 14, top 10, right 54, bottom 18) and the help file.
    fuzz_online_hlp) printf 'RACING FORM CONDITION\n\016\012\066\022' | cat - "$root/data/online.hlp" \
                       > "$corpus/shipped" ;;
    fuzz_league_files) cp "$root"/data/league.cfg "$corpus"/ ;;
    fuzz_league_packet|fuzz_league_merge)
      # A scores packet of two players without its signature (the packet fuzzer signs it).
      printf 'TTLEAGUE\001\001\025\000\001\000\145\000\025\000\001\000\144\000\350\007\002' > "$corpus/scores"
      printf '\001\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\003TTL\000' >> "$corpus/scores"
      printf '\002\000\000\000\020\047\000\000\000\000\000\000\003Ann\005\000\000\000\000\000\000\000\002Bo' >> "$corpus/scores" ;;
    *) cp "$root"/tests/fixtures/dropfiles/* "$corpus"/ ;;
  esac
  log="$fuzz/$name.log"
  ran=$((ran + 1))
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
    -artifact_prefix="$fuzz/artifacts/$name-" "$corpus" >"$log" 2>&1
  code=$?
  if [ "$code" -eq 0 ] && ! grep -q -e 'runtime error:' -e 'ERROR: AddressSanitizer' \
       -e 'ERROR: LeakSanitizer' -e 'ERROR: libFuzzer' "$log"; then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')"
    cov="$(grep -o 'cov: [0-9]*' "$log" | tail -1)"
    echo "$name: ok, ${runs:-?} runs in ${seconds}s, $cov"
  else
    echo "$name: FAILED with exit code $code (see $log)"
    grep -m 3 -e 'runtime error:' -e 'ERROR: ' "$log"
    tail -20 "$log"
    status=1
  fi
done
[ "$ran" -gt 0 ] || { echo "no fuzz targets in $fuzz"; exit 1; }
[ "$status" -eq 0 ] && echo "all $ran fuzz targets ok" || echo "some fuzz targets FAILED"
exit $status
