// The main of the test executables without Qt: GoogleTest's own, narrowed to one program's tests.
#include "tests/support/CrashReport.h"
#include "tests/support/ProgramSelect.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qv::test::takeProgramArgument(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    qv::test::reportFatalSignals();
    if (!qv::test::selectProgramTests()) return 1;
    return RUN_ALL_TESTS();
}
