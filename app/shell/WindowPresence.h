#pragma once

#include <QObject>

class QTimer;

namespace shell {

// Tells the app when every one of its windows is hidden or minimised, and when one is back. Qt
// reports that state (Qt::ApplicationHidden) only where the platform does (macOS, phones); X11
// and Wayland report only active and inactive, so the listeners of
// QGuiApplication::applicationStateChanged (syncing, the leave step, polls, the keep-awake
// service) would never rest on a Linux desktop. This watcher sends them Hidden when the last
// shown window goes, and the state Qt holds when a window shows again. Made once by the root.
class WindowPresence final : public QObject {
    Q_OBJECT

public:
    explicit WindowPresence(QObject *parent = nullptr);
    ~WindowPresence() override;
    WindowPresence(const WindowPresence &) = delete;
    WindowPresence &operator=(const WindowPresence &) = delete;

    // Some ordinary window or dialog of the app is shown and not minimised.
    static bool anyWindowShown();
    // Hidden was told and no window has shown since.
    bool toldHidden() const { return _toldHidden; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void check();

    QTimer *_settle = nullptr;
    bool _seenShown = false;
    bool _toldHidden = false;
};

} // namespace shell
