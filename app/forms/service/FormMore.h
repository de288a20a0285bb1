#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace appdata {
class DevicePrefs;
}
namespace vault {
class AppData;
class Host;
class SshSettings;
} // namespace vault

namespace forms {

// What the hidden ("more") sections of the host and group forms hold, and the two actions that
// the forms' share entry and "more" row take.
class FormMore final {
public:
    // The names of the settings behind a form's "more" row that the item sets itself, in the
    // language, in the form's order. A group form passes no host and counts as SSH; SSH-only
    // entries are left out for hosts of other protocols, proxy and start-up for serial hosts.
    static QStringList hiddenChanges(const QString &language, const vault::SshSettings &ssh,
                                     const std::optional<QString> &environment, const vault::Host *host = nullptr,
                                     bool rootPassword = false);

    // Moves the item into a shared vault when the user has one, else opens the team page where
    // one is set up.
    static void shareWithTeam(const vault::AppData &data, const std::function<void()> &openTeamPage,
                              const std::function<void()> &moveToVault);
    // Every host and group form offers sharing (enabled or not as the form decides).
    static bool shareWithTeamShown() { return true; }

    // Keeps the hidden sections of all host forms (or all group forms) open or closed on this
    // device; the two kinds of form are remembered apart.
    static void setFormMoreOpen(bool open, bool groupForm);
    static void setFormMoreOpen(appdata::DevicePrefs &prefs, bool open, bool groupForm);
};

} // namespace forms
