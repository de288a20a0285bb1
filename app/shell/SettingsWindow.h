#pragma once

#include "app/kit/ExtensionPoint.h"
#include "app/shell/seams/ShellSeams.h"
#include "data/NavSections.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace channels {
class BinaryMessenger;
}

namespace themes {
class UiAppearance;
}

namespace shell {

// What the settings pages use of services that other areas own. Each is optional: a row whose
// service is absent is left out or shown without an action.
struct SettingsServices {
    themes::UiAppearance *appearance = nullptr;
    // The window channel, for the host to style the settings window ("settingsWindow").
    channels::BinaryMessenger *messenger = nullptr;
    // Whether windows of their own are available (else the settings open as a sheet).
    std::function<bool()> windowsAvailable;
};

// The privacy switches of the general settings: the usage signal and the crash reports (while
// unfilled, their switches show off and cannot be flipped).
class PrivacySwitches {
public:
    virtual ~PrivacySwitches() = default;
    virtual bool usageOn() const = 0;
    virtual void setUsage(bool on) = 0;
    virtual bool crashReportsOn() const = 0;
    virtual void setCrashReports(bool on) = 0;
};
kit::ExtensionPoint<PrivacySwitches> &privacySwitches();

// What the connections lend the settings: the general page's row that makes the app the desktop's
// handler of ssh:// links, and the security page's repeated sign-ins (each left out while unfilled).
class ConnectionSettings {
public:
    virtual ~ConnectionSettings() = default;
    virtual QWidget *sshLinksRow(const QString &language) = 0;
    virtual void showRepeatedSignIns(QWidget *context, app::OpenVault &vault) = 0;
};
kit::ExtensionPoint<ConnectionSettings> &connectionSettings();

// The tablet settings sheet's list: the compact profile tab, given the row shown first and the
// sheet's show action (true when the sheet shows the row's page itself); while unfilled, the sheet
// lists the settings window's rows.
class CompactProfileList {
public:
    virtual ~CompactProfileList() = default;
    virtual QWidget *list(app::OpenVault &vault, const appdata::ProfileRow &shown,
                          std::function<bool(const appdata::ProfileRow &)> show) = 0;
};
kit::ExtensionPoint<CompactProfileList> &compactProfileList();

// The page of a settings row that another area shows (the account, "Link a device", the team, the
// terminal's groups), made over the open vault's settings services; one area gives each row.
using SettingsPage = std::function<QWidget *(SettingsVault)>;
void addSettingsPage(appdata::ProfileRow row, SettingsPage page);

// Sets the shell's settings opener and the updater's check by hand; called once by the root.
void installSettingsSeams(SettingsServices services = {});
SettingsServices &settingsServices();

// The language the settings speak: the chosen one, else the system's.
QString settingsLanguage();

appdata::ProfileRow settingsRowOf(SettingsTab tab);
// In the settings window when windows are available, else as the settings sheet of the window.
void showSettings(QWidget *context, SettingsVault vault, SettingsTab tab);

// The settings window of one open vault: a top-level window of its own, one at a time. Opening
// it again brings it forward at the new row with its page started afresh; closing destroys it.
// Its content follows the language and the appearance, and hides behind a cover while the app
// is locked.
class SettingsWindow final : public QObject {
    Q_OBJECT
public:
    static constexpr QSize kSize{860, 620}, kLeast{640, 440}, kMost{1600, 1200};

    // The open vault's settings window (one per vault's controller, ending with it).
    static SettingsWindow &of(SettingsVault vault);
    static bool available();

    explicit SettingsWindow(SettingsVault vault);
    ~SettingsWindow() override;

    void open(appdata::ProfileRow row);
    void close();
    bool inFront() const;
    QWidget *window() const { return _window; }
    // The row shown now: the one opened, then the one the person chose.
    const appdata::ProfileRow &row() const { return _row; }
    int openCount() const { return _openCount; }

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void create();
    void rebuild();
    void gone(QWidget *window);

    SettingsVault _vault;
    QPointer<QWidget> _window;
    QWidget *_native = nullptr; // the current window, compared only, never used after it ends
    appdata::ProfileRow _row{appdata::ProfileRow::Kind::group, appdata::SettingsGroup::general};
    int _openCount = 0;
    bool _covered = false; // the lock's cover is shown
};

// The page of a settings row (the settings sheet's right side); none for a row whose area gave no
// page.
QWidget *settingsPageOf(SettingsVault vault, const appdata::ProfileRow &row, const QString &language);

// The settings pages of one open vault, for pages that hold the vault alone (the profile tab's
// rows): a part of the vault (app::vaultPart), made over the services the settings read.
class VaultSettingsPages final : public QObject {
    Q_OBJECT
public:
    explicit VaultSettingsPages(SettingsVault vault) : _vault(vault) { }
    QWidget *page(const appdata::ProfileRow &row, const QString &language) const
    {
        return settingsPageOf(_vault, row, language);
    }

private:
    SettingsVault _vault;
};

} // namespace shell
