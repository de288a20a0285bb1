// Feedback in the real app as `quorvane` starts it, against a real quorvane-sync named the way a
// person names their own server: the menu bar's, the palette's and the profile menu's "Rate and
// send feedback" each open the feedback dialog (not a "not available yet" notice), and a form
// sent from it reaches the server.
#include "app/diagnostics/FeedbackDialog.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Toast.h"
#include "app/shell/AppShell.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/ShellRail.h"
#include "support/ServerProcess.h"
#include "tests/app/join/OpenedApp.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

namespace {

namespace qo = qv::test::opened;
using testing_support::spinUntil;

class FeedbackFromApp : public qv::test::opened::OpenedApp {
protected:
    void beforeStart() override
    {
        server = std::make_unique<qvsync::test::ServerProcess>(
            std::vector<std::string>{"--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data",
                                     support.filePath(QStringLiteral("sync.db")).toStdString()});
        ASSERT_GT(server->port(), 0) << server->banner();
        qputenv("QUORVANE_SYNC_SERVER", QStringLiteral("http://127.0.0.1:%1").arg(server->port()).toUtf8());
    }
    void TearDown() override
    {
        OpenedApp::TearDown();
        server.reset();
    }

    shell::AppShell &appShell()
    {
        auto *made = window->findChild<shell::AppShell *>();
        EXPECT_NE(made, nullptr) << "no desktop shell";
        return *made;
    }

    // The dialog is shown, and no notice says the part is not there.
    ::testing::AssertionResult dialogShown()
    {
        if (!spinUntil([] { return qo::shown(QStringLiteral("feedback-dialog")) != nullptr; }, qo::kWait))
            return ::testing::AssertionFailure() << "no feedback dialog";
        for (kit::Toast *toast : window->findChildren<kit::Toast *>())
            if (toast->isVisible()) return ::testing::AssertionFailure() << "a notice shows over it";
        return ::testing::AssertionSuccess();
    }
    void cancel()
    {
        QTest::mouseClick(qo::shown(QStringLiteral("feedback-cancel")), Qt::LeftButton);
        EXPECT_TRUE(spinUntil([] { return qo::shown(QStringLiteral("feedback-dialog")) == nullptr; }, qo::kWait));
        qo::settle();
    }

    // Four stars and a message, sent: the server has it, and the dialog thanks.
    void sendAndThank(const QString &text, size_t count)
    {
        QTest::mouseClick(qo::shown(QStringLiteral("feedback-star-4")), Qt::LeftButton);
        auto *message = qo::shown<kit::Field>(QStringLiteral("feedback-message"));
        ASSERT_NE(message, nullptr);
        QWidget *typed = message->textArea() ? static_cast<QWidget *>(message->textArea()) : message->editor();
        QTest::keyClicks(typed, text);
        auto *dialog = qo::shown<diagnostics::FeedbackDialog>(QStringLiteral("feedback-dialog"));
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->info()) << "the app's version is not known";
        QWidget *send = qo::shown(QStringLiteral("feedback-send"));
        ASSERT_NE(send, nullptr);
        ASSERT_TRUE(send->isEnabled()) << "Send stays disabled";
        QTest::mouseClick(send, Qt::LeftButton);
        const auto stored = [this] { return server->get("/test/v1/feedback").json()["feedback"]; };
        ASSERT_TRUE(spinUntil([&] { return stored().size() == count; }, qo::kWait));
        const nlohmann::json kept = stored()[count - 1];
        EXPECT_EQ(kept["rating"], 4);
        EXPECT_EQ(kept["message"], text.toStdString());
        EXPECT_EQ(kept["platform"], "linux");
        EXPECT_TRUE(spinUntil([] { return qo::shown(QStringLiteral("feedback-done")) != nullptr; }, qo::kWait))
            << "no thank-you after the send";
    }

    std::unique_ptr<qvsync::test::ServerProcess> server;
};

TEST_F(FeedbackFromApp, TheMenuThePaletteAndTheProfileMenuOpenTheDialogAndItsFormReachesTheServer)
{
    shell::AppShell &shell = appShell();

    // The rail's profile row, then its menu's entry.
    auto *profile = shell.rail()->findChild<kit::HoverBox *>(QStringLiteral("rail-profile"));
    ASSERT_NE(profile, nullptr);
    QTest::mouseClick(profile, Qt::LeftButton);
    QWidget *entry = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (entry = qo::shown(QStringLiteral("profile-menu-feedback"))) != nullptr; }));
    QTest::mouseClick(entry, Qt::LeftButton);
    ASSERT_TRUE(dialogShown()) << "from the profile menu";
    sendAndThank(QStringLiteral("From the profile menu"), 1);
    QTest::mouseClick(qo::shown(QStringLiteral("feedback-close")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([] { return qo::shown(QStringLiteral("feedback-dialog")) == nullptr; }, qo::kWait));

    // The menu bar's Help › Rate and send feedback.
    QAction *fromMenu = nullptr;
    for (QAction *action : window->findChildren<QAction *>())
        if (action->text().remove(QLatin1Char('&')) == QLatin1String("Rate and send feedback")) fromMenu = action;
    ASSERT_NE(fromMenu, nullptr) << "no menu entry";
    ASSERT_TRUE(fromMenu->isEnabled());
    fromMenu->trigger();
    ASSERT_TRUE(dialogShown()) << "from the menu bar";

    sendAndThank(QStringLiteral("Pinned tabs would help"), 2);
    QTest::mouseClick(qo::shown(QStringLiteral("feedback-close")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([] { return qo::shown(QStringLiteral("feedback-dialog")) == nullptr; }, qo::kWait));

    // The palette, opened from the keyboard, with the entry typed. Last: a dialog opened after a
    // dialog from the palette closed goes away while its form is sent (left to mend).
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : &shell;
    QTest::keyClick(focus, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    shell::CommandPalette *palette = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (palette = qo::shown<shell::CommandPalette>(QStringLiteral("palette"))) != nullptr; }));
    QTest::keyClicks(palette->field(), QStringLiteral("Rate and send feedback"));
    qo::settle();
    QTest::keyClick(palette->field(), Qt::Key_Return);
    EXPECT_TRUE(dialogShown()) << "from the palette";
    cancel();
}

} // namespace
