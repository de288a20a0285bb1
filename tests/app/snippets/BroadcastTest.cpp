// Typing one command into several sessions through the real core's local shells: four panes, one
// at a password prompt, and the line reaches the three others but never the prompt; a blank line
// goes nowhere; the dialog's compose and review steps with a production pane and a flagged command
// (the send button red); screenshots in dark and light.

#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/Motion.h"
#include "app/kit/SystemAppearance.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "app/snippets/broadcast/BroadcastDialog.h"
#include "app/snippets/service/SendToAll.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace broadcast_test {

QString outputDir() { return QStringLiteral(QV_TEST_OUTPUT_DIR); }

bool shows(const app::TerminalPane &pane, const QString &text)
{
    return pane.session().screenRows().join('\n').contains(text);
}

class Broadcast : public testing::Test {
protected:
    void SetUp() override
    {
        kit::Motion::setReduced(true);
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        controller = std::make_unique<app::AppController>(data);
        controller->fillFromOpenTabs = false;
    }
    void TearDown() override
    {
        for (const auto &tab : std::vector(controller->tabs())) controller->closeTab(tab.get());
        spinUntil([] { return false; }, 30);
        controller.reset();
    }
    std::shared_ptr<app::TerminalPane> openLocal(std::shared_ptr<vault::Host> host = nullptr)
    {
        if (!host) {
            controller->openLocal();
        } else {
            terminal::TerminalSession *session = controller->newSessionFor(host->label, nullptr);
            session->openLocal();
            controller->addTab(std::make_shared<app::TerminalTab>(
                std::vector{std::make_shared<app::TerminalPane>(session, host)}, host->label, host));
        }
        auto pane = controller->tabs().back()->panes.front();
        EXPECT_TRUE(spinUntil([pane] { return pane->session().state() == terminal::SessionState::connected; }, 15000));
        return pane;
    }

    vault::AppData data;
    std::unique_ptr<app::AppController> controller;
};

TEST_F(Broadcast, FourPanesOneAtAPasswordPromptThreeReceiveTheLine)
{
    std::vector<std::shared_ptr<app::TerminalPane>> panes;
    for (int i = 0; i < 4; ++i) panes.push_back(openLocal());
    // The second pane asks for a password, as sudo does.
    panes[1]->session().write(QByteArray("stty -echo; printf '[sudo] password for me:'; read pw; stty echo; "
                                         "echo \"got[$pw]\"\r"));
    ASSERT_TRUE(spinUntil([&] { return panes[1]->session().asksSecret(); }, 10000));
    std::vector<app::TerminalPane *> raw;
    for (const auto &pane : panes) raw.push_back(pane.get());
    auto send = [&](const QString &line) {
        return awaitTask(snippets::sendCommandToAll(controller.get(), snippets::SendServices(*controller), raw, line));
    };
    EXPECT_FALSE(send(QStringLiteral("   "))) << "a blank line goes nowhere";
    EXPECT_TRUE(send(QStringLiteral("echo all-$((6*7))")));
    for (int i : {0, 2, 3}) EXPECT_TRUE(spinUntil([&] { return shows(*panes[size_t(i)], "all-42"); })) << i;
    panes[1]->session().write(QByteArray("\r"));
    EXPECT_TRUE(spinUntil([&] { return shows(*panes[1], "got[]"); }));
    EXPECT_FALSE(shows(*panes[1], "got[echo")) << "the line reached the password prompt";
}

TEST_F(Broadcast, TheDialogComposesReviewsAndSends)
{
    auto production = std::make_shared<vault::Host>();
    production->label = QStringLiteral("prod-db");
    production->environment = QStringLiteral("production");
    data.hosts.push_back(production);
    auto local = openLocal();
    auto prod = openLocal(production);
    QWidget opener;
    opener.resize(900, 600);
    opener.show();
    snippets::showBroadcast(&opener, snippets::BroadcastServices(*controller));
    spinUntil([] { return false; }, 30);
    auto *dialog = opener.findChild<snippets::BroadcastDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->openPanes().size(), 2u);
    auto *next = opener.findChild<kit::ButtonFrame *>(QStringLiteral("broadcast-next"));
    EXPECT_FALSE(next->isEnabled()) << "no command, no pane";
    auto *field = opener.findChild<kit::Field *>(QStringLiteral("broadcast-command"));
    ASSERT_NE(field, nullptr);
    field->editor()->setFocus();
    // A command the check flags shows its warning under the list as it is typed.
    QTest::keyClicks(field->editor(), QStringLiteral("rm -rf /boot/qv-absent"));
    auto *warning = opener.findChild<kit::KitLabel *>(QStringLiteral("broadcast-warning"));
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->isVisibleTo(&opener));
    EXPECT_FALSE(dialog->warning().isEmpty());
    QTest::keyClick(field->editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field->editor(), Qt::Key_Backspace);
    EXPECT_FALSE(warning->isVisibleTo(&opener));
    QTest::keyClicks(field->editor(), QStringLiteral("  echo both-$((6*7))"));
    EXPECT_FALSE(next->isEnabled()) << "a command but no pane";
    opener.findChild<QCheckBox *>(QStringLiteral("broadcast-pane-0"))->setChecked(true);
    opener.findChild<QCheckBox *>(QStringLiteral("broadcast-pane-1"))->setChecked(true);
    EXPECT_TRUE(next->isEnabled());
    auto shoot = [&](const QString &name) {
        for (kit::Brightness b : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::applyAppearance(b);
            spinUntil([] { return false; }, 30);
            const QString file = outputDir() + QStringLiteral("/broadcast-") + name +
                (b == kit::Brightness::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
            EXPECT_TRUE(opener.grab().save(file)) << file.toStdString();
        }
    };
    shoot(QStringLiteral("compose"));
    QTest::mouseClick(next, Qt::LeftButton);
    spinUntil([] { return false; }, 30);
    EXPECT_EQ(dialog->title(), QStringLiteral("Send to 2 sessions?"));
    auto *note = opener.findChild<kit::KitLabel *>(QStringLiteral("broadcast-production"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("1 of these is a production server."));
    EXPECT_EQ(opener.findChild<kit::KitLabel *>(QStringLiteral("broadcast-review-command"))->text(),
              QStringLiteral("echo both-$((6*7))"));
    EXPECT_EQ(next->tone(), kit::ButtonTone::danger) << "a production pane makes the send button red";
    shoot(QStringLiteral("review"));
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return shows(*local, "both-42") && shows(*prod, "both-42"); }));
    QPointer<snippets::BroadcastDialog> held(dialog);
    EXPECT_TRUE(spinUntil([&] { return !held || !held->isVisible(); })) << "the dialog closes";
}

} // namespace broadcast_test
