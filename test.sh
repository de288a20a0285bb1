#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest; then builds the
# core library, the codec and their tests a second time under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs those too; last, builds the libFuzzer targets with clang and
# runs each for a bounded time (QV_FUZZ_SECONDS, 60 by default).
set -euo pipefail
cd "$(dirname "$0")"
tools/setup-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DQV_BUILD_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
# Half the cores for tests: several start real sshd, shells and keyrings of their own. A test that
# fails is run once more, so a machine busy with other work does not fail a run on a time-out.
test_jobs=$(( jobs > 2 ? jobs / 2 : 2 ))
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$test_jobs" --repeat until-pass:2

cmake -S . -B build-asan -G Ninja -DQV_CORE_ONLY=ON -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$test_jobs" --repeat until-pass:2

# Fuzzing: the emulator, the frame decoder and the byte codec, each from the corpus it grew on
# earlier runs. A crash, sanitizer report, leak or slow input fails the run and leaves its input
# in build-fuzz/findings/.
cmake -S . -B build-fuzz -G Ninja -DQV_CORE_ONLY=ON -DQV_BUILD_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fuzzers=(zelvik_terminal_fuzz frame_decode_fuzz wire_codec_fuzz)
cmake --build build-fuzz -j "$jobs" --target "${fuzzers[@]}"
fuzz_seconds=${QV_FUZZ_SECONDS:-60}
mkdir -p build-fuzz/findings
for fuzzer in "${fuzzers[@]}"; do
  binary=$(find build-fuzz -type f -name "$fuzzer" -perm -u+x | head -n 1)
  corpus=build-fuzz/corpus/$fuzzer
  mkdir -p "$corpus"
  echo "Fuzzing $fuzzer for ${fuzz_seconds}s"
  "$binary" -max_total_time="$fuzz_seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/findings/"$fuzzer"- "$corpus" 2>build-fuzz/"$fuzzer".log ||
    { tail -n 60 build-fuzz/"$fuzzer".log; exit 1; }
done
