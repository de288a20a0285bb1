#pragma once

#include "app/kit/ExtensionPoint.h"
#include "app/kit/ThemeFollow.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/Uses.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace app {
class KeptSessions;
class SessionTabs;
} // namespace app

namespace workspace {

// The open vault's services the notices of a pane work with: the tabs (a pane's tab, the
// language) and keeping sessions on their servers.
using NoticeServices = app::Uses<app::SessionTabs, app::KeptSessions>;

// A button of a notice card: plain, in the accent colour, or muted.
struct NoticeButton {
    QString label;
    QString key;
    std::function<void()> action;
    bool accent = false;
    bool muted = false;
};

// One card over a pane: a leading mark, up to `maxLines` lines of text and its buttons.
class PaneNotice final : public QWidget {
    Q_OBJECT

public:
    enum class Lead { dot, icon, spinner };
    PaneNotice(const QString &key, const QString &text, Lead lead, char32_t icon, kit::ColourRole colour,
               std::vector<NoticeButton> buttons, int maxLines = 2, QWidget *parent = nullptr);
    const QString &text() const { return _text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    Lead _lead;
    char32_t _icon;
    kit::ColourRole _colour; // read when painted, so the card follows a switch of theme
    int _maxLines;
    int _buttonsWidth = 0;
};

// A question over a pane: an icon, a title and an optional body, then a row of buttons on the
// right with an optional leading button on the left.
class PaneQuestion final : public QWidget {
    Q_OBJECT

public:
    PaneQuestion(const QString &key, const QString &title, const QString &body, char32_t icon, kit::ColourRole colour,
                 std::vector<NoticeButton> buttons, std::optional<NoticeButton> leading = std::nullopt,
                 QWidget *parent = nullptr);
    QString text() const { return _title + (_body.isEmpty() ? QString() : QLatin1Char(' ') + _body); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _title, _body;
    char32_t _icon;
    kit::ColourRole _colour; // read when painted, so the card follows a switch of theme
};

// The keeping cards of the pane (kept sessions, tmux offers, an AI tool's question), in order,
// after the notices' own; the recording notice stops a recording through app::paneRecording().
class KeepingCards {
public:
    virtual ~KeepingCards() = default;
    virtual std::vector<QWidget *> cards(NoticeServices services, app::TerminalPane &pane) = 0;
};
kit::ExtensionPoint<KeepingCards> &keepingCards();

// The column of notice cards in a pane's top right corner: recording, a stopped recording, a
// silent Mosh connection, the keeping cards, and the note after an automatic reconnection, which
// goes by itself after 5 s.
class PaneNotices final : public QWidget {
    Q_OBJECT

public:
    PaneNotices(NoticeServices services, app::TerminalPane &pane, QWidget *parent = nullptr);
    // The keys of the cards shown now, top to bottom.
    QStringList keys() const;
    PaneNotice *card(const QString &key) const;
    void refresh();
    QSize sizeHint() const override;
    // How long the reconnection note stays (5 s; tests shorten it), and how long it takes to go.
    static std::chrono::milliseconds &passingTime();
    static constexpr int leaveMs = 170;

private:
    void reconnectedGone();

    NoticeServices _services;
    app::Guarded<app::SessionTabs> _tabs;
    app::TerminalPane *_pane;
    QVBoxLayout *_column;
    QString _shape;
    bool _passingTimerStarted = false;
    int _passingRound = 0;
};

} // namespace workspace
