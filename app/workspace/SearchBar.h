#pragma once

#include "app/sessions/Guarded.h"
#include "app/sessions/Tabs.h"
#include "app/workspace/views/SearchCore.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace app {
class SessionTabs;
}
namespace terminal {
class TerminalSession;
}

namespace workspace {

// The find bar across the top of a tab's terminal area while the tab's search flag is on. It
// steps through matches in the session of the tab's focused pane (read at each step, so it
// follows the focus); the core marks the match. However it goes (its close button, Escape, the
// flag turned off, the tab left), the search is cleared in every session it searched.
class SearchBar final : public QWidget {
    Q_OBJECT

public:
    enum class Result { none, found, notFound };

    SearchBar(app::SessionTabs &tabs, app::TerminalTab &tab, QWidget *parent = nullptr);
    ~SearchBar() override;

    const QString &query() const { return _query; }
    Result result() const { return _result; }
    QLineEdit *field() const { return _field; }
    void takeFocus();
    // One step: forward for "Next", backward for "Previous" and Return.
    void run(bool forward);
    // Clears the search, turns the tab's flag off and gives the focused pane the keyboard.
    void close();
    // The tab view drops the bar (its flag went off another way): the search is cleared.
    void dropped();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearAll();
    void showResult(Result result);

    app::Guarded<app::SessionTabs> _tabs;
    app::TerminalTab *_tab;
    QString _query;
    Result _result = Result::none;
    QLineEdit *_field;
    QLabel *_note;
    std::vector<QPointer<terminal::TerminalSession>> _searched;
};

} // namespace workspace
