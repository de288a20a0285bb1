#pragma once

#include "data/vault/SavedWindow.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace appdata {
class DevicePrefs;
}

namespace app {

class AppController;

// While "Reopen tabs at launch" is on, keeps a snapshot of the open tabs (hosts, splits, kept
// sessions) in the device setting lastTabs, one second after the last change, and at launch
// offers to reopen them. Terminal contents are never kept: each pane connects anew.
class TabRestore final : public QObject {
    Q_OBJECT

public:
    static constexpr int saveDelayMs = 1000;
    // "@local" stands for a pane that runs a local shell.
    static inline const QString local = QStringLiteral("@local");

    TabRestore(AppController &controller, appdata::DevicePrefs &prefs, QObject *parent = nullptr);
    ~TabRestore() override;

    // Starts following the controller and the device settings.
    void watch();
    // Takes a snapshot and writes it when it differs from the last one written.
    void saveNow();
    // None when no window has a tab to save.
    std::optional<vault::Json> snapshot() const;
    // What can be reopened now: hosts deleted since are left out of their splits.
    std::vector<vault::SavedWindow> saved() const;
    // One line per saved tab: its panes' titles joined by ", ".
    QStringList names(const std::vector<vault::SavedWindow> &windows) const;
    // Reopens the tabs and returns how many.
    int reopen(const std::vector<vault::SavedWindow> &windows);
    // Asks (through the controller's dialogs) and reopens on yes.
    QCoro::Task<void> atLaunch();

    // The tmux service's part: whether a kept session is attached already, and opening it in a
    // tab of the main window. Kept tabs are skipped while these are not set.
    std::function<bool(const QString &hostId, const QString &name)> keptAttached;
    std::function<void(const QString &hostId, const QString &name)> openKept;
    // The id a host is stored under, which is the id it loads with at the next launch; by
    // default the vault store's entity id, else the host's own id.
    std::function<QString(const QString &hostId)> storedIdOf;

private:
    void changedSoon();

    QPointer<AppController> _controller;
    appdata::DevicePrefs &_prefs;
    int _timer = 0;
    QString _lastWritten;
    bool _watching = false;
};

} // namespace app
