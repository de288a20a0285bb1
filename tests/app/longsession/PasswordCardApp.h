// The real app with an SSH pane to the test server and that pane's password card: the set-up the
// password card programs share.
#pragma once

#include "app/sessions/views/PasswordHintCard.h"
#include "app/workspace/TabView.h"
#include "tests/app/longsession/RealApp.h"

#include <QPushButton>

namespace qv::test::realapp {

class PasswordCardApp : public RealApp {
protected:
    // An SSH tab to the test server, connected, its pane's view and card found in the window, and
    // the connect curtain gone from over the terminal.
    app::TerminalPane &connectPane(app::AppController &c, const std::shared_ptr<vault::Host> &host)
    {
        c.connect(host);
        app::TerminalTab *tab = c.tabs().back().get();
        EXPECT_TRUE(trustUntilConnected(*tab)) << sshd.log();
        settle();
        app::TerminalPane &pane = tab->pane();
        for (auto *view : window->findChildren<workspace::PaneView *>())
            if (view->pane() == &pane) paneView = view;
        EXPECT_NE(paneView, nullptr);
        card = paneView ? paneView->findChild<app::PasswordHintCard *>() : nullptr;
        EXPECT_NE(card, nullptr);
        if (!paneView) return pane;
        // The curtain fades out after the connection; the card shows over the terminal.
        EXPECT_TRUE(testing_support::spinUntil(
            [&] {
                for (auto *curtain : paneView->findChildren<workspace::PaneCurtain *>())
                    if (curtain->isVisible()) return false;
                return true;
            },
            kWait));
        return pane;
    }
    // The card's button of that name, while it is shown.
    QPushButton *cardButton(const char *name)
    {
        auto *button = card->findChild<QPushButton *>(QString::fromLatin1(name));
        return button && button->isVisible() ? button : nullptr;
    }

    workspace::PaneView *paneView = nullptr;
    app::PasswordHintCard *card = nullptr;
};

} // namespace qv::test::realapp
