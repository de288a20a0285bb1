#pragma once

#include "terminal/CellMetrics.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/StickyKey.h"
#include "terminal/view/TouchOptions.h"
#include "terminal/view/VelocityTracker.h"
#include "terminal/view/ViewClock.h"

#include <QElapsedTimer>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QTouchEvent;

namespace terminal {

class FrictionScroll;
struct PromptMark;
class InputGuard;

// The interactive surface of one TerminalSession. It sizes the cell grid to its space and tells
// the session, paints the session's renderer (rows from their cached pictures, the cursor, the
// prompt marks, the scroll bar, the link under the pointer), owns keyboard focus, turns keys
// into bytes through the key map, takes text from input methods, and carries pointer, wheel
// and touch input: selection through the core, mouse reports for programs that ask for them,
// pixel scrolling of the history with a fling, links. Pastes and Returns on guarded sessions go
// through the paste and run checks (InputGuard).
//
// Keys follow the Linux terminals: Alt is Meta (ESC prefix), Ctrl+Shift+C, Ctrl+Shift+V and
// Ctrl+Shift+A copy, paste and select all, Ctrl+click opens a link; other Ctrl+Shift+letter
// chords are left to the application's shortcuts. The view never owns its session.
class TerminalView final : public QWidget {
    Q_OBJECT

public:
    struct Insets {
        double left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const Insets &) const = default;
    };
    enum class Haptic { light, medium, select };
    // What the view last said about input the core refused, empty when nothing was refused.
    QString inputRefusedText() const { return _lastInputRefused; }
    // The page's callbacks; each may be left empty.
    struct Callbacks {
        std::function<void(QPoint global)> onSelectionEnd;
        std::function<bool()> onTap;
        std::function<bool()> onDoubleTap;
        std::function<void(int step)> onPinch;
        std::function<void(double dx)> onTwoFingerPan;
        std::function<void(double velocity)> onTwoFingerPanEnd;
        std::function<bool(int key)> onShortcut;
        std::function<bool(QKeyEvent *event)> onKey;
        std::function<void()> onThreeFingerTap;
        std::function<void(int row, QPoint global)> onMark;
        std::function<void(QPoint global)> onSecondaryTap;
        std::function<void(int column, int row, bool personal, QPoint global)> onCoveredTap;
        std::function<void(Haptic)> haptic;
        std::function<void(const QString &url)> openInBrowser;
    };
    struct Cell {
        int column = 0;
        int row = 0;
        bool rightHalf = false;
        bool operator==(const Cell &) const = default;
    };

    static constexpr int maxCells = 1000;
    static constexpr int blinkMs = 600;
    static constexpr int blinkStopMs = 30000;
    static constexpr int multiClickMs = 450;
    static constexpr double multiClickDistance = 4;
    static constexpr int scrollBarHideMs = 900;
    static constexpr double scrollBarWidth = 11;
    static constexpr int scrollBarFadeInMs = 90;
    static constexpr int scrollBarFadeOutMs = 280;
    // A screen that keeps changing whole (output scrolling by) is painted whole at most one part
    // in floodPaintShare of the time, so that its paints leave the main thread to the keys and
    // echoes of other panes; but at least every floodPaintGapMs.
    static constexpr int floodPaintShare = 5;
    static constexpr int floodPaintGapMs = 100;
    // While keys are typed (in a view of the same window, within typingMs), such a whole paint that
    // took longer than floodPieceMs is cut into bands of rows, each painted in a turn of its own, so
    // that keys and echoes come between; and a key's view is painted first: other views' whole
    // paints wait for its echo's paint, echoWaitMs at most.
    static constexpr int typingMs = 1000;
    static constexpr int floodPieceMs = 2;
    static constexpr int floodPiecesMax = 8;
    static constexpr int echoWaitMs = 30;

    explicit TerminalView(TerminalSession *session, QWidget *parent = nullptr);
    ~TerminalView() override;

    // Configuration.
    TerminalSession *session() const { return _session; }
    void setSession(TerminalSession *session);
    const Insets &insets() const { return _insets; }
    void setInsets(Insets insets);
    void setAutofocus(bool on) { _autofocus = on; }
    bool selectable() const { return _selectable; }
    void setSelectable(bool on) { _selectable = on; }
    const TouchOptions &touchOptions() const { return _touch; }
    void setTouchOptions(TouchOptions options) { _touch = options; }
    Callbacks &callbacks() { return _callbacks; }
    // Paints and reads pointers at this scale (the fitted terminal shrinks a session to its box).
    double scale() const { return _scale; }
    void setScale(double scale);
    // The clock that the blink and the scroll bar run by (the system's unless a test sets
    // another); it must outlive the view.
    void setClock(ViewClock &clock);

