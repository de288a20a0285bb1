#pragma once

#include "app/workspace/views/PaneCurtain.h"

#include <QPointer>

#include <functional>

class QGraphicsOpacityEffect;
class QTimer;
class QVariantAnimation;

namespace terminal {
class TerminalSession;
}

namespace connections {

// The curtain over a pane while its session connects. It covers the pane while `active`, fades
// in and out, and sets the pace at which the five steps show done: never ahead of the session,
// one step a tick, and a connection to a server stays covered until every step shows done and a
// minimum time has passed. The connect view inside is built the first time the curtain shows.
// While it is not active (finishing or fading out) pointer input goes through to the terminal.
class ConnectCurtain final : public workspace::PaneCurtain {
    Q_OBJECT

public:
    static constexpr int tickMs = 120;
    static constexpr int minimumMs = 800;
    static constexpr int fadeInMs = 240;
    static constexpr int fadeOutMs = 200;

    ConnectCurtain(terminal::TerminalSession &session, bool hasServer, std::function<QWidget *()> builder,
                   QWidget *parent = nullptr);

    void follow(bool active) override;
    bool covering() const override;

    // The step shown as current (5: every step done).
    int shown() const { return _shown; }
    bool finishing() const { return _finishing; }
    bool active() const { return _active; }
    double fade() const { return _fadeValue; }
    QWidget *view() const { return _view; }
    bool ticking() const;
    bool waitingMinimum() const;
    // For tests: runs one tick, ends the minimum time, finishes the running fade.
    void tickNow();
    void endMinimumNow();
    void endFadeNow();
    // For tests: moves the running fade to a fraction of its time.
    void seekFade(double fraction);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void start();
    void track();
    void schedule();
    void step();
    void leave();
    void fadeTo(double value, int ms);
    void setFade(double value);
    bool fadingInOrShown() const { return _fadeTarget >= 1; }
    bool failed() const;
    int target() const;
    void render();

    QPointer<terminal::TerminalSession> _session;
    bool _hasServer;
    std::function<QWidget *()> _builder;
    QPointer<QWidget> _view;
    QGraphicsOpacityEffect *_effect;
    QVariantAnimation *_fade;
    QTimer *_ticker;
    QTimer *_minimum;
    double _fadeValue = 0;
    double _fadeTarget = 0;
    int _shown = 0;
    bool _finishing = false;
    bool _reduced = false;
    bool _started = false;
    bool _active = false;
};

} // namespace connections
