#pragma once

// The test programs of one area share an executable (see qv_finish_tests in
// cmake/QvTesting.cmake). CTest runs it once per program with --qv-program=NAME; this keeps the
// tests defined in that program's files and drops the rest. Called by the test mains after
// testing::InitGoogleTest. Without --qv-program, or with a --gtest_filter of the caller's own,
// every test (or the caller's choice) runs. Returns false, after saying why, when the program is
// unknown or has no test, or when a test belongs to no program (it would never run under CTest).
namespace qv::test {

// Removes --qv-program=NAME from argv (before QApplication and GoogleTest read it).
void takeProgramArgument(int &argc, char **argv);
bool selectProgramTests();

} // namespace qv::test
