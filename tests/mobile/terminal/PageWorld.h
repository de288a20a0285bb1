#pragma once

// A phone shell with the terminal pages and routes the app gives it, over a real controller and
// the real core, for the phone terminal page's tests.

#include "app/kit/Motion.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "mobile/shell/PhoneShell.h"
#include "mobile/terminal/KeyboardInset.h"
#include "mobile/terminal/PagePlace.h"
#include "mobile/terminal/TerminalPage.h"
#include "mobile/terminal/TerminalPagePoints.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/KeptPoint.h"
#include "tests/support/ShellPrompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <memory>

namespace pageworld {

using mobile::PhoneShell;
using mobile::term::TerminalPage;
using mobile::term::TerminalRoutes;

inline QString pageShot(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

inline QString pageScreenText(const terminal::TerminalSession &session)
{
    QString text;
    for (int row = 0; row < session.renderer().rows(); ++row) text += session.renderer().rowText(row) + u'\n';
    return text;
}

inline void pageSettle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct PageSupport {
    QTemporaryDir dir;
    PageSupport() { qputenv("QUORVANE_APP_SUPPORT", dir.path().toUtf8()); }
    ~PageSupport() { qunsetenv("QUORVANE_APP_SUPPORT"); }
};

// A phone shell with the terminal pages and routes the app gives it, over a controller.
struct PageWorld {
    // The page's points, empty for the world and given back after it.
    testing_support::KeptPoint<mobile::term::SessionPieces> keptPieces{mobile::term::sessionPieces()};
    testing_support::KeptPoint<mobile::term::SidePanel> keptPanel{mobile::term::sidePanel()};
    testing_support::KeptPoint<mobile::term::WorkgroupSaving> keptSaving{mobile::term::workgroupSaving()};
    PageSupport support;
    vault::AppData data;
    app::AppController controller{data};
    std::unique_ptr<PhoneShell> shell;
    TerminalRoutes *routes = nullptr;

    explicit PageWorld(QSize size = {390, 844})
    {
        if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
        kit::Motion::setReduced(false);
        PhoneShell::Pages pages;
        mobile::term::giveTerminalPages(pages, controller);
        shell = std::make_unique<PhoneShell>(controller, std::move(pages));
        routes = &mobile::term::attachRoutes(*shell, controller);
        shell->setHandset(size.width() < 600);
        shell->resize(size);
        shell->show();
        pageSettle();
    }
    ~PageWorld()
    {
        shell.reset();
        const auto tabs = controller.tabs();
        for (const auto &tab : tabs) controller.closeTab(tab.get());
        pageSettle();
        mobile::term::KeyboardInset::shared().report(std::nullopt);
    }
    app::TerminalTab *openLocal()
    {
        controller.openLocal();
        app::TerminalTab *tab = controller.tabs().back().get();
        EXPECT_TRUE(testing_support::spinUntil(
            [&] { return tab->pane().session().state() == terminal::SessionState::connected; }, 15000));
        EXPECT_TRUE(shellprompt::waitForPrompt(tab->pane().session())) << "no prompt from the local shell";
        return tab;
    }
    TerminalPage *shown() const { return routes->shown(); }
    // Runs the running slides to their ends.
    void endSlides() const
    {
        for (auto *animation : shell->findChildren<QVariantAnimation *>())
            animation->setCurrentTime(animation->duration());
        pageSettle();
    }
};

} // namespace pageworld
