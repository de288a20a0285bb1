#pragma once

#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

namespace appdata {

enum class NavTab { vaults, connections, profile };
enum class NavLayout { desktop, phone };
enum class VaultSection { servers, keys, commands, tunnels, fingerprints, workgroups };
enum class ProfileMenuItem { account, linkDevice, team, settings, feedback, signOut };
enum class SettingsGroup { general, terminal, keyboard, sessions, security, sshAgent };

// One row of the profile tab; a group row holds its settings group.
struct ProfileRow {
    enum class Kind { account, addDevice, team, group, feedback, about };
    Kind kind = Kind::account;
    SettingsGroup group = SettingsGroup::general;
    bool operator==(const ProfileRow &other) const
    {
        return kind == other.kind && (kind != Kind::group || group == other.group);
    }
};

// The names of the phone and tablet navigation in the app's four languages (English for any
// other), the rows and groups a layout shows, and the path to the device sign-in page.
class NavSections final {
public:
    static QString label(NavTab tab, const QString &language);
    static QString label(VaultSection section, const QString &language);
    static QString label(ProfileMenuItem item, const QString &language);
    static QString label(SettingsGroup group, NavLayout layout, const QString &language);
    static QString label(const ProfileRow &row, NavLayout layout, const QString &language);

    static std::vector<SettingsGroup> settingsGroups(NavLayout layout);
    static std::vector<ProfileRow> profileRows(NavLayout layout);
    // Where a signed-in device links another: the profile tab on the phone, the settings on the
    // desktop.
    static QStringList deviceSignInSteps(const QString &language, NavLayout layout = NavLayout::phone);
    static QString deviceSignInPath(const QString &language, NavLayout layout = NavLayout::phone);
};

} // namespace appdata
