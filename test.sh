#!/usr/bin/env bash
# Installs what is missing, builds everything with g++ under AddressSanitizer and runs every test
# through CTest, the journeys on the sanitized app among them; the core library, the codec and their
# tests build with clang under AddressSanitizer and UndefinedBehaviorSanitizer, where the core's
# tests run (and nowhere else); last, builds the libFuzzer targets in that clang build, on the core
# libraries it compiled for its tests, and runs each for a bounded time (QV_FUZZ_SECONDS, 30 by
# default).
set -euo pipefail
cd "$(dirname "$0")"
tools/setup-deps.sh
jobs=$(nproc)

# A test that fails is run once more (ctest --rerun-failed), so that the end of the output can
# name it: a test that needs the second run is a fault to mend, not to hide. A test that fails
# twice fails the run.
retried=()
stage_times=()
started=$SECONDS
report() {
  local status=${1:-$?}
  echo
  [ ${#stage_times[@]} -eq 0 ] || printf 'Time: %s\n' "${stage_times[*]}"
  if [ ${#retried[@]} -gt 0 ]; then
    echo "Tests that failed once and passed when run again (faults to mend):"
    printf '  %s\n' "${retried[@]}"
  else
    echo "No test needed a second run."
  fi
  exit "$status"
}
trap report EXIT
stage_done() { stage_times+=("$1 $(( (SECONDS - started) / 60 ))m$(( (SECONDS - started) % 60 ))s"); started=$SECONDS; }
# On CI (CI=true) a build folder gives its disk back once nothing later needs it: the last CI run
# here ran out of space with four build folders beside the compiler cache. Its objects,
# archives, precompiled headers and programs go; what a later stage opens stays (the arguments:
# paths inside the folder to keep, such as the main build's core library). A failed stage exits
# before this, so its folder stays whole to look at. QV_KEEP_BUILDS=1 keeps every folder.
drop_build() { # build folder, then paths inside it to keep
  [ "${CI:-}" = true ] && [ "${QV_KEEP_BUILDS:-0}" != 1 ] || return 0
  local dir=$1 keep=() path before; shift
  for path in "$@"; do keep+=(! -path "$dir/$path/*"); done
  before=$(du -sm "$dir" | cut -f1)
  find "$dir" -type f "${keep[@]}" \( -name '*.o' -o -name '*.a' -o -name '*.gch' -o -name '*.pch' \
    -o \( -perm -u+x ! -name '*.so' ! -name '*.so.*' \) \) -delete
  echo "Disk: $dir gave back $(( before - $(du -sm "$dir" | cut -f1) )) MB (CI; QV_KEEP_BUILDS=1 keeps it)"
}
run_tests() { # build folder, then ctest's further arguments
  local dir=$1 name; shift
  local failed="$dir/Testing/Temporary/LastTestsFailed.log"
  rm -f "$failed"
  ctest --test-dir "$dir" --output-on-failure "$@" && return 0
  [ -f "$failed" ] || return 1 # ctest itself failed
  local first; first=$(cut -d: -f2- "$failed")
  echo "Running the failed tests once more: $(echo $first)"
  if ctest --test-dir "$dir" --output-on-failure --rerun-failed; then
    for name in $first; do retried+=("$name ($dir)"); done
    return 0
  fi
  local twice; twice=$(cut -d: -f2- "$failed")
  for name in $first; do
    grep -qx -- "$name" <<<"$twice" || retried+=("$name ($dir)")
  done
  echo "Failed twice: $(echo $twice)"
  return 1
}

# The benchmarks are not built here (no test runs them): -DQV_BUILD_BENCH=ON builds them.
# The tests run on a build of their own, build-test/, whose libraries compile at -Og
# (QV_TEST_BUILD): less processor time than -O2 (and than -O0, which writes twice the code), and
# the tests wait on their peers and the system's libraries, not on our code. ./run.sh builds the
# app at -O2 in build/, so a machine that runs both builds the tree twice.
# build-test/ is g++'s, the compiler the app ships with, under AddressSanitizer (not
# UndefinedBehaviorSanitizer: half as much again of each file's compile time): g++ 12's faults with
# temporaries in co_await (tools/check-await-temporaries.py) are why the app runs under a sanitizer,
# and clang would not show them. The app, its tests, the server and the journeys are compiled once,
# there; before, an unsanitized build ran them and a second g++ build compiled the app's areas again
# under AddressSanitizer for the live tests alone. The core's tests run in the clang build
# (build-asan/) only: build-test/ leaves out the programs that build lists (QV_TESTS_ELSEWHERE).
# g++ collects its garbage late (QV_GCC_LATE_COLLECTION: about a tenth less processor time, a third
# more memory a compile, up to 2.8 GB) where each of the jobs has 3 GB of memory or more.
late_collection=OFF
[ "$(awk '/^MemTotal:/ {print $2}' /proc/meminfo)" -lt $(( jobs * 3 * 1024 * 1024 )) ] || late_collection=ON
# The sanitizer build uses clang, as the fuzzers do: it compiles the core and its tests in about two
# thirds of g++'s processor time. A folder an older run configured for g++ starts again.
if [ -f build-asan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' build-asan/CMakeCache.txt; then
  rm -rf build-asan
fi
cmake -S . -B build-asan -G Ninja -DQV_CORE_ONLY=ON -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
# The test programs the clang build runs, which the main build then leaves out.
ctest --test-dir build-asan -N | sed -n 's/^ *Test *#[0-9]*: *//p' >build-asan/tests-here.txt
main_build=build-test
cmake -S . -B "$main_build" -G Ninja -DQV_BUILD_BENCH=OFF -DQV_TEST_BUILD=ON \
  -DQV_SANITIZE=ON -DQV_SANITIZE_UNDEFINED=OFF -DQV_TESTS_ELSEWHERE="$PWD/build-asan/tests-here.txt" \
  -DQV_GCC_LATE_COLLECTION=$late_collection >/dev/null
# The fuzzers' corpus, findings and logs stay in build-fuzz/ (a build folder of their own until
# they were built in build-asan/), so that each run goes on from the corpus of the runs before.
fuzz_dir=build-fuzz
mkdir -p "$fuzz_dir"
fuzzers=(zelvik_terminal_fuzz frame_decode_fuzz wire_codec_fuzz csv_import_fuzz putty_import_fuzz ssh_config_fuzz
  known_hosts_fuzz sftp_replies_fuzz telnet_fuzz tmux_control_fuzz key_reader_fuzz shell_line_fuzz)
# And the readers of the server statistics scripts' output.
fuzzers+=(stats_parsers_fuzz)
# And the SOCKS request reader of the dynamic forward.
fuzzers+=(socks_request_fuzz)
# And the readers of recordings and exported reports.
fuzzers+=(recording_reader_fuzz)
# And the editor's line tokenizer.
fuzzers+=(syntax_fuzz)
# And the readers of a container runtime's answers.
fuzzers+=(docker_parsers_fuzz)
# While the main build and its tests run, the sanitizer and fuzzing builds go ahead one step at a
# time at the lowest priority, on the processor time those leave idle (links and autogen steps,
# the build's last long files, tests waiting on sshd and shells). After the tests they are
# stopped, and what is left is built at full speed; ninja keeps every step that finished.
# setsid gives these builds a session, so that they can be stopped as one group; where the kernel
# groups processes by session for scheduling (autogroup), a nice value counts only inside the
# session, and the session itself would get as much processor time as the main build: the
# session's own nice value is lowered as well.
setsid bash -c "{ echo 19 >/proc/self/autogroup; } 2>/dev/null || true
  nice -n 19 cmake --build build-asan -j 1 &&
  nice -n 19 cmake --build build-asan -j 1 --target ${fuzzers[*]}" >build-asan/background.log 2>&1 &
background=$!
stop_background() {
  [ -n "${background:-}" ] || return 0
  kill -TERM -- "-$background" 2>/dev/null || true
  wait "$background" 2>/dev/null || true
  background=
}
trap 'kept=$?; stop_background; report "$kept"' EXIT

cmake --build "$main_build" -j "$jobs"
stage_done build
# Half the cores for tests, and at least four at once: several start real sshd, shells and
# keyrings of their own and mostly wait on them (the main build's tests on two cores: 186 s
# against 268 s with two at once).
test_jobs=$(( jobs / 2 > 4 ? jobs / 2 : 4 ))
# The areas' live programs (the real core, sshd, shells, a vault on a private keyring) with the leak
# check and the suppressions of tools/lsan-app.supp (system libraries only, each with its reason);
# the other programs and the journeys turn the leak check off (cmake/QvTesting.cmake). g++ 12's leak
# check crashed at exit on a dynamic TLS entry whose address was not valid; without __tls_get_addr
# interception it reads static TLS alone, which can only report more, never less. An abort is
# reported with its stack (the sanitizers leave SIGABRT alone by default). A program that links the
# app library links the areas' archives it is made of as well (app/CMakeLists.txt), and the loader
# binds the library's data to the program's copy: one definition registered twice at one address,
# which AddressSanitizer takes for an ODR violation. detect_odr_violation=1 still reports two
# definitions of one name that differ in size. The fast unwinder reads allocation stacks: the slow
# one (for whole stacks through the system's libraries, which keep no frame pointers) took about
# three times the processor time of the leak-checked programs (470 s against 138 s of the live
# ones, 303 s against 158 s of the clang build's), and a leak of our own code is named by our
# frames either way.
ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=1:intercept_tls_get_addr=0:handle_abort=1:detect_odr_violation=1 \
  LSAN_OPTIONS=suppressions="$PWD/tools/lsan-app.supp" QT_QPA_PLATFORM=offscreen \
  run_tests "$main_build" -j "$test_jobs"
stage_done tests
drop_build "$main_build"

stop_background
cmake --build build-asan -j "$jobs"
stage_done sanitizer-build
# The fuzzing build goes ahead the same way while the sanitizer tests wait on their peers.
setsid bash -c "{ echo 19 >/proc/self/autogroup; } 2>/dev/null || true
  nice -n 19 cmake --build build-asan -j $jobs --target ${fuzzers[*]}" >$fuzz_dir/background.log 2>&1 &
background=$!
# The fast unwinder, as above; an abort reported with its stack (the sanitizers leave SIGABRT
# alone by default, and a test that aborted showed no more than its RUN line).
ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=1:handle_abort=1 LSAN_OPTIONS=suppressions="$PWD/tools/lsan.supp" \
    UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan -j "$test_jobs"
stage_done sanitizer-tests

wait "$background" 2>/dev/null || true # a failure shows in the build below
background=

# Fuzzing: the emulator, the frame decoder, the byte codec, the import readers, known_hosts, SFTP
# replies, Telnet, tmux control mode and the shell line reader, each from the corpus it grew on earlier runs. A crash, sanitizer report, leak or slow input fails the run and leaves its input
# in build-fuzz/findings/. Built in the sanitizer build, an undefined behaviour stops the fuzzer
# as a crash does (-fno-sanitize-recover=undefined).
cmake --build build-asan -j "$jobs" --target "${fuzzers[@]}"
# The fuzzers are all the sanitizer build still has to run; its tests passed.
drop_build build-asan fuzz lib
fuzz_seconds=${QV_FUZZ_SECONDS:-30}
mkdir -p "$fuzz_dir"/findings
# Each fuzzer is one process on one core: they run side by side, as many at once as there are
# cores, each still for the whole fuzz_seconds.
fuzz_one() {
  local fuzzer=$1 binary corpus
  binary=$(find build-asan/fuzz -type f -name "$fuzzer" -perm -u+x | head -n 1)
  corpus=$fuzz_dir/corpus/$fuzzer
  mkdir -p "$corpus"
  "$binary" -max_total_time="$fuzz_seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$fuzz_dir"/findings/"$fuzzer"- "$corpus" 2>"$fuzz_dir"/"$fuzzer".log
}
fuzz_failed=()
fuzz_pids=()
fuzz_names=()
fuzz_wait_one() { # waits for the oldest running fuzzer and notes whether it failed
  local pid=${fuzz_pids[0]} name=${fuzz_names[0]}
  fuzz_pids=("${fuzz_pids[@]:1}")
  fuzz_names=("${fuzz_names[@]:1}")
  wait "$pid" || fuzz_failed+=("$name")
}
for fuzzer in "${fuzzers[@]}"; do
  [ ${#fuzz_pids[@]} -lt "$jobs" ] || fuzz_wait_one
  echo "Fuzzing $fuzzer for ${fuzz_seconds}s"
  fuzz_one "$fuzzer" &
  fuzz_pids+=($!)
  fuzz_names+=("$fuzzer")
done
while [ ${#fuzz_pids[@]} -gt 0 ]; do fuzz_wait_one; done
if [ ${#fuzz_failed[@]} -gt 0 ]; then
  for fuzzer in "${fuzz_failed[@]}"; do
    echo "Fuzzer $fuzzer failed:"
    tail -n 60 "$fuzz_dir"/"$fuzzer".log
  done
  exit 1
fi
stage_done fuzzing
