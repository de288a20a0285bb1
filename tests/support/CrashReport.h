#pragma once

namespace qv::test {

// A test that dies of a signal (a null read, an abort, a stack overflow) leaves only its "[ RUN ]"
// line: this prints the test's name, the signal and the stack to standard error first, then dies
// of the same signal. Left to the sanitizers in their builds, which report more.
void reportFatalSignals();

} // namespace qv::test
