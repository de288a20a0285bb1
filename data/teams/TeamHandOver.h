#pragma once

// Handing the team over and the checks of a member's key it may need: the request retried after
// the user verified each person whose key the core wants verified (once a person per request),
// the owner's texts of a refused hand-over, and accepting an offer (finished on the account site
// when the core says so). Each answers none when it worked, an empty text when the user stopped
// it, else the text to show.

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace teams {

class TeamService;

using Compare = std::function<QCoro::Task<bool>(QString userId)>;

// Runs the action; a refusal "member_key_unverified" naming a person not yet asked about runs
// `compare` for them and, when they were verified, the action again. Other failures pass on.
QCoro::Task<bool> retryAfterCompare(Compare compare, std::function<QCoro::Task<void>()> action);
QString transferErrorText(const QString &language, const std::exception &error);
QCoro::Task<std::optional<QString>> startTransfer(TeamService &service, QString language, Compare compare,
                                                  QString password, QString memberId);
// The core's answer false means the hand-over is finished on the account site: `openTeamPage`.
QCoro::Task<std::optional<QString>> acceptTransfer(TeamService &service, QString language,
                                                   std::function<void()> openTeamPage);
// Records the member's key as verified; a changed key only when `confirmChanged` agrees.
QCoro::Task<bool> verifyOrReplaceMemberKey(std::function<QCoro::Task<bool>()> confirmChanged, QString fingerprint,
                                           QString memberId);

} // namespace teams