    // What the layout gives: the grid and the cell size in logical pixels.
    int gridColumns() const { return _gridCols; }
    int gridRows() const { return _gridRows; }
    CellMetrics cellMetrics() const;

    // Operations for the pages and the menus.
    void showSoftKeyboard();
    void hideSoftKeyboard();
    QCoro::Task<void> sendSequence(QByteArray bytes);
    // Text typed as on the keyboard: the sticky modifiers apply to it and are used up.
    QCoro::Task<void> typeText(QString text);
    void copy();
    void selectAll();
    void selectLineAt(QPoint global);
    QCoro::Task<void> pasteFromClipboard();
    QCoro::Task<void> pasteChecked(QString text);
    QCoro::Task<void> runChecked(QString command);
    QCoro::Task<bool> submitLine(QByteArray bytes = QByteArray(1, '\r'));
    StickyKey &stickyCtrl() { return *_stickyCtrl; }
    StickyKey &stickyAlt() { return *_stickyAlt; }

    // State the layers show.
    const QString &preedit() const { return _preedit; }
    bool cursorVisible() const { return _cursorVisible; }
    bool blinking() const { return _blinkTimer.isActive(); }
    const std::optional<QString> &linkTarget() const { return _linkTarget; }
    int scrollTick() const { return _scrollTick; }
    bool scrollBarShown() const { return _scrollBarShown; }
    bool scrollBarPresent() const { return _scrollBarPresent; }
    double scrollBarOpacity() const { return _scrollBarOpacity; }
    int paints() const { return _paints; }

    // The cell under a point in the view's coordinates.
    Cell cellAt(QPointF point) const;
    std::optional<int> markAt(QPointF point, bool touch = false) const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void linkTargetChanged();
    void scrolled(int tick);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // Layout and painting (TerminalView.cpp).
    void layoutGrid();
    void onSessionChanged();
    void onFrame();
    void updateCursor();
    // update() of the whole view, in its turn after an expensive whole paint.
    void updateWhole();
    // The turn's paint: whole, or in bands while keys are typed.
    void paintWholeNow();
    void paintNextBand();
    QRect bandRect(int firstRow) const;
    void endBands();
    // This view sent a key: its echo is painted ahead of other views' whole paints.
    void noteKeySent();
    // The echo painted or its wait over: the views held for it paint on.
    static void endEchoWait();
    QRectF rowRect(int row) const;
    QRectF cursorRect() const;
    // The left strip's part beside a row, where its prompt mark is painted.
    QRect markRect(int row) const;
    // The scroll bar's thumb in the view, where it is painted now (none: not painted).
    std::optional<QRect> thumbRect() const;
    void paintLinkLabel(QPainter &painter);
    void paintScrollBar(QPainter &painter, double ratio);
    void restartBlink(bool starting = false);
    void blinkTick();
    void noteScroll();
    void fadeScrollBar(double to, int ms);
    void fadeStep();

    // Keys and text (TerminalViewKeys.cpp).
    bool onKey(QKeyEvent *event);
    bool onCommandKey(int key);
    bool isCommandChord(const QKeyEvent *event) const;
    void send(const QByteArray &bytes);
    QCoro::Task<void> sendTyped(QString text);
    QCoro::Task<void> typeLines(QString text);
    void reportFocus(bool focused);

    // Pointer, wheel and selection (TerminalViewPointer.cpp).
    bool mouseReporting(Qt::KeyboardModifiers modifiers) const;
    void reportMouse(int button, const Cell &cell, bool press, Qt::KeyboardModifiers modifiers, bool motion = false);
    bool coveredTap(QPointF point, QPoint global);
    void pointerDown(QMouseEvent *event);
    void openLink(const QString &link, const Cell &cell);
    QString linkText(const QString &link, const Cell &cell);
    void showLinkUnder(QPointF point);
    void clearLinkHover();
    bool scrollBy(QPointF point, double dy);
    bool scrollPixels(double dy);
    void startFling(QPointF point, double velocity);
    void stopFling();
    void flingTick();

    // Touch gestures (TerminalViewTouch.cpp).
    bool touchEvent(QTouchEvent *event);
    void touchDown(int id, QPointF point);
    void touchMove(int id, QPointF point, QPointF delta);
    void touchUp(int id, QPointF point, QPoint global);
    void touchCancel(int id);
    void beginTouchSelection(QPointF point);
    void arrowsBy(QPointF delta);
    void severalFingersMoved();
    bool twoFingerPan();
    void endTwoFingerPan();
    QPointF middle() const;
    double spread() const;
    void haptic(Haptic kind);

