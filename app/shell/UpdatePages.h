#pragma once

#include "data/diagnostics/Product.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace channels {
class BinaryMessenger;
class MethodChannel;
} // namespace channels

namespace vault {
class SyncService;
}

namespace app {
class AppLock;
class SessionTabs;
} // namespace app

namespace shell {

// A release the app could update to, as the release check answers it.
using UpdateInfo = product::UpdateInfo;

// The host's updater over "quorvane/updates", process-wide: the version that waits to be
// installed, the one whose notice the user put aside, and whether updates install by themselves
// (none until the host has said). Every call's failure (no handler, a platform error) counts as
// no updater.
class MacUpdates final : public QObject {
    Q_OBJECT
public:
    static MacUpdates &instance();

    const std::optional<QString> &ready() const { return _ready; }
    const std::optional<QString> &dismissed() const { return _dismissed; }
    const std::optional<bool> &automatic() const { return _automatic; }
    void setReady(std::optional<QString> version);
    void setDismissed(std::optional<QString> version);

    // Answers the host's "busy" and "ready" and asks "automatic" and "waiting" without waiting
    // for either. `tabs` gives the open vault's tabs, or none.
    void start(channels::BinaryMessenger *messenger, std::function<app::SessionTabs *()> tabs);
    // Asks the host's updater to check; true only when it took the request.
    QCoro::Task<bool> checkWithMacUpdater();
    // A check the user asked for, answered once done: the text to show of its outcome (up to
    // date, the version that waits, or why it failed).
    QCoro::Task<QString> checkNow(QString language);
    // Shows the new value at once, then the host's answer when it gives one.
    QCoro::Task<void> setAutomatic(bool value);
    // Installs the waiting update and relaunches; nothing comes back.
    QCoro::Task<void> restartNow();
    // The method's answer, none for any failure.
    QCoro::Task<std::optional<QVariant>> call(QString method, QVariant arguments = {});

Q_SIGNALS:
    void changed();

private:
    MacUpdates();
    ~MacUpdates() override;
    std::unique_ptr<channels::MethodChannel> _channel;
    std::function<app::SessionTabs *()> _tabs;
    std::optional<QString> _ready, _dismissed;
    std::optional<bool> _automatic;
};

// Whether installing an update now would end work: a tab in any window, or a side connection
// for files or tunnels.
bool hasOpenSessions(const app::SessionTabs &tabs);

// The page over the whole app when this version may no longer be used: the update, and beside
// it locking the app and signing out of this device.
class UpdateRequiredPage final : public QWidget {
    Q_OBJECT
public:
    UpdateRequiredPage(UpdateInfo release, vault::SyncService *sync, app::AppLock *lock, const QString &language,
                       QWidget *parent = nullptr);
    // The update: the host's updater when it takes the request, else the release's download page
    // when it is one of the maker's own (https, the maker's site).
    QCoro::Task<void> openUpdate();
    QCoro::Task<void> signOut();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    UpdateInfo _release;
    QPointer<vault::SyncService> _sync;
    QPointer<app::AppLock> _lock;
    QString _language;
};

// The card at the bottom of a window while a downloaded update waits: restart now, or close it.
class MacUpdateReady final : public QWidget {
    Q_OBJECT
public:
    MacUpdateReady(const QString &version, std::function<void()> onClose, const QString &language,
                   QWidget *parent = nullptr);
    static constexpr int kMostWidth = 520;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace shell
