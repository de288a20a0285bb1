#pragma once

#include "app/kit/AnyIcon.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QWidget;

namespace vault {
class SyncService;
enum class SyncState;
} // namespace vault

namespace shell {

class ShellTexts;

// The sync service's state boiled down to the mark the rail shows.
enum class SyncShow { none, syncing, good, offline, alert };
SyncShow syncShowOf(vault::SyncState state, int conflicts);
SyncShow syncShow(const vault::SyncService &sync);

// What the profile block and its menu show.
struct ProfileState {
    std::optional<QString> email; // none without an account
    vault::SyncState state{};
    int conflicts = 0;
    bool linked = false;
    bool updateReady = false;
    // The update's version label when this version is below the minimum it names.
    std::optional<QString> updateRequiredVersion;
    int teamAttention = 0;
    // Whether the feedback dialog is there to open.
    bool feedback = true;
};
// The signed-in account's address, trimmed; none when it is empty.
std::optional<QString> accountEmail(const vault::SyncService &sync);
ProfileState profileStateOf(const vault::SyncService &sync);

// One line of the profile menu. Keys: "profile-menu-" and the entry's name.
struct ProfileMenuEntry {
    enum class Kind { update, conflicts, email, account, linkDevice, syncNow, team, settings, feedback, signOut };
    ProfileMenuEntry(Kind kind, QString key, std::optional<kit::AnyIcon::Source> icon, QString text,
                     std::function<QColor()> colour = {})
        : kind(kind), key(std::move(key)), icon(std::move(icon)), text(std::move(text)), colour(std::move(colour))
    { }
    Kind kind;
    QString key;
    std::optional<kit::AnyIcon::Source> icon;
    QString text;
    // Icon and text in this colour; none: the menu's own.
    std::function<QColor()> colour;
    bool enabled = true;
    bool dividerAfter = false;
    QString trailing;     // a shortcut text at the right
    bool teamDot = false; // a small amber dot at the right
};
std::vector<ProfileMenuEntry> profileMenuEntries(const ProfileState &state, const ShellTexts &texts);

// The menu's rows; a row runs `choose` with its entry's kind and closes the menu.
QMenu *buildProfileMenu(QWidget *parent, const std::vector<ProfileMenuEntry> &entries,
                        std::function<void(ProfileMenuEntry::Kind)> choose);

} // namespace shell