    // Paste and run checks (TerminalViewGuard.cpp).
    void setUpGuard();
    // Shows why a paste or a line was not sent: through the session's notice hook, else as a
    // tooltip at the cursor.
    void reportInputFailure(const QString &text);
    // The core refused bytes written to the session: says so over the view.
    void showInputRefused(const QString &text);
    QString language() const;

    QPointer<TerminalSession> _session;
    QMetaObject::Connection _changedConnection;
    QMetaObject::Connection _framesConnection;
    QMetaObject::Connection _refusedConnection;
    QString _lastInputRefused;
    QMetaObject::Connection _offsetConnection;
    Insets _insets;
    bool _autofocus = false;
    bool _autofocused = false;
    bool _selectable = true;
    TouchOptions _touch;
    Callbacks _callbacks;
    double _scale = 1;
    int _gridCols = 0;
    int _gridRows = 0;
    bool _resizePending = false;
    int _paints = 0;
    // The last paint of the whole view: when it began and how long it took, by _clock.
    qint64 _wholePaintAt = 0;
    qint64 _wholePaintCost = 0;
    ClockTimer _wholePaintLater; // a whole-screen change held back until its turn
    // A whole paint in bands: the next band's first row (-1: none under way), rows a band, when
    // it began and the bands' cost so far; a whole change asked for meanwhile is painted after.
    int _bandNext = -1;
    int _bandRows = 0;
    qint64 _bandsAt = 0;
    qint64 _bandsCost = 0;
    bool _bandsAgain = false;
    bool _bandAsked = false;  // the next band's update() asked for, its paint not come yet
    bool _awaitsEcho = false; // a key sent, its echo not painted yet
    bool _echoFramed = false; // and a frame has come since, painted at the next paint
    ClockTimer _echoWaitOver; // the other views wait no longer for the echo
    QRectF _lastCursorRect;
    // The marks and the thumb as the screen shows them (or will, once the updates asked for are
    // painted): a frame repaints the strips only where these change.
    std::vector<PromptMark> _shownMarks;
    std::optional<QRect> _shownThumb;

    // Keys and text input.
    QString _preedit;
    bool _capsHeldAsCtrl = false;
    StickyKey *_stickyCtrl = nullptr;
    StickyKey *_stickyAlt = nullptr;
    ViewClock *_clock = &ViewClock::system();
    ClockTimer _blinkTimer;
    qint64 _lastActivity = 0;
    bool _cursorVisible = true;
    InputGuard *_guard = nullptr;

    // Pointer.
    std::optional<int> _reportedButton;
    std::optional<Cell> _lastReportedCell;
    bool _dragging = false;
    std::optional<Cell> _pendingClick;
    int _clickCount = 0;
    std::optional<qint64> _lastPressAt; // by _clock
    QPointF _lastPressPoint;
    double _lineAccumulator = 0;
    std::optional<Cell> _hoverCell;
    std::optional<QString> _linkTarget;
    std::unique_ptr<FrictionScroll> _fling;
    QTimer _flingTicker;
    QElapsedTimer _flingClock;
    double _flingLast = 0;
    QPointF _flingPoint;
    int _flingInputs = 0;
    std::optional<VelocityTracker> _panTracker;
    QPointF _panOffset;
    QElapsedTimer _eventClock;

    // Scroll bar.
    int _scrollTick = 0;
    bool _scrollBarShown = false;
    bool _scrollBarPresent = false;
    double _scrollBarOpacity = 0;
    ClockTimer _scrollBarHide;
    ClockTimer _scrollBarFrame; // repaints while the opacity fades
    struct {
        double from = 0, to = 0;
        qint64 start = 0;
        int ms = 0;
    } _scrollBarFade;

    // Touch.
    QMap<int, QPointF> _pointers;
    QList<int> _pointerOrder;
    int _mostPointers = 0;
    bool _pinched = false;
    QElapsedTimer _gestureStart;
    bool _touchSelecting = false;
    std::optional<QPointF> _touchStart;
    double _lastY = 0;
    bool _moved = false;
    QPointF _arrowDrag;
    std::optional<VelocityTracker> _fingerTracker;
    QTimer _longPress;
    QPointF _longPressPoint;
    std::optional<double> _pinchDistance;
    std::optional<QPointF> _panAnchor;
    bool _twoFingerPanning = false;
    std::optional<VelocityTracker> _pairTracker;
    std::optional<std::pair<QElapsedTimer, QPointF>> _lastTap;
};

} // namespace terminal
