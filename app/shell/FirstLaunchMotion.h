#pragma once

#include <QWidget>

#include <vector>

class QVariantAnimation;

namespace shell {

// The welcome motion of the first launch: the icon moves up from the middle and shrinks, a gold
// glow fades in behind it, then the title, then each action rising into place. It waits while
// the first-launch splash holds (LaunchHold). A press anywhere completes it at once.
class FirstLaunchMotion final : public QWidget {
    Q_OBJECT

public:
    static constexpr double iconSize = 96;
    static constexpr double endScale = 0.84;
    static constexpr double maxWidth = 440;
    static constexpr int durationMs = 900;
    static constexpr int reducedMs = 200;

    // Takes `icon`, `title` and `actions` as children. With `animate` false everything shows at
    // once.
    FirstLaunchMotion(QWidget *icon, QWidget *title, std::vector<QWidget *> actions, bool animate,
                      QWidget *parent = nullptr);

    double progress() const { return _progress; }
    bool done() const { return _done; }
    bool waiting() const { return _waiting; }
    // Jumps a running motion to its end.
    void finish();
    // Bottom space kept under the actions.
    void setBottomSpace(double space);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void begin();
    void run();
    void place();

    QWidget *_icon;
    QWidget *_title;
    std::vector<QWidget *> _actions;
    bool _animate;
    bool _started = false;
    bool _reduced = false;
    bool _done = false;
    bool _waiting = false;
    double _progress = 0;
    double _bottom = 20;
    QVariantAnimation *_motion;
};

} // namespace shell
