#pragma once

// The phone terminal's key bar: the keys a touch keyboard lacks (Esc, Tab, sticky Ctrl and Alt,
// arrows with hold-to-repeat, navigation and function keys, symbols, tmux chords, the user's
// custom keys and saved commands) in the order of the device choice "keyBar", with the Free text,
// More and keyboard keys at its right end. Named keys write straight to the pane's session;
// symbols, tmux chords and custom keys go through the pane's terminal view, whose sticky
// modifiers the bar borrows.

#include "mobile/terminal/PageChrome.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QHBoxLayout;

namespace app {
class TerminalPane;
}
namespace vault {
class AppData;
}
namespace terminal {
class ClockTimer;
class StickyKey;
class TerminalSession;
class TerminalView;
class ViewClock;
} // namespace terminal

namespace mobile::term {

class ComposeField;

// The clock the key bar's repeats and sticky taps run by: the system's, unless a test sets its own.
terminal::ViewClock &pageClock();
void setPageClock(terminal::ViewClock *clock);

// One key cap: a label or an icon, drawn on while `active`, a bar under it while `locked`.
class KeyCap final : public QWidget {
    Q_OBJECT

public:
    struct Look {
        QString label;
        std::optional<char32_t> icon;
        QString spoken;
        bool active = false;
        bool locked = false;
        bool toggle = false;
        bool mono = false;
        bool quiet = false;
        std::optional<int> width;
    };
    KeyCap(QString id, Look look, const PageChrome &chrome, QWidget *parent = nullptr);

    const QString &id() const { return _id; }
    const Look &look() const { return _look; }
    bool pressed() const { return _pressed; }
    std::function<void()> onTap, onHoldStart, onHoldEnd;
    // Finger down (true), finger up or an abandoned tap (false).
    void setPressed(bool pressed);
    // Abandons the tap under way (a drag took it).
    void abandon();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString _id;
    Look _look;
    QColor _text, _onAccent, _accent, _key, _keyDown;
    bool _pressed = false;
    bool _abandoned = false;
};

class KeyBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 48;
    static constexpr int holdMs = 380;

    struct Config {
        app::TerminalPane *pane = nullptr;
        vault::AppData *data = nullptr;
        QString language;
        // The pane's terminal view now, none while it has none.
        std::function<terminal::TerminalView *()> view;
        // Opens the commands sheet with the bar's way of sending one key by id.
        std::function<void(std::function<void(const QString &id)> sendKey)> onMore;
        std::function<void(const QString &command)> onCommand;
        std::function<ComposeField *()> compose;
        bool freeTextKey = false;
        bool composeOpen = false;
        bool keyboardUp = false;
        std::function<void()> onToggleCompose;
        // The page rebuilds after the keyboard was shown or hidden.
        std::function<void()> changed;
    };

    KeyBar(Config config, const PageChrome &chrome, QWidget *parent = nullptr);
    ~KeyBar() override;

    // How many lead-in keys (Esc, Tab, Ctrl, Alt at the start of the list) stay pinned.
    static int leadInSight(int arrows, bool freeText, int leadIns, double width);
    // The wait before the next repeat, by the time since the first one.
    static int repeatGap(qint64 elapsedMs);

    // Sends one key by id (the commands sheet's More keys).
    void sendKey(const QString &id);
    // A named key with the sticky modifiers; a symbol as typed text.
    void send(int qtKey);
    void type(const QString &text);
    void showKeyboard();
    void hideKeyboard();

    KeyCap *cap(const QString &id) const;
    QList<KeyCap *> caps() const;
    QList<KeyCap *> pinned() const { return _pinned; }
    QScrollArea *strip() const { return _strip; }
    bool repeating() const { return _repeated; }
    // A key is held (waiting to repeat or repeating): the bar must not be made anew now.
    bool holding() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void bindKeys();
    KeyCap *keyFor(const QString &id, bool pinned, QWidget *parent);
    KeyCap *tailKey(const QString &id, char32_t icon, const QString &spoken, bool toggle, bool active,
                    std::function<void()> onTap, QWidget *parent);
    void press(int qtKey);
    // The key's bytes with these modifiers and the program's key modes now; none for no bytes.
    std::optional<QByteArray> bytesOf(int qtKey, bool ctrl, bool alt) const;
    void useModifiers();
    void startRepeat(int qtKey);
    void stopRepeat();
    void repeatTick();
    void armRepeat();
    void scrolled();
    terminal::TerminalView *view() const;

    Config _config;
    PageChrome _chrome;
    QPointer<terminal::StickyKey> _ctrl, _alt;
    terminal::ClockTimer *_holdTimer;
    terminal::ClockTimer *_repeatTimer;
    bool _repeated = false;
    int _repeatKey = 0;
    qint64 _repeatStart = 0; // when the first repeat is due: the press and the hold's wait
    qint64 _repeatNext = 0;  // when the next one is due
    // On the system clock the repeats are written by the session's own thread (no paint delays
    // them); the bar follows the program's key modes for them and learns their count at the end.
    QPointer<terminal::TerminalSession> _repeatSession;
    QMetaObject::Connection _repeatModes;
    bool _fadeStart = false;
    bool _fadeEnd = true;
    QScrollArea *_strip = nullptr;
    QWidget *_row = nullptr;
    QList<KeyCap *> _pinned;
    std::optional<QPointF> _dragFrom;
    int _dragScroll = 0;
    bool _dragging = false;
};

} // namespace mobile::term
