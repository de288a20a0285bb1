#include "tests/support/ProgramSelect.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qv::test::takeProgramArgument(argc, argv);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    if (!qv::test::selectProgramTests()) return 1;
    return RUN_ALL_TESTS();
}
