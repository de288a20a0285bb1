#pragma once

#include "data/BarKey.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace appdata {

enum class TouchSwipe { scroll, arrows, off };
enum class CapsLockAs { capsLock, escape, control };
enum class AutoLock { immediately, minute1, minutes5, minutes15, hour1, systemLock, never };

// This device's own settings, never synced: one JSON object in "device-prefs.json", read once at
// start and written whole through the settings writer after every change. Values are checked
// when read: a value of the wrong type, an unknown name or a value outside its list falls back
// to its default, and the other keys keep what the file holds.
class DevicePrefs final : public QObject {
    Q_OBJECT

public:
    static DevicePrefs &shared();
    explicit DevicePrefs(QObject *parent = nullptr);

    bool autoReconnect = true;
    int keepaliveSecs = 15;
    bool keepaliveChosen = false;
    QList<CustomBarKey> customKeys;
    QStringList keyBar = BarKey::defaults();
    TouchSwipe swipe = TouchSwipe::scroll;
    bool optionIsMeta = false;
    bool optionFKeys = false;
    bool boldIsBright = false;
    bool keepScreenOn = false;
    bool autoSave = true;
    CapsLockAs capsLock = CapsLockAs::capsLock;
    bool haptics = true;
    bool compose = false;
    bool keyBarWithPhysical = true;
    bool physicalKeyboardTipShown = false;
    std::optional<double> terminalFontSize;
    std::optional<QString> terminalFont;
    std::optional<QString> terminalTheme;
    int scrollback = 10000;
    bool bell = true;
    bool sessionAlerts = true;
    QString uploadFolder = QStringLiteral("/tmp");
    QString terminalEditor = QStringLiteral("vi");
    bool commandHistory = true;
    bool suggestions = true;
    bool pathSuggestions = true;
    bool predictNext = true;
    int suggestionKeysUsed = 0;
    bool commandAssist = true;
    bool uiThemeChosen = false;
    QString uiTheme = QStringLiteral("system");
    bool restoreTabs = false;
    std::shared_ptr<const nlohmann::ordered_json> lastTabs; // none when not kept
    bool appLockOffered = false;
    // A vault of no account was made here on purpose: it keeps to this device, never asked for an
    // account to go on.
    bool vaultKeepsToDevice = false;
    // The address of the sync server this device signs in to; empty: none, the vault stays local.
    QString syncServer;
    std::optional<QString> autoLockName;
    std::optional<QString> vaultScope;
    QHash<QString, QString> listViews2;
    bool serversInGroups = false;
    bool showThisMac = true;
    bool serverFormMore = false;
    bool groupFormMore = false;
    QStringList settingsMore;
    QStringList telnetAccepted;
    // Port rules allowed to listen beyond loopback, each as rule id, host id and bind address.
    QStringList tunnelsExposed;
    QStringList repeatedSignInsDismissed;
    QStringList tmuxHintShown;
    QStringList agentAskOff;
    bool hidePersonal = true;
    QStringList hideServers;
    QHash<QString, QString> serialPaths;
    QHash<QString, QString> shownNotices;

    // Reads and applies the file once; later calls do nothing. Listeners are always told.
    QCoro::Task<void> load();
    bool isLoaded() const { return _loaded; }
    void apply(const nlohmann::json &map);
    nlohmann::ordered_json toJson() const;
    // Runs the action, notifies, then saves without waiting.
    void change(const std::function<void(DevicePrefs &)> &action);

    void setKeepalive(int seconds);
    static int nearestKeepalive(int seconds);
    // Telnet is accepted for a host at an address: a host whose address changed is asked again.
    static QString telnetKey(const QString &hostId, const QString &address);
    bool telnetWarned(const QString &hostId, const QString &address) const
    {
        return telnetAccepted.contains(telnetKey(hostId, address));
    }
    void acceptTelnet(const QString &hostId, const QString &address);
    std::optional<QString> serialPath(const QString &hostId) const;
    void setSerialPath(const QString &hostId, const std::optional<QString> &path);
    void dismissRepeatedSignIns(const QStringList &marks);
    AutoLock autoLock() const;
    std::optional<CustomBarKey> customKey(const QString &barId) const;
    void saveCustomKey(const CustomBarKey &key);
    void removeCustomKey(const QString &id);
    void resetKeyBar();
    void addTmuxGroup();
    void moveKey(int from, int to);
    void setKeyOn(const QString &id, bool on);

    // "<support folder>/device-prefs.json"
    static QString file();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> save();

    bool _loaded = false;
};

} // namespace appdata
