#pragma once

#include <QMainWindow>
#include <QSize>

#include <optional>

class QString;

namespace channels {
class BinaryMessenger;
}

namespace host {

class LinksBridge;
class WindowBridge;

// The one main window of the process: its first size, minimum size and placement, and the
// named channels of the host's services, set up once in a fixed order.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kDefaultSize{1280, 800};
    static constexpr QSize kMinimumSize{720, 480};
    // A first size from the test setting is kept within what a screen can sensibly hold.
    static constexpr QSize kMaximumFirstSize{7680, 4320};

    explicit MainWindow(QWidget *parent = nullptr);

    // The first content size from a test setting: "<width>x<height>", split at each lower-case
    // "x", empty and non-numeric pieces dropped; anything but exactly two numbers gives nothing.
    static std::optional<QSize> parseFirstSize(const QString &value);
    // The size the window starts at: the setting clamped to the minimum and kMaximumFirstSize,
    // else the default.
    static QSize firstSize(const QString &value);

    // Opens every channel on the host's end of the messenger: window, files, clipboard, app
    // lock, device keys, SSH agent, dictation, notifications, nearby, updates, links, push,
    // crash.
    void setUpChannels(channels::BinaryMessenger *messenger);
    LinksBridge *links() const { return _links; }
    // Whether the window channel follows the network yet: from the first frame painted with the
    // app's content in the window.
    bool watchingNetwork() const { return _networkWatched; }

protected:
    bool event(QEvent *event) override;

private:
    LinksBridge *_links = nullptr;
    WindowBridge *_windowBridge = nullptr;
    bool _networkWatchQueued = false;
    bool _networkWatched = false;
};

} // namespace host
