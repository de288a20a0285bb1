#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest; then builds the
# core library, the codec and their tests a second time under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs those too.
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
