#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace kit {

class ModalHost;
class ModalLayer;

// What a modal surface does with the keyboard and the barrier.
struct ModalOptions {
    // Escape and a click on the barrier close the surface with no value.
    bool dismissible = true;
    // One guarded modal per opener: a second request while the first shows is refused.
    bool guard = true;
    // Enter (Return or the keypad's Enter) closes the surface with this value.
    std::function<QVariant()> onEnter;
    // Escape runs this instead of closing.
    std::function<void()> onEscape;
    // True while the content holds changes that closing would lose: Escape and the barrier then
    // ask before discarding them.
    std::function<bool()> hasUnsavedChanges;
};

// One modal surface on a window's modal stack: its content card, options and result. It is
// finished exactly once, with a value or without (dismissed), and is deleted after that.
class ModalRoute final : public QObject {
    Q_OBJECT

public:
    ModalRoute(QWidget *content, ModalOptions options);
    ~ModalRoute() override;

    QWidget *content() const { return _content; }
    const ModalOptions &options() const { return _options; }
    bool active() const { return !_finished; }
    ModalLayer *layer() const { return _layer; }

    // Closes with a value.
    void close(const QVariant &value);
    // Closes with no value.
    void dismiss();
    // Escape or the barrier: asks first when unsaved changes would be lost.
    void dismissPolitely();

    // Waits for the route's result; a null route (refused by the guard) answers no value at the
    // next turn of the event loop.
    static QCoro::Task<std::optional<QVariant>> result(QPointer<ModalRoute> route);

Q_SIGNALS:
    void finished(const QVariant &value, bool hasValue);

private:
    friend class ModalHost;
    void finish(std::optional<QVariant> value);
    QCoro::Task<void> askBeforeDiscarding();

    QPointer<QWidget> _content;
    ModalOptions _options;
    ModalLayer *_layer = nullptr;
    bool _finished = false;
    bool _asking = false;
    std::optional<QVariant> _value;
};

// The one overlay of a top-level window that shows its modal surfaces: each on a scrim of its
// own, centred, above the earlier ones. It traps keyboard focus inside the top surface (Tab and
// Shift+Tab cycle within it, focus never lands behind it) and gives the surface's keys Escape and
// Enter their meaning. A surface fades in and out over 240 ms (none under reduced motion).
class ModalHost final : public QWidget {
    Q_OBJECT

public:
    // The host of the widget's window, made on first use.
    static ModalHost *of(QWidget *widget);

    void push(ModalRoute *route);
    ModalRoute *top() const;
    int depth() const { return int(_routes.size()); }
    const std::vector<QPointer<ModalRoute>> &routes() const { return _routes; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class ModalRoute;
    explicit ModalHost(QWidget *window);
    void removeRoute(ModalRoute *route);
    bool moveFocus(bool forward);
    void keepFocusInside(QWidget *now);

    QWidget *_window;
    std::vector<QPointer<ModalRoute>> _routes;
    // What had the keyboard before the first surface opened, or took it behind them since; it
    // gets it back after the last.
    QPointer<QWidget> _focusBefore;
};

// The scrim and card of one route, as the host lays them out.
class ModalLayer final : public QWidget {
    Q_OBJECT

public:
    ModalLayer(ModalRoute *route, QWidget *host);
    QWidget *card() const { return _card; }
    void fadeIn();
    void fadeOut();
    double opacity() const;
    void placeCard();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<ModalRoute> _route;
    QWidget *_card;
    QGraphicsOpacityEffect *_effect;
    QVariantAnimation *_fade;
};

// Pushes a route for the opener through the guard: null when the opener's last guarded route is
// still showing (nothing is pushed then).
ModalRoute *pushModal(QWidget *opener, QWidget *content, const ModalOptions &options);

// The toolkit's standard dialog route as the app uses it: guarded, closed by the barrier and
// Escape, focus kept inside.
QCoro::Task<std::optional<QVariant>> openMaterialDialog(QWidget *opener, QWidget *content);

// A desktop dialog: the content in the dialog card over the window's scrim, with the options'
// Escape, Enter and barrier behaviour. Answers the value it closes with, none when dismissed or
// refused.
QCoro::Task<std::optional<QVariant>> openDialog(QWidget *opener, QWidget *content, ModalOptions options = {});

// The point at which a pop-up menu opens for a pointer at a global position.
QPoint menuAt(QWidget *context, QPoint global);

// Keeps a confirming control disarmed until its surface has been visible for half a second; a
// surface hidden and shown again starts over.
class ArmWhenSeen final : public QObject {
    Q_OBJECT

public:
    explicit ArmWhenSeen(QWidget *surface, int delayMs = 500);
    bool armed() const { return _armed; }

Q_SIGNALS:
    void armedChanged(bool armed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setArmed(bool armed);
    QWidget *_surface;
    class QTimer *_timer;
    bool _armed = false;
};

} // namespace kit
