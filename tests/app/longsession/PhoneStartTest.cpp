// The real app in its phone form at a phone's size, through its own entry point, the real core
// library, a vault on a private keyring and a throw-away sshd: a new server is tapped, the
// server's key is asked about and trusted, the password asked for and answered, and the phone's
// terminal page runs `ls`; its key bar follows a touch screen and a keyboard. No fixture answers
// a question or starts a service: the app's own composition does.
#include "app/channels/MethodChannel.h"
#include "app/kit/Field.h"
#include "app/sessions/AppController.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "mobile/kit/FormFactor.h"
#include "mobile/shell/HardwareKeyboardState.h"
#include "mobile/shell/PhoneShell.h"
#include "mobile/terminal/TerminalPage.h"
#include "mobile/vaults/ListCards.h"
#include "mobile/vaults/PhoneDrawer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"
#include "tests/app/longsession/RealApp.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ShellPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using testing_support::spinUntil;
using namespace qv::test::realapp;

namespace {

constexpr const char *kPhonePassword = "saffron kettle river nine";

class PhoneStart : public RealApp {
protected:
    void SetUp() override
    {
        qputenv(mobile::FormFactor::kVariable, "phone");
        RealApp::SetUp();
        window->resize(430, 932);
        settle();
    }
    void TearDown() override
    {
        RealApp::TearDown();
        qunsetenv(mobile::FormFactor::kVariable);
    }

    // The server's card on the Servers page, tapped as a finger taps it.
    bool tapServer(const std::shared_ptr<vault::Host> &host)
    {
        mobile::vaults::VaultCard *card = nullptr;
        const bool shown = spinUntil([&] {
            QWidget *holder = visibleChild(window.get(), QStringLiteral("drag-") + host->id);
            card = holder ? holder->findChild<mobile::vaults::VaultCard *>() : nullptr;
            return card && card->isVisible();
        });
        if (!shown) return false;
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        return true;
    }
};

QString screenText(const terminal::TerminalSession &session)
{
    QString all;
    for (int row = 0; row < session.renderer().rows(); ++row) all += session.renderer().rowText(row) + '\n';
    return all;
}

} // namespace

TEST_F(PhoneStart, ANewServerAsksForItsKeyAndPasswordAndItsTerminalRunsLs)
{
    if (!sshd.passwordUser()) GTEST_SKIP() << sshd.passwordSkipReason();
    app::AppController &c = openVault(kPhonePassword);
    ASSERT_FALSE(HasFailure());
    ASSERT_NE(visibleChild<mobile::PhoneShell>(window.get(), {}), nullptr) << "the phone shell shows";

    // A server as the phone form saves it: an address, a port and a user, no password kept.
    vault::AppData &data = c.data();
    auto identity = std::make_shared<vault::Identity>();
    identity->username = QString::fromStdString(sshd.passwordUser()->name);
    data.identities.push_back(identity);
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("build box");
    host->address = QStringLiteral("127.0.0.1");
    host->ssh.port = sshd.port();
    host->ssh.identityId = identity->id;
    data.hosts.push_back(host);
    data.changed();
    settle();
    ASSERT_TRUE(tapServer(host));

    // The trust question, within the phone's width.
    ASSERT_TRUE(spinUntil([] { return anywhere(QStringLiteral("key-trust")) != nullptr; }, kWait))
        << "the server's key is asked about\n"
        << sshd.log();
    QWidget *trust = anywhere(QStringLiteral("key-trust"));
    const QRect inWindow(trust->mapTo(window.get(), QPoint(0, 0)), trust->size());
    EXPECT_TRUE(window->rect().contains(inWindow)) << "Trust and connect lies off the phone's screen";
    QTest::mouseClick(trust, Qt::LeftButton);

    // The password question, answered.
    ASSERT_TRUE(spinUntil([] { return anywhere(QStringLiteral("prompt-field-0")) != nullptr; }, kWait)) << sshd.log();
    auto *field = anywhere<kit::Field>(QStringLiteral("prompt-field-0"));
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field->editor(), QString::fromStdString(sshd.passwordUser()->password));
    QWidget *go = anywhere(QStringLiteral("prompt-continue"));
    EXPECT_TRUE(window->rect().contains(QRect(go->mapTo(window.get(), QPoint(0, 0)), go->size())))
        << "Continue lies off the phone's screen";
    QTest::mouseClick(go, Qt::LeftButton);

    ASSERT_TRUE(spinUntil([&] { return !c.tabs().empty() && connected(*c.tabs().back()); }, kWait)) << sshd.log();
    terminal::TerminalSession &session = c.tabs().back()->pane().session();
    ASSERT_TRUE(spinUntil([&] { return visibleChild<mobile::term::TerminalPage>(window.get(), {}) != nullptr; }))
        << "the phone's terminal page opens";
    ASSERT_TRUE(shellprompt::waitForPrompt(session, kWait));
    // What ls prints, not what the line echoes.
    session.writeText(QStringLiteral("ls -d /e?c\r"));
    EXPECT_TRUE(spinUntil([&] { return screenText(session).contains(QLatin1String("\n/etc")); }, kWait))
        << screenText(session).toStdString();
}

