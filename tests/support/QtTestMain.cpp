#include "core_api/ReplyPorts.h"
#include "tests/support/CrashReport.h"
#include "tests/support/ProgramSelect.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {
QtMessageHandler qtDefault = nullptr;

// A connection Qt refuses at run time (a signal that is not one, a sender already gone) leaves a
// screen deaf to what it listens for, and the program carries on with only a line on the
// console: such a line fails the test that made it.
void failOnRefusedConnection(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (qtDefault) qtDefault(type, context, message);
    if (message.startsWith(QLatin1String("QObject::connect")) && testing::UnitTest::GetInstance()->current_test_info())
        ADD_FAILURE() << "Qt refused a connection: " << message.toStdString();
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qv::test::takeProgramArgument(argc, argv);
    qtDefault = qInstallMessageHandler(failOnRefusedConnection);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    qv::test::reportFatalSignals();
    if (!qv::test::selectProgramTests()) return 1;
    const int status = RUN_ALL_TESTS();
    // The core's answers to calls still on their way (a session's close, a history write) are
    // handled, the rest ended, so that no coroutine's frame outlives the program.
    core::ReplyPorts::instance().finishCalls(std::chrono::seconds(30));
    return status;
}
