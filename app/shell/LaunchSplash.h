#pragma once

#include "app/kit/T.h"

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QThreadPool;
class QTimer;

namespace shell {

enum class LaunchSplashMode {
    none,
    // A vault exists: the short splash.
    full,
    // No vault yet: the long splash with the four feature labels, leading into the first-open screen.
    bridge,
};

// The launch icon, decoded once before the root exists, and its 40 by 40 colour grid.
struct LaunchIcon {
    // Decoded on first use.
    static const std::optional<QImage> &image();
    // Row after row; empty when the icon did not load.
    static const std::vector<QRgb> &grid();
    // Samples the grid of an icon (the cursor region in its fixed colour).
    static std::vector<QRgb> sample(const QImage &image);
    // For tests: forgets the icon.
    static void forget();
    // Drops the decoded icon (4 MiB) once nothing shows it: at once, or when the splash that
    // plays ends. `image()` decodes it again for a screen shown later.
    static void letGo();
    // Whether the decoded icon is held now.
    static bool held();
};

// Starts decoding the launch icon (and sampling its grid) on a worker thread, so that the start-up's
// steps before the icon is needed run meanwhile. `launchIconReady` and `LaunchIcon::image` take
// the result; without this call `launchIconReady` starts it.
void decodeLaunchIconAhead();
// Completes when the launch icon is decoded or failed to decode, or after a second at most.
QCoro::Task<void> launchIconReady();

// What one frame of the splash shows: a copy of its state, so that a worker can paint it.
struct LaunchFace {
    QSizeF size;
    bool dark = false;
    bool reduced = false;
    bool bridge = false;
    double played = 0; // script time, ms
    double fade = 0;   // 0 to 1
    QStringList labels;
    std::optional<QImage> icon;
    std::vector<QRgb> grid;
};

// The launch splash over the root: a dot grid with a gold ring, particles that condense into the
// app icon, and the product word spelled out; in bridge mode four feature marks come first. It
// leaves with a fade once the root says something is shown and the script has played; any key,
// click or the app leaving the foreground skips it. The script advances by frame steps of at most
// 50 ms, so a stalled start does not jump over a phase. While the short splash plays on its own
// clock, the vault loads on the main thread: its frames are then painted on a worker of their own
// and the paint event only copies the newest one; the fade, a test's clock and the first frame
// are painted here.
class LaunchSplash final : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxStepMs = 50;
    static constexpr int longestMs = 4000;

    LaunchSplash(LaunchSplashMode mode, kit::Brightness brightness, QStringList labels, QWidget *over);
    ~LaunchSplash() override;

    LaunchSplashMode mode() const { return _mode; }
    // The start decision; the root calls it once it is on screen.
    void start();
    // The app below is shown.
    void setReady();
    void skip();
    bool ended() const { return _ended; }
    bool fading() const { return _fadeMs > 0; }
    bool reducedMotion() const { return _reduced; }
    // Script time played, in milliseconds.
    double played() const { return _played; }
    double length() const { return _mode == LaunchSplashMode::bridge ? 6200 : 2200; }

    // The clock: one frame that came `elapsedMs` after the previous one. The built-in ticker calls
    // it at the display's pace; tests call it with the steps they want.
    void frame(double elapsedMs);
    // For tests and screenshots: no ticker of its own.
    void setManualClock(bool manual) { _manual = manual; }
    // The script time of the frame painted ahead on the worker that the splash shows now; none
    // while its frames are painted here.
    std::optional<double> aheadFrameAt() const;

    // Keys skip the splash; they still reach the app.
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void gone();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void leave(int fadeMs);
    void maybeLeave();
    void intoWelcome();
    void end();
    void cleanUp();
    void tick();
    LaunchFace faceNow() const;
    void paintAhead();
    void paintedAhead(double at);
    void stopPaintingAhead();

    LaunchSplashMode _mode;
    kit::Brightness _brightness;
    QStringList _labels;
    QPointer<QWidget> _over;
    bool _started = false;
    bool _ended = false;
    bool _reduced = false;
    bool _bridge = false;
    bool _ready = false;
    bool _cleanedUp = false;
    bool _manual = false;
    bool _playing = false;
    double _played = 0;
    // The fade: its length (0 until leaving) and how far it ran.
    int _fadeMs = 0;
    double _faded = 0;
    QTimer *_ticker;
    QTimer *_skipTimer;
    qint64 _lastTick = -1;
    // Frames painted ahead: the newest one shown, and the one the worker paints into (the
    // worker alone touches it while `_painting`).
    QThreadPool *_painter = nullptr;
    QImage _shown;
    QImage _next;
    double _shownAt = 0;
    bool _painting = false;
    bool _paintAgain = false;
};

} // namespace shell
