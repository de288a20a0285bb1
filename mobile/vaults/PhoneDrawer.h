#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

class QMouseEvent;
class QVariantAnimation;

namespace mobile::vaults {

// The drawer's motion without a screen: t from 0 (closed) to 1 (open), moved by a finger and
// settled on release by the fling speed or, below it, by where the finger left it.
class DrawerMotion final {
public:
    static constexpr double flingSpeed = 365; // logical pixels per second
    static constexpr std::chrono::milliseconds openTime{300};
    static constexpr std::chrono::milliseconds closeTime{200};

    // The panel: the smaller of 0.82 of the screen and 300, plus the left safe-area inset.
    static double panelWidthFor(double screenWidth, double leftInset = 0);

    double t = 0;
    bool dragging = false;
    double panelWidth = 300;

    void dragStart() { dragging = true; }
    void dragBy(double dx);
    // Whether the drawer opens after a drag that ended at the speed (positive to the right).
    bool release(double velocity);
    // The time left to go to the end, in proportion to the full opening or closing.
    std::chrono::milliseconds timeTo(bool open) const;
};

// The side drawer over the phone shell: a scrim that closes it and the panel sliding in from the
// left, driven by drags on either and, while allowed, from a strip along the left edge. Keys
// "menu-scrim", "menu-panel", "menu-edge".
class PhoneDrawer final : public QWidget {
    Q_OBJECT

public:
    // Lies over `host`, following its size; the content is built each time the drawer opens.
    PhoneDrawer(QWidget *host, std::function<QWidget *()> content);

    const DrawerMotion &motion() const { return _motion; }
    bool isOpen() const { return _motion.t > 0 || _motion.dragging; }
    QWidget *panel() const { return _panel; }
    QWidget *edge() const { return _edge; }
    void setEdgeSwipe(bool on);
    void open();
    void close();
    // Moves the drawer as a drag would: start, by, end at a speed.
    void dragStart();
    void dragBy(double dx);
    void dragEnd(double velocity);
    // Rebuilds the panel's content (the shell's state changed).
    void rebuild();

Q_SIGNALS:
    void moved(double t);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    enum class PanelGesture { none, undecided, dragging, notOurs };

    void animateTo(bool open);
    // A press, move or release on the panel or what lies on it; true when the drawer took it.
    bool panelEvent(QWidget *target, QEvent *event);
    // Moves the drawer by a finger's move, keeping its speed from the events' own times.
    void track(const QMouseEvent *event);
    void apply();
    void place();

    QWidget *_host;
    std::function<QWidget *()> _content;
    DrawerMotion _motion;
    QWidget *_panel;
    QWidget *_edge;
    QPointer<QWidget> _inside;
    QVariantAnimation *_animation;
    bool _edgeSwipe = false;
    // The finger: where it went down and was last seen, and the speed of its last move.
    QPointF _pressAt;
    QPointF _lastAt;
    qint64 _lastMs = 0;
    double _speed = 0;
    bool _moved = false;
    PanelGesture _panelGesture = PanelGesture::none;
};

} // namespace mobile::vaults
