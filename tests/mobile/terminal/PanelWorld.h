#pragma once

// The phone shell with the app's terminal pages and panel over a real controller and the real
// core, for the panel's tests: opening a shell's or a server's page, finding the panel's controls
// and screenshots of the panel in each palette.

#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "mobile/shell/PhoneShell.h"
#include "mobile/terminal/JoinTerminalPanel.h"
#include "mobile/terminal/PagePlace.h"
#include "mobile/terminal/PanelAppearance.h"
#include "mobile/terminal/PanelRoute.h"
#include "mobile/terminal/TerminalPage.h"
#include "mobile/terminal/TerminalPagePoints.h"
#include "mobile/terminal/TerminalPanel.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/KeptPoint.h"
#include "tests/support/ShellPrompt.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace panel_test {

using mobile::term::TerminalPage;
using mobile::term::TerminalPanel;
using mobile::term::TerminalPanelRoute;
using testing_support::spinUntil;

inline QString panelShot(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

inline void panelSettle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct PanelWorld {
    // The page's points, empty for the world and given back after it.
    testing_support::KeptPoint<mobile::term::SessionPieces> keptPieces{mobile::term::sessionPieces()};
    testing_support::KeptPoint<mobile::term::SidePanel> keptPanel{mobile::term::sidePanel()};
    testing_support::KeptPoint<mobile::term::WorkgroupSaving> keptSaving{mobile::term::workgroupSaving()};
    QTemporaryDir dir;
    vault::AppData data;
    std::unique_ptr<app::AppController> controller;
    std::unique_ptr<mobile::PhoneShell> shell;
    mobile::term::TerminalRoutes *routes = nullptr;

    explicit PanelWorld(bool reduced = true)
    {
        qputenv("QUORVANE_APP_SUPPORT", dir.path().toUtf8());
        if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
        controller = std::make_unique<app::AppController>(data);
        kit::Motion::setReduced(reduced);
        mobile::joinTerminalPanel();
        mobile::PhoneShell::Pages pages;
        mobile::term::giveTerminalPages(pages, *controller);
        shell = std::make_unique<mobile::PhoneShell>(*controller, std::move(pages));
        routes = &mobile::term::attachRoutes(*shell, *controller);
        shell->setHandset(true);
        shell->resize(390, 844);
        shell->show();
        panelSettle();
    }
    ~PanelWorld()
    {
        if (TerminalPanelRoute *route = TerminalPanelRoute::current()) delete route;
        shell.reset();
        const auto tabs = controller->tabs();
        for (const auto &tab : tabs) controller->closeTab(tab.get());
        panelSettle();
        kit::Motion::setReduced(false);
        qunsetenv("QUORVANE_APP_SUPPORT");
    }
    // A local shell's page, shown.
    TerminalPage *openLocalPage()
    {
        controller->openLocal();
        app::TerminalTab *tab = controller->tabs().back().get();
        EXPECT_TRUE(
            spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::connected; }, 15000));
        routes->openTerminal(tab);
        for (auto *animation : shell->findChildren<QVariantAnimation *>())
            animation->setCurrentTime(animation->duration());
        panelSettle();
        return routes->shown();
    }
    // A server's tab connected and its page shown; on a tablet the page in the split layout.
    TerminalPage *openServerPage(const std::shared_ptr<vault::Host> &host)
    {
        controller->connect(host);
        app::TerminalTab *tab = controller->tabs().back().get();
        EXPECT_TRUE(
            spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::connected; }, 20000));
        EXPECT_TRUE(shellprompt::waitForPrompt(tab->pane().session())) << "no prompt from the server's shell";
        routes->openTerminal(tab);
        for (auto *animation : shell->findChildren<QVariantAnimation *>())
            animation->setCurrentTime(animation->duration());
        panelSettle();
        panelSettle();
        if (TerminalPage *page = routes->shown(); page && &page->tab() == tab) return page;
        for (auto *page : shell->findChildren<TerminalPage *>())
            if (&page->tab() == tab) return page;
        return nullptr;
    }
    // The tablet's size and split layout.
    void useTablet()
    {
        shell->setHandset(false);
        shell->resize(1180, 820);
        panelSettle();
    }
    TerminalPanel *panel() const
    {
        TerminalPanelRoute *route = TerminalPanelRoute::current();
        return route ? route->findChild<TerminalPanel *>() : nullptr;
    }
    template<class W = QAbstractButton> W *inPanel(const QString &key) const
    {
        TerminalPanelRoute *route = TerminalPanelRoute::current();
        if (!route) return nullptr;
        for (W *found : route->findChildren<W *>(key))
            if (found->isVisibleTo(route)) return found;
        return nullptr;
    }
    void click(const QString &key) const
    {
        auto *button = inPanel(key);
        ASSERT_TRUE(button) << key.toStdString();
        button->click();
        panelSettle();
    }
    void tapRow(const QString &key) const
    {
        auto *row = inPanel<mobile::ValueRow>(key);
        ASSERT_TRUE(row && row->tile()) << key.toStdString();
        row->tile()->click();
        panelSettle();
    }
    QStringList segments() const
    {
        QStringList keys;
        auto *pages = inPanel<QWidget>(QStringLiteral("panel-pages"));
        if (pages)
            for (auto *segment : pages->findChildren<QAbstractButton *>())
                keys << segment->objectName().mid(QStringLiteral("panel-page-").size());
        return keys;
    }
    // The panel built afresh in each palette, on the page the tab shows; `then` goes deeper.
    void shoot(TerminalPage &page, const QString &name, const std::function<void()> &then = {}) const
    {
        for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::T::usePalette(brightness);
            kit::buildTheme();
            mobile::Ws::setBrightness(shell.get(), brightness);
            delete TerminalPanelRoute::current();
            panelSettle();
            page.openPanel();
            panelSettle();
            if (auto *appearance = qobject_cast<mobile::term::PanelAppearancePage *>(panel()->pageView()))
                spinUntil([&] { return appearance->themesLoaded(); });
            panelSettle();
            if (then) then();
            const QString shade = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                      : QStringLiteral("-light.png");
            EXPECT_TRUE(shell->grab().save(panelShot(name + shade)));
        }
    }
};

inline QString lineText(mobile::TextBlock *line) { return line ? line->text() : QString(); }

} // namespace panel_test
