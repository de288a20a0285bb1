#pragma once

// The phone shell with the terminal pages and the pieces the app joins to them, over a real
// controller and the real core, for the tests of moving between sessions, the selection toolbar,
// drops, the keep notice and typing to several.

#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/service/SessionAlerts.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "mobile/kit/Ws.h"
#include "mobile/shell/PhoneShell.h"
#include "mobile/terminal/JoinTerminalPieces.h"
#include "mobile/terminal/KeyboardInset.h"
#include "mobile/terminal/PagePlace.h"
#include "mobile/terminal/TerminalPage.h"
#include "mobile/terminal/TerminalPagePoints.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/KeptPoint.h"
#include "tests/support/ShellPrompt.h"
#include "tests/support/sshd/TestSshd.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace movesworld {

using mobile::PhoneShell;
using mobile::term::TerminalPage;
using mobile::term::TerminalRoutes;

inline QString movesShot(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

inline QString screenText(const terminal::TerminalSession &session)
{
    QString text;
    for (int row = 0; row < session.renderer().rows(); ++row) text += session.renderer().rowText(row) + u'\n';
    return text;
}

inline void movesSettle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct MovesWorld {
    // The page's points, empty for the world and given back after it.
    testing_support::KeptPoint<mobile::term::SessionPieces> keptPieces{mobile::term::sessionPieces()};
    testing_support::KeptPoint<mobile::term::SidePanel> keptPanel{mobile::term::sidePanel()};
    testing_support::KeptPoint<mobile::term::WorkgroupSaving> keptSaving{mobile::term::workgroupSaving()};
    QTemporaryDir dir;
    vault::AppData data;
    std::unique_ptr<app::AppController> controller;
    std::unique_ptr<PhoneShell> shell;
    TerminalRoutes *routes = nullptr;

    explicit MovesWorld(QSize size = {390, 844})
    {
        qputenv("QUORVANE_APP_SUPPORT", dir.path().toUtf8());
        if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
        controller = std::make_unique<app::AppController>(data);
        // The screens are read soon after output, not at the app's pace of two and five seconds,
        // which the agents' tests waited out for each agent they start.
        controller->alerts().readEvery = std::chrono::milliseconds(20);
        controller->alerts().readInFront = std::chrono::milliseconds(20);
        kit::Motion::setReduced(false);
        mobile::joinTerminalPieces();
        PhoneShell::Pages pages;
        mobile::term::giveTerminalPages(pages, *controller);
        shell = std::make_unique<PhoneShell>(*controller, std::move(pages));
        routes = &mobile::term::attachRoutes(*shell, *controller);
        shell->setHandset(size.width() < 600);
        shell->resize(size);
        shell->show();
        movesSettle();
    }
    ~MovesWorld()
    {
        shell.reset();
        const auto tabs = controller->tabs();
        for (const auto &tab : tabs) controller->closeTab(tab.get());
        movesSettle();
        mobile::term::KeyboardInset::shared().report(std::nullopt);
        kit::Motion::setReduced(false);
        kit::T::usePalette(kit::Brightness::dark);
        kit::buildTheme();
        qunsetenv("QUORVANE_APP_SUPPORT");
    }
    app::TerminalTab *openLocal()
    {
        controller->openLocal();
        app::TerminalTab *tab = controller->tabs().back().get();
        EXPECT_TRUE(testing_support::spinUntil(
            [&] { return tab->pane().session().state() == terminal::SessionState::connected; }, 15000));
        EXPECT_TRUE(shellprompt::waitForPrompt(tab->pane().session())) << "no prompt from the local shell";
        return tab;
    }
    TerminalPage *shown() const { return routes->shown(); }
    // Runs the running slides to their ends.
    void endSlides() const
    {
        for (int round = 0; round < 3; ++round) {
            for (auto *animation : shell->findChildren<QVariantAnimation *>())
                if (animation->state() == QAbstractAnimation::Running) animation->setCurrentTime(animation->duration());
            movesSettle();
        }
    }
    // The kit and the terminal theme in one brightness: the page's chrome follows the terminal's.
    void shade(kit::Brightness brightness) const
    {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        mobile::Ws::setBrightness(shell.get(), brightness);
        terminal::TerminalTheme theme = controller->theme();
        const bool dark = brightness == kit::Brightness::dark;
        theme.background = dark ? QColor(0x14, 0x16, 0x1a) : QColor(0xf6, 0xf2, 0xea);
        theme.foreground = dark ? QColor(0xe0, 0xe0, 0xe0) : QColor(0x20, 0x20, 0x20);
        controller->setTheme(theme);
        movesSettle();
    }
    // The scene as it stands, dark then light, back to dark after.
    void shootBoth(const QString &name, const std::function<void()> &rebuild = {}) const
    {
        for (const kit::Brightness brightness : {kit::Brightness::light, kit::Brightness::dark}) {
            shade(brightness);
            if (rebuild) rebuild();
            movesSettle();
            const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                       : QStringLiteral("-light.png");
            EXPECT_TRUE(shell->grab().save(movesShot(name + suffix)));
        }
    }
};

// A saved server for the throw-away sshd, in an environment when one is given; questions
// before typing are answered by the returned asker.
inline std::shared_ptr<FakeAsker> useAsker(MovesWorld &w)
{
    auto asker = std::make_shared<FakeAsker>();
    w.controller->setAsker(asker);
    return asker;
}

inline std::shared_ptr<vault::Host> sshdHost(MovesWorld &w, qv::test::TestSshd &sshd, QString environment = QString())
{
    auto key = std::make_shared<vault::SshKey>();
    key->label = QStringLiteral("moves key");
    key->privateKey = QString::fromStdString(sshd.userPrivateKey());
    w.data.keys.push_back(key);
    auto identity = std::make_shared<vault::Identity>();
    identity->username = QString::fromStdString(sshd.userName());
    identity->keyId = key->id;
    w.data.identities.push_back(identity);
    auto host = std::make_shared<vault::Host>();
    host->label = environment.isEmpty() ? QStringLiteral("loopback") : QStringLiteral("prod-db");
    host->address = QString::fromStdString(sshd.address());
    host->ssh.port = sshd.port();
    host->ssh.identityId = identity->id;
    if (!environment.isEmpty()) host->environment = environment;
    w.data.hosts.push_back(host);
    return host;
}

} // namespace movesworld