TEST_F(PhoneStart, TheKeyBarShowsForTouchAndForAKeyboardAsTheSettingSays)
{
    app::AppController &c = openVault(kPhonePassword);
    ASSERT_FALSE(HasFailure());
    const std::shared_ptr<vault::Host> host = saveServer(c);
    settle();
    ASSERT_TRUE(tapServer(host));
    ASSERT_TRUE(spinUntil([&] { return !c.tabs().empty(); }));
    ASSERT_TRUE(trustUntilConnected(*c.tabs().back())) << sshd.log();
    mobile::term::TerminalPage *page = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (page = visibleChild<mobile::term::TerminalPage>(window.get(), {})); }));
    const auto barShown = [&] { return visibleChild(page, QStringLiteral("key-bar")) != nullptr; };
    // As the host reports it: no keyboard attached (keys typed before, by a test, are forgotten).
    const channels::MethodChannel platform(&messenger, QStringLiteral("quorvane/platform"));
    testing_support::awaitTask(platform.invokeMethod(QStringLiteral("hardwareKeyboard"), false));
    settle();
    EXPECT_FALSE(barShown()) << "no touch screen and no keyboard typed on yet";

    // A key from a physical keyboard: the bar shows, as "Key bar with a keyboard" says.
    QTest::keyClick(page->view(), Qt::Key_Shift);
    EXPECT_TRUE(spinUntil(barShown)) << "a typed key counts as a hardware keyboard";
    appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { p.keyBarWithPhysical = false; });
    EXPECT_TRUE(spinUntil([&] { return !barShown(); })) << "Hide puts the bar away while a keyboard is in use";
    appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { p.keyBarWithPhysical = true; });
    EXPECT_TRUE(spinUntil(barShown));

    // The host says no keyboard is attached: with a touch screen the bar stays, it is the only
    // way to Esc, Tab, Ctrl and the arrows.
    QTest::createTouchDevice();
    testing_support::awaitTask(platform.invokeMethod(QStringLiteral("hardwareKeyboard"), false));
    settle();
    EXPECT_FALSE(mobile::HardwareKeyboardState::shared().inUse());
    EXPECT_TRUE(barShown()) << "a touch screen without a keyboard shows the bar";
    appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { p.keyBarWithPhysical = false; });
    settle();
    EXPECT_TRUE(barShown()) << "the setting is about a keyboard, not a touch screen";
    appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { p.keyBarWithPhysical = true; });
}

TEST_F(PhoneStart, TheDrawersCommandHistoryIsThePhonesHistoryPageWithAWayBack)
{
    openVault(kPhonePassword);
    ASSERT_FALSE(HasFailure());
    auto *drawer = window->findChild<mobile::vaults::PhoneDrawer *>();
    ASSERT_NE(drawer, nullptr);
    drawer->open();
    QAbstractButton *row = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        row = qobject_cast<QAbstractButton *>(visibleChild(window.get(), QStringLiteral("menu-commandHistory")));
        return row != nullptr;
    }));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    QWidget *history = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (history = visibleChild(window.get(), QStringLiteral("phone-history"))); }))
        << "the drawer's Command history opens the history page";
    QWidget *back = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (back = visibleChild(history, QStringLiteral("nav-back"))); }));
    QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
    EXPECT_TRUE(spinUntil([&] { return !visibleChild(window.get(), QStringLiteral("phone-history")); }))
        << "back leaves the history page";
}

// A server named, addressed and signed in with long texts: no page of the phone asks for more
// than the screen's width (the window would grow past it and "+" leave the screen), and nothing
// in a scrolling page is laid out past the screen's right edge.
TEST_F(PhoneStart, ALongNamedServerKeepsEveryPageWithinThePhone)
{
    app::AppController &c = openVault(kPhonePassword);
    ASSERT_FALSE(HasFailure());
    vault::AppData &data = c.data();
    auto identity = std::make_shared<vault::Identity>();
    identity->username = QStringLiteral("administrator-with-long-name");
    data.identities.push_back(identity);
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("Production database primary replica in the Frankfurt datacenter rack 42");
    host->address = QStringLiteral("very-long-hostname-of-a-build-box.internal.example-datacenter-eu-west.localdomain");
    host->ssh.identityId = identity->id;
    data.hosts.push_back(host);
    data.changed();
    settle();
    ASSERT_TRUE(spinUntil([&] { return visibleChild(window.get(), QStringLiteral("drag-") + host->id) != nullptr; }));
    QStringList wide;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisibleTo(window.get()) && w->minimumSizeHint().width() > 430)
            wide << QStringLiteral("%1 %2 %3")
                        .arg(w->metaObject()->className(), w->objectName())
                        .arg(w->minimumSizeHint().width());
    EXPECT_LE(window->minimumSizeHint().width(), 430) << wide.join('\n').toStdString();
    EXPECT_EQ(window->width(), 430);
    QStringList beyond;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisibleTo(window.get()) && w->mapTo(window.get(), QPoint(w->width(), 0)).x() > 430)
            beyond << QStringLiteral("%1 %2 %3").arg(w->metaObject()->className(), w->objectName()).arg(w->width());
    EXPECT_TRUE(beyond.isEmpty()) << "reaches past the screen's right edge:\n" << beyond.join('\n').toStdString();
}
