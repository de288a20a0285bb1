#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

namespace channels {
class BinaryMessenger;
struct MethodCall;
class MethodResult;
} // namespace channels

namespace app {
class AppLock;
}

namespace mobile::files {

// A screen that takes files dragged onto the app.
class DropTarget {
public:
    virtual ~DropTarget() = default;
    virtual void filesDropped(const QStringList &paths) = 0;
};

// Files that reach the app on phones and tablets over the channel "quorvane/drops": shares from
// other apps (kept in `received` until the phone shell takes them) and drags in split view (given
// to the screen that has claimed drops). No host of this build serves the channel: every call
// on it fails as missing, which is ignored, and no file ever arrives.
class PhoneDrops final : public QObject {
    Q_OBJECT

public:
    static constexpr char kChannel[] = "quorvane/drops";
    // The app's inbox of received shares: "<temporary>/quorvane-inbox/<UUID>/<file>".
    static constexpr char kInboxName[] = "quorvane-inbox";

    static PhoneDrops &instance();
    explicit PhoneDrops(QObject *parent = nullptr);
    ~PhoneDrops() override;

    // Once per process: answers the host's calls and asks for the files shared so far.
    void start(channels::BinaryMessenger *messenger);
    bool startedOnce() const { return _startedOnce; }

    DropTarget *target() const { return _target; }
    const std::optional<QPointF> &hover() const { return _hover; }
    const std::optional<QPointF> &dropPoint() const { return _dropPoint; }
    const QStringList &received() const { return _received; }

    // Gives the received paths and empties the list (listeners are not told).
    QStringList takeIncoming();
    void claim(DropTarget *target);
    void release(DropTarget *target);

    // Deletes received shares and temporary copies the app no longer needs: a received file's
    // whole share folder, a file inside the app's temporary folder alone; anything else stays.
    static void forget(const QStringList &paths);
    // The share folder that holds a received file, or none.
    static std::optional<QString> ownFolder(const QString &path);

    // Whether the app is locked now (drops are then kept for the phone shell); none = unlocked.
    void followLock(std::function<bool()> locked) { _locked = std::move(locked); }
    // The app's temporary folder whose files forget() may delete; tests set their own.
    static std::function<QString()> &temporaryFolder();

Q_SIGNALS:
    void changed();

private:
    void answer(const channels::MethodCall &call, const channels::MethodResult &result);
    void receive(const QStringList &paths);
    void send(const QString &method, const QVariant &arguments);

    QPointer<channels::BinaryMessenger> _messenger;
    bool _startedOnce = false;
    DropTarget *_target = nullptr;
    std::function<bool()> _locked;
    std::optional<QPointF> _hover;
    std::optional<QPointF> _dropPoint;
    QStringList _received;
};

// Closes any open system share sheet the moment the app locks ("closeShareSheets" on
// "quorvane/platform"; no host of this build serves it, and its failure is ignored).
class ShareSheetsOnLock final : public QObject {
    Q_OBJECT

public:
    static constexpr char kChannel[] = "quorvane/platform";
    using Close = std::function<void()>;

    // Without a close function: the call on the platform channel over the messenger.
    ShareSheetsOnLock(app::AppLock *lock, channels::BinaryMessenger *messenger, Close close = {},
                      QObject *parent = nullptr);

    void start();
    void dispose();

private:
    void lockChanged();

    QPointer<app::AppLock> _lock;
    Close _close;
    bool _locked = false;
    QMetaObject::Connection _listening;
};

} // namespace mobile::files
