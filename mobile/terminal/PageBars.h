#pragma once

// The small pieces of chrome around the phone terminal: the top bar, the recording bar and
// notice, the Mosh silence bar, the notice card and the wrapper that reports its height. Each is
// built from its inputs and keeps no state; all take the page's colours.

#include "data/vault/VaultEnums.h"
#include "mobile/terminal/PageChrome.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace app {
class TerminalTab;
}
namespace terminal {
class TerminalSession;
}

namespace mobile::term {

// A round-cornered button drawn as one icon, with an accessible name and a fixed size.
class IconButton final : public QWidget {
    Q_OBJECT

public:
    IconButton(char32_t icon, const QString &name, QColor colour, QSize size, std::function<void()> onPressed,
               QWidget *parent = nullptr);
    void press();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    char32_t _icon;
    QColor _colour;
    std::function<void()> _onPressed;
    bool _down = false;
};

// 44 high: the environment label, the hidden-data mark and the progress of the tab's sessions,
// "More" (the menu action) and "Side panel" (a light haptic, then the panel action); each button
// only with its action.
class TopBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 44;
    TopBar(app::TerminalTab &tab, const PageChrome &chrome, vault::Environment environment, std::function<void()> panel,
           std::function<void()> menu, const QString &language, QWidget *parent = nullptr);
};

// 28 high while the session records: a red dot, "Recording" and "Stop".
class RecordingBar final : public QWidget {
    Q_OBJECT

public:
    RecordingBar(const PageChrome &chrome, std::function<void()> stop, const QString &language,
                 QWidget *parent = nullptr);
};

// Why the last recording stopped by itself, with "Close", which clears the session's flags.
class RecordingNotice final : public QWidget {
    Q_OBJECT

public:
    RecordingNotice(const PageChrome &chrome, terminal::TerminalSession &session, const QString &language,
                    QWidget *parent = nullptr);
    // The text for the session's stop flags: idle first, then the storage limit, else a failure.
    static QString textFor(const terminal::TerminalSession &session, const QString &language);
    static bool wanted(const terminal::TerminalSession &session);
};

// While a Mosh session hears nothing from its server.
class MoshSilentBar final : public QWidget {
    Q_OBJECT

public:
    MoshSilentBar(const PageChrome &chrome, int seconds, const QString &language, QWidget *parent = nullptr);
};

// A card the page shows over the bottom of the terminal.
struct SessionNotice {
    struct Action {
        QString key;
        QString label;
        std::function<void()> run;
        bool primary = false;
    };
    QString title;
    std::optional<QString> body;
    // None while work is under way: a spinner shows instead.
    std::optional<char32_t> icon;
    QString key;
    bool warning = false;
    std::vector<Action> actions;
    std::optional<Action> link;
};

// The glass card of a notice: its icon (or a spinner), title, body, actions (with two or more, a
// primary one takes three parts of the width and the others two) and an optional footer link.
class NoticeCard final : public QWidget {
    Q_OBJECT

public:
    NoticeCard(SessionNotice notice, const PageChrome &chrome, QWidget *parent = nullptr);
    const SessionNotice &notice() const { return _notice; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SessionNotice _notice;
    QColor _glass, _hairline, _tint;
    QWidget *_tile;
};

// Holds one child at its height for the width it is given, and reports that height after the
// frame whenever it differs from the last one reported (the first layout always reports).
class Measured final : public QWidget {
    Q_OBJECT

public:
    Measured(QWidget *child, std::function<void(double)> onHeight, QWidget *parent = nullptr);
    void setOnHeight(std::function<void(double)> onHeight) { _onHeight = std::move(onHeight); }
    QWidget *child() const { return _child; }
    // Lays the child out at the width; the height it takes.
    int layoutAt(int width);
    std::optional<double> lastReported() const { return _last; }

private:
    QWidget *_child;
    std::function<void(double)> _onHeight;
    std::optional<double> _last;
};

} // namespace mobile::term
