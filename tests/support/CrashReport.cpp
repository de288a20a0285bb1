#include "tests/support/CrashReport.h"

#include "host/FatalSignals.h"

#include <gtest/gtest.h>

#include <execinfo.h>
#include <unistd.h>

#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QV_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QV_TEST_SANITIZED 1
#endif

namespace qv::test {
#ifndef QV_TEST_SANITIZED
namespace {

void say(const char *text)
{
    if (!text) return;
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text, std::strlen(text));
}

// Only calls that are safe in a signal handler, but for GoogleTest's reading of its own state.
void onFatalSignal(int signal, siginfo_t *, void *)
{
    say("\n*** killed by signal ");
    say(sigabbrev_np(signal));
    if (const auto *test = testing::UnitTest::GetInstance()->current_test_info()) {
        say(" in ");
        say(test->test_suite_name());
        say(".");
        say(test->name());
    }
    say("; its stack (addr2line -f -C -e <program> <offset> names a line):\n");
    void *frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
    host::dieOfSignal(signal);
}

} // namespace
#endif

void reportFatalSignals()
{
#ifndef QV_TEST_SANITIZED
    host::catchFatalSignals(onFatalSignal);
#endif
}

} // namespace qv::test
