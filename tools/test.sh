#!/usr/bin/env bash
# Builds everything and runs every test:
#  1. the whole suite again under AddressSanitizer (with LeakSanitizer) and
#     UndefinedBehaviorSanitizer, in build-sanitize/;
#  2. the input fuzzer (clang's libFuzzer) for a bounded time from the committed corpus, then
#     every input it kept once more with LeakSanitizer;
#  3. the suite itself: toolkit, headless application, golden screens, the real window under
#     Xvfb with its stress test, and the Windows build under Wine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/tools/setup.sh"
"$root/tools/windows/install-tools.sh"

echo "== sanitizers"
cmake -S "$root" -B "$root/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DBRINDEL_SANITIZE=address,undefined >/dev/null
cmake --build "$root/build-sanitize"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-sanitize" --output-on-failure -j2

echo "== fuzzing"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDEL_FUZZ=ON >/dev/null
cmake --build "$root/build-fuzz" --target input-fuzzer
fuzzer=$root/build-fuzz/tests/fuzz/input-fuzzer
work=$root/build-fuzz/corpus
rm -rf "$work" && mkdir -p "$work"
# Leaks are looked for in a run of their own over what the loop kept: LeakSanitizer's check after
# each input cost the loop a fifth of its time. Without length control, long inputs come at once.
# libFuzzer's entropic schedule by default counts as rare every feature seen under 255 times and
# searches that list for each feature of each input: with this program's tens of thousands, half
# the loop's time; a shorter list keeps the schedule at a fraction of the cost. No other process
# adds to the corpus, so it is not read again every second.
"$fuzzer" -max_total_time="${BRINDEL_FUZZ_SECONDS:-60}" -max_len=128 -len_control=0 \
  -detect_leaks=0 -entropic_feature_frequency_threshold=16 -entropic_number_of_rarest_features=16 \
  -reload=0 -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
  "$work" "$root/tests/fuzz/corpus" 2>"$root/build-fuzz/fuzz.log" ||
  { tail -n 60 "$root/build-fuzz/fuzz.log"; echo "FAIL: the fuzzer found a fault"; exit 1; }
summary='^#([0-9]+)\s+DONE\s+cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).* exec/s: ([0-9]+).*'
sed -nE "s|$summary|fuzzer: \1 inputs, \5 a second; cov: \2 ft: \3; corpus of \4 units|p" \
  "$root/build-fuzz/fuzz.log"
"$fuzzer" -runs=0 -detect_leaks=1 -timeout=30 -rss_limit_mb=4096 \
  "$work" "$root/tests/fuzz/corpus" 2>"$root/build-fuzz/fuzz-leaks.log" ||
  { tail -n 60 "$root/build-fuzz/fuzz-leaks.log"; echo "FAIL: an input of the corpus leaks"; exit 1; }
sed -nE 's/^#([0-9]+)\s+INITED.*/leak check: \1 inputs of the corpus, no leak/p' \
  "$root/build-fuzz/fuzz-leaks.log"

echo "== tests"
cmake "$root/build" -DBRINDEL_WINDOWS_TEST=ON >/dev/null
cmake --build "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j2
