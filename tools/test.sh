#!/usr/bin/env bash
# Builds everything and runs every test:
#  1. the whole suite again under AddressSanitizer (with LeakSanitizer) and
#     UndefinedBehaviorSanitizer, in build-sanitize/;
#  2. the input fuzzer (clang's libFuzzer) for a bounded time from the committed corpus;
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
work=$root/build-fuzz/corpus
rm -rf "$work" && mkdir -p "$work"
"$root/build-fuzz/tests/fuzz/input-fuzzer" -max_total_time="${BRINDEL_FUZZ_SECONDS:-60}" \
  -max_len=128 -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
  "$work" "$root/tests/fuzz/corpus" 2>"$root/build-fuzz/fuzz.log" ||
  { tail -n 60 "$root/build-fuzz/fuzz.log"; echo "FAIL: the fuzzer found a fault"; exit 1; }
grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec)' "$root/build-fuzz/fuzz.log"

echo "== tests"
cmake "$root/build" -DBRINDEL_WINDOWS_TEST=ON >/dev/null
cmake --build "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j2
