#pragma once

#include "app/sessions/Guarded.h"
#include "mobile/terminal/PageChrome.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;

namespace app {
class SessionTabs;
class TerminalTab;
} // namespace app
namespace terminal {
class TerminalSession;
}

namespace mobile::term {

// The phone terminal's search bar while the tab's search is open: the field, "No results" after a
// search that found nothing, Previous and Next, and Done. It searches the session of the tab's
// focused pane through the core. However the bar goes (Done, or the tab's flag cleared elsewhere,
// such as by the hardware shortcut), the core's search is cleared in every session it searched,
// so no match stays marked on the screen.
class PageSearchBar final : public QWidget {
    Q_OBJECT

public:
    PageSearchBar(app::SessionTabs &tabs, app::TerminalTab &tab, const PageChrome &chrome, QWidget *parent = nullptr);
    ~PageSearchBar() override;

    QLineEdit *field() const { return _field; }
    // The last search's answer; none before one and after each edit.
    std::optional<bool> result() const { return _result; }
    bool noResultsShown() const;
    // One step: downward for Next, upward for Previous and Return.
    void run(bool down);
    // Done: clears the search, closes the tab's search and gives the pane the keyboard.
    void close();
    // Clears the core's search in every session this bar searched.
    void clearAll();

private:
    app::Guarded<app::SessionTabs> _tabs;
    app::TerminalTab *_tab;
    QLineEdit *_field;
    QLabel *_none;
    std::optional<bool> _result;
    std::vector<QPointer<terminal::TerminalSession>> _searched;
};

} // namespace mobile::term
