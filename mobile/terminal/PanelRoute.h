#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace mobile {
class PhoneNavigator;
}

namespace mobile::term {

// The full-height sheet that slides in from the right over the terminal: a layer over the whole
// window with a faint barrier (a tap on it does not close the panel) and the panel with its own
// navigator. Its value runs from 0 (closed) to 1 (open); opening takes 300 ms, closing 200 ms,
// none when reduced motion was on at opening. While a finger drags it, the panel follows the
// finger linearly. Escape and the system back pop the panel's inner page, and close the panel on
// its first page. It deletes itself once closed, after its close hook.
class TerminalPanelRoute final : public QWidget {
    Q_OBJECT

public:
    // The builder makes the first page of the panel's navigator; onPop runs once, when the panel
    // starts closing.
    TerminalPanelRoute(QWidget *window, std::function<QWidget *(TerminalPanelRoute &)> builder, bool reduced,
                       std::function<void()> onPop);
    ~TerminalPanelRoute() override;

    static constexpr int kOpenMs = 300;
    static constexpr int kCloseMs = 200;
    static constexpr int kSettleMs = 240;

    // The route most recently opened while it is still up, or none.
    static TerminalPanelRoute *current();

    bool reduced() const { return _reduced; }
    double value() const { return _value; }
    bool gestureInProgress() const { return _gesture; }
    bool closing() const { return _closing; }
    // No surface (a dialog) stands over the panel.
    bool isCurrent() const;
    PhoneNavigator *navigator() const { return _navigator; }
    QWidget *panel() const { return _panel; }
    QVariantAnimation *animation() const { return _animation; }

    // Closes the panel (its reverse transition from where it stands).
    void pop();
    // The finger-drag hooks, fractions and velocities in screen widths (per second).
    void dragStart();
    double dragUpdate(double fraction);
    void dragEnd(double velocity);

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setValue(double value);
    void place();
    void animateTo(double target, int ms, bool forward);
    void finishClose();
    void runOnPop();
    bool handleBack();

    QPointer<QWidget> _window;
    QPointer<QWidget> _focusBefore;
    bool _reduced;
    std::function<void()> _onPop;
    QWidget *_panel = nullptr;
    PhoneNavigator *_navigator = nullptr;
    QVariantAnimation *_animation = nullptr;
    double _value = 0;
    bool _gesture = false;
    bool _closing = false;
    bool _done = false;
};

// The panel's width in a window of that width: all of a phone, at most 420 on a wider screen.
int panelWidthIn(int windowWidth);

} // namespace mobile::term
