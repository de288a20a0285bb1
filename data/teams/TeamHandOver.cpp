#include "data/teams/TeamHandOver.h"

#include "core_api/modules/Team.h"
#include "data/account/AccountErrors.h"
#include "data/teams/TeamActions.h"
#include "data/teams/TeamService.h"
#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"

#include <QSet>

namespace teams {

QCoro::Task<bool> retryAfterCompare(Compare compare, std::function<QCoro::Task<void>()> action)
{
    QSet<QString> asked;
    for (;;) {
        std::optional<QString> unverified;
        try {
            auto running = action();
            co_await std::move(running);
            co_return true;
        } catch (const std::exception &error) {
            const core::Refusal *refusal = core::refusalOf(error);
            if (!refusal || refusal->code() != "member_key_unverified") throw;
            const QString id = QString::fromStdString(refusal->subject()).trimmed();
            if (id.isEmpty() || asked.contains(id)) throw;
            unverified = id;
        }
        asked.insert(*unverified);
        auto comparing = compare(*unverified);
        const bool verified = co_await std::move(comparing);
        if (!verified) co_return false;
    }
}

QString transferErrorText(const QString &language, const std::exception &error)
{
    const TeamTexts t(language);
    const std::optional<QString> code = refusalCode(error);
    if (code == QStringLiteral("member_needs_2fa")) return t.t("needs2fa");
    if (code == QStringLiteral("member_not_eligible") || code == QStringLiteral("member_not_active"))
        return t.t("notEligible");
    if (code == QStringLiteral("transfer_pending")) return t.t("transferPending");
    return errorText(language, error);
}

QCoro::Task<std::optional<QString>> startTransfer(TeamService &service, QString language, Compare compare,
                                                  QString password, QString memberId)
{
    QPointer<TeamService> self(&service);
    std::function<QCoro::Task<void>()> action = [self, password, memberId]() -> QCoro::Task<void> {
        if (!self) co_return;
        TeamService::Action offer = [password, memberId] {
            return core::team::teamTransferStart(memberId.toStdString(), password.toStdString());
        };
        auto acting = self->act(std::move(offer));
        co_await std::move(acting);
    };
    try {
        auto trying = retryAfterCompare(std::move(compare), std::move(action));
        const bool done = co_await std::move(trying);
        if (!done) co_return QString();
    } catch (const std::exception &error) {
        const QString text = transferErrorText(language, error);
        co_return text;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> acceptTransfer(TeamService &service, QString language,
                                                   std::function<void()> openTeamPage)
{
    auto owns = std::make_shared<bool>(false);
    TeamService::Action action = [owns]() -> QCoro::Task<void> {
        auto accepting = core::team::teamTransferAccept();
        *owns = co_await std::move(accepting);
    };
    try {
        auto acting = service.act(std::move(action));
        co_await std::move(acting);
    } catch (const std::exception &error) {
        const QString text = transferErrorText(language, error);
        co_return text;
    }
    if (!*owns && openTeamPage) openTeamPage();
    co_return std::nullopt;
}

QCoro::Task<bool> verifyOrReplaceMemberKey(std::function<QCoro::Task<bool>()> confirmChanged, QString fingerprint,
                                           QString memberId)
{
    try {
        auto verifying = teamActionHooks().verifyMemberKey(memberId, fingerprint);
        co_await std::move(verifying);
        co_return true;
    } catch (const std::exception &error) {
        if (refusalCode(error) != QStringLiteral("member_key_changed")) throw;
    }
    if (!confirmChanged) co_return false;
    auto asking = confirmChanged();
    const bool replace = co_await std::move(asking);
    if (!replace) co_return false;
    auto replacing = teamActionHooks().replaceMemberKey(memberId, fingerprint);
    co_await std::move(replacing);
    co_return true;
}

} // namespace teams
