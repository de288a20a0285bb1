#pragma once

// Where the phone's terminal pages live: the terminal routes over the phone shell (the root
// navigator above the tabs), which show one tab's page as a route of its own, slide it in and
// out, replace it when moving to another tab, and hand the page to the shell's split layout and
// back. One per phone shell; the newest is the current one.

#include "mobile/shell/PhoneShell.h"
#include "mobile/terminal/TerminalPage.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

namespace vault {
class Host;
}

namespace mobile {
class PhoneNavigator;
}

namespace mobile::term {

class TerminalRoutes final : public QObject {
    Q_OBJECT

public:
    // Slide durations of a page route: in (none when shown instantly) and out.
    static constexpr int slideMs = 500;
    static int inMs(bool instant) { return instant ? 0 : slideMs; }
    static int outMs() { return slideMs; }

    // Over `shell` (the phone shell), whose size the navigator follows.
    TerminalRoutes(PageServices services, QWidget *shell);
    ~TerminalRoutes() override;
    static TerminalRoutes *current();

    PhoneNavigator &navigator() const { return *_navigator; }
    // The terminal page route shown now, none when there is none.
    TerminalPage *shown() const { return _shown; }
    bool isTop(const QWidget *page) const;
    bool holds(const QWidget *page) const;

    // Shows an open tab: its page as a route (with its slide), or, in the split layout, the
    // terminal half of it.
    void openTerminal(app::TerminalTab *tab);
    // Opens the host and shows the tab it gives.
    void openConnection(std::shared_ptr<vault::Host> host);
    // Shows another tab's page at once, replacing the page shown.
    void switchTerminal(app::TerminalTab *tab, bool focus = true);
    void pushTerminal(app::TerminalTab *tab, bool instant = false);
    // The split layout ended (the active tab's page comes back as an instant route) or began
    // (the route is taken away, without leaving the tab).
    void moveToRoute();
    void takeFromRoute();

    // Pops a page with its slide, then runs `done`; removes one that is not on top at once.
    void popPage(QWidget *page, std::function<void()> done = {});
    void removePage(QWidget *page);

    // The tabs most recently shown in front, front first, at most two.
    void noteFront(app::TerminalTab *tab);
    const std::vector<app::TerminalTab *> &recent() const { return _recent; }

private:
    TerminalPage *makePage(app::TerminalTab *tab, bool focus);
    void completed(QObject *page);
    void follow();
    bool eventFilter(QObject *watched, QEvent *event) override;

    PageServices _services;
    app::Guarded<app::SessionTabs> _tabs;
    QPointer<QWidget> _shell;
    PhoneNavigator *_navigator;
    // Cleared when its page goes (raw, so that the page's own destruction can be matched).
    TerminalPage *_shown = nullptr;
    std::vector<app::TerminalTab *> _recent;
};

// Gives a phone shell about to be made its terminal pages (a page of its own, or embedded in the
// split detail) and the hand-off with its split layout; `attachRoutes` then puts the terminal
// routes over the shell once it is made.
void giveTerminalPages(PhoneShell::Pages &pages, PageServices services);
TerminalRoutes &attachRoutes(PhoneShell &shell, PageServices services);

// False unless a hardware keyboard is attached; then the opposite of the device setting
// "keyBarWithPhysical".
bool keyBarAway();

} // namespace mobile::term
