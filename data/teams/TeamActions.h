#pragma once

// The team operations that take more than one step: inviting (with the words of a refusal),
// granting access after the member's fingerprint was compared (proving the vault password unless
// it was proved in the last ten minutes, and replacing a changed key only when the user agrees).
// Each answers none when it worked, an empty text when the user stopped it in a question, else
// the text to show. The core calls are replaceable hooks, so that the logic is testable alone.

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace teams {

class TeamService;

struct TeamActionHooks {
    std::function<QCoro::Task<QString>(QString memberId)> memberFingerprint;
    std::function<QCoro::Task<void>(QString memberId, QString fingerprint)> verifyMemberKey;
    std::function<QCoro::Task<void>(QString memberId, QString fingerprint)> replaceMemberKey;
    std::function<QCoro::Task<void>(QString email, QString role)> invite;
    std::function<QCoro::Task<void>(QString memberId, QString fingerprint, QString teamRole,
                                    std::vector<std::pair<QString, QString>> grants)>
        grant;
};
// The core's operations by default.
TeamActionHooks &teamActionHooks();

QCoro::Task<std::optional<QString>> inviteMember(TeamService &service, QString language, QString email, QString role);

struct GrantRequest {
    QString memberId;
    QString fingerprint;
    QString password;
    QString teamRole = QStringLiteral("Editor");
    // Other vaults, in the order chosen: vault id and role.
    std::vector<std::pair<QString, QString>> grants;
};
QCoro::Task<std::optional<QString>> grantAccess(TeamService &service, QString language,
                                                std::function<QCoro::Task<bool>()> changedKeyQuestion,
                                                GrantRequest request);

} // namespace teams
