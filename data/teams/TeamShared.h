#pragma once

// What the desktop and phone team screens share, and what other screens use to label items of
// shared vaults: role and vault labels, the refusal code of a core failure, the guide's steps,
// the comparison of a fingerprint read aloud or typed, the hand-over's day. Free functions over
// the core's team records, the vault model and the texts; no state.

#include "core_api/Refusal.h"
#include "core_api/wire/records/TeamRecords.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>
#include <vector>

namespace vault {
class AppData;
class SyncService;
class VaultRef;
} // namespace vault

namespace vaults {
struct TeamStanding;
} // namespace vaults

namespace teams {

class TeamService;
class TeamTexts;

// The code of a core refusal, none for any other failure.
std::optional<QString> refusalCode(const std::exception &error);
// The sentence of a failed team operation, in the language.
QString errorText(const QString &language, const std::exception &error);
QString errorText(const QString &language, const core::Failure &failure);

// "Owner", "Can edit" for "Editor", "Can view" for anything else.
QString roleLabel(const TeamTexts &texts, const QString &role);
// "Personal", "Team" for the team's own vault, else the vault's name made safe, else "Shared vault".
QString vaultLabel(const TeamTexts &texts, const vault::VaultRef &vault);
// The small vault badge of items: none while no shared vault is listed or the vault is unknown;
// a vault whose keys this device has not verified always says so; else none in a one-vault view.
std::optional<QString> vaultBadge(const TeamTexts &texts, const vault::AppData &data,
                                  const std::optional<QString> &vaultId);
// Some team vault whose role lets the user make team vaults.
bool canCreateTeamVaults(const std::vector<vault::VaultRef> &vaults);

// One person in the guide that takes each person in: 1 invited, 2 joined without access, 4 active.
struct TeamGuideStep {
    QString name;
    int step = 1;
    std::optional<wire::TeamMemberItem> member;
    std::optional<wire::TeamInviteItem> invite;
    // The owner's third step is due: a member without access who has signed in on a device.
    bool comparable() const { return member && !member->hasAccess && member->hasKey; }
};
enum class StepState { done, now, later };
QStringList teamStepNames(const TeamTexts &texts);
std::vector<TeamGuideStep> teamGuide(const wire::TeamInfo &team);
// The sentence under a person's progress.
QString guideText(const TeamTexts &texts, const TeamGuideStep &step);
// "2/4 · Accepts in the app" and the like.
QString guideProgress(const QStringList &names, const TeamGuideStep &step);
StepState stepState(const TeamGuideStep &step, int index);
QString stepStateName(StepState state);

// The fingerprint's groups: split at runs of white space, empty pieces dropped.
QStringList fingerprintGroups(const QString &fingerprint);
// What a person typed, upper-cased, reduced to 0-9 and A-F, cut into groups of `size`.
QStringList typedFingerprintGroups(const QString &typed, int size = 4);
struct FingerprintMatch {
    bool match = false;
    // The first group that differs, counted from 1; none while nothing is wrong yet.
    std::optional<int> differs;
    bool operator==(const FingerprintMatch &) const = default;
};
FingerprintMatch compareFingerprint(const QString &fingerprint, const QString &typed);
// "Group 2: 7 C": the label a screen reader spells.
QString groupAccessibleName(const TeamTexts &texts, int number, const QString &group);

// The local day of a time in milliseconds since 1970, in the language's medium date form.
QString transferDay(const QString &language, qint64 ms);

QString fromWire(const std::string &text);

// What the team's overview says of the user, for the vault menus' team line ("Waiting for
// access"); none without a service, an overview or a team.
std::optional<vaults::TeamStanding> teamStanding(const TeamService *service);

// Pages of the account site: its start and its team section. The sync server's site has one
// language, so the paths carry none (a "/es/account/" page is not on it).
QString accountAreaPath();
QString accountTeamPath();
// How long a page waits for its signed-in link before the plain page opens.
inline constexpr std::chrono::milliseconds siteLinkWait{8000};
// The address of a page of the account site: the sync server's address followed by the signed-in
// path the core gives for `path`, or by `path` itself when no link comes within `wait` (unlinked,
// refused, slow). Never fails.
QCoro::Task<QUrl> sitePageUrl(vault::SyncService &sync, QString path, std::chrono::milliseconds wait = siteLinkWait);

} // namespace teams
