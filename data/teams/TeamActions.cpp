#include "data/teams/TeamActions.h"

#include "core_api/modules/Team.h"
#include "data/teams/TeamService.h"
#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"

#include <QPointer>

namespace teams {

namespace {

std::string wireOf(const QString &text) { return text.toStdString(); }

TeamActionHooks coreHooks()
{
    TeamActionHooks hooks;
    hooks.memberFingerprint = [](QString memberId) -> QCoro::Task<QString> {
        auto asking = core::team::teamMemberFingerprint(wireOf(memberId));
        const std::string print = co_await std::move(asking);
        co_return QString::fromStdString(print);
    };
    hooks.verifyMemberKey = [](QString memberId, QString fingerprint) {
        return core::team::teamVerifyMember(wireOf(memberId), wireOf(fingerprint));
    };
    hooks.replaceMemberKey = [](QString memberId, QString fingerprint) {
        return core::team::teamReplaceMemberKey(wireOf(memberId), wireOf(fingerprint));
    };
    hooks.invite = [](QString email, QString role) {
        return core::team::teamInvite(wireOf(email), wireOf(role), false);
    };
    hooks.grant = [](QString memberId, QString fingerprint, QString teamRole,
                     std::vector<std::pair<QString, QString>> grants) {
        std::vector<wire::VaultGrantItem> items;
        for (const auto &[vaultId, role] : grants) items.push_back({wireOf(vaultId), wireOf(role)});
        return core::team::teamGrantAccess(wireOf(memberId), wireOf(fingerprint), wireOf(teamRole), items);
    };
    return hooks;
}

} // namespace

TeamActionHooks &teamActionHooks()
{
    static TeamActionHooks hooks = coreHooks();
    return hooks;
}

QCoro::Task<std::optional<QString>> inviteMember(TeamService &service, QString language, QString email, QString role)
{
    TeamService::Action action = [email, role] { return teamActionHooks().invite(email, role); };
    try {
        auto acting = service.act(std::move(action));
        co_await std::move(acting);
    } catch (const std::exception &error) {
        const QString text = errorText(language, error);
        co_return text;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> grantAccess(TeamService &service, QString language,
                                                std::function<QCoro::Task<bool>()> changedKeyQuestion,
                                                GrantRequest request)
{
    const TeamTexts t(language);
    QPointer<TeamService> self(&service);
    if (!service.passwordFresh()) {
        try {
            auto checking = service.checkPassword(request.password);
            const bool opens = co_await std::move(checking);
            if (!opens) {
                const QString wrong = t.t("wrongPassword");
                co_return wrong;
            }
        } catch (const std::exception &error) {
            const QString text = errorText(language, error);
            co_return text;
        }
    }
    if (!self) co_return std::nullopt;
    TeamService::Action action = [request] {
        return teamActionHooks().grant(request.memberId, request.fingerprint, request.teamRole, request.grants);
    };
    std::optional<QString> code;
    try {
        auto acting = service.act(action);
        co_await std::move(acting);
        co_return std::nullopt;
    } catch (const std::exception &error) {
        code = refusalCode(error);
        if (code != QStringLiteral("member_key_changed")) {
            const QString text = errorText(language, error);
            co_return text;
        }
    }
    // The member's key is not the one verified before: only the user may accept the new one.
    bool replace = false;
    if (changedKeyQuestion) {
        auto asking = changedKeyQuestion();
        replace = co_await std::move(asking);
    }
    if (!replace || !self) co_return QString();
    try {
        auto replacing = teamActionHooks().replaceMemberKey(request.memberId, request.fingerprint);
        co_await std::move(replacing);
        auto again = service.act(action);
        co_await std::move(again);
    } catch (const std::exception &error) {
        const QString text = errorText(language, error);
        co_return text;
    }
    co_return std::nullopt;
}

} // namespace teams
