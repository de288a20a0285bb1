#include "data/keys/KeyWaits.h"

#include "core_api/ShownText.h"
#include "core_api/modules/Team.h"
#include "data/keys/KeyTexts.h"
#include "data/vault/AppData.h"

#include <exception>
#include <utility>

namespace keys {

QString KeyWaits::plain(const QString &fingerprint)
{
    QString out;
    out.reserve(fingerprint.size());
    for (const QChar c : fingerprint)
        if (!c.isSpace()) out += c;
    return out.toUpper();
}

QString KeyWaits::signature(const std::vector<wire::UnverifiedVaultKey> &list)
{
    QStringList parts;
    for (const auto &entry : list)
        parts << QString::fromStdString(entry.vaultId) + QLatin1Char('/') + QString::fromStdString(entry.fingerprint);
    return parts.join(QLatin1Char(','));
}

QCoro::Task<std::vector<KeyWait>> KeyWaits::build(std::vector<wire::UnverifiedVaultKey> list, QSet<QString> unverified,
                                                  std::vector<KeyWaitMember> members,
                                                  std::function<QString(const QString &)> vaultName,
                                                  FingerprintOf fingerprintOf)
{
    std::vector<KeyWait> waits;
    if (list.empty()) co_return waits;
    // Member id and plain fingerprint, in the members' order.
    std::vector<std::pair<QString, QString>> prints;
    for (const auto &member : members) {
        if (!member.hasKey) continue;
        try {
            auto asking = fingerprintOf(member.id);
            const QString print = co_await std::move(asking);
            prints.emplace_back(member.id, plain(print));
        } catch (const std::exception &) {
            // A member whose key cannot be had just matches no vault.
        }
    }
    for (const auto &entry : list) {
        KeyWait wait;
        wait.vaultId = QString::fromStdString(entry.vaultId);
        wait.vaultName = vaultName(wait.vaultId);
        const QString print = plain(QString::fromStdString(entry.fingerprint));
        for (const auto &[id, memberPrint] : prints) {
            if (memberPrint != print) continue;
            for (const auto &member : members)
                if (member.id == id) {
                    wait.memberId = member.id;
                    wait.memberEmail = member.email;
                    break;
                }
            break;
        }
        wait.hasContent = unverified.contains(wait.vaultId);
        waits.push_back(std::move(wait));
    }
    co_return waits;
}

QString KeyWaits::vaultName(const vault::AppData &data, const QString &language, const QString &vaultId)
{
    const KeyTexts t(language);
    for (const auto &vault : data.vaults()) {
        if (vault.id != vaultId) continue;
        if (vault.isPersonal()) return t.t("vaultPersonal");
        if (vault.isTeamDefault()) return t.t("vaultTeam");
        return core::shownFromServer(vault.name);
    }
    return t.t("vaultShared");
}

QString KeyWaits::text(const QString &language, const KeyWait &wait)
{
    const KeyTexts t(language);
    const char *key = wait.memberId ? (wait.hasContent ? "waitVerifyContent" : "waitVerify")
                                    : (wait.hasContent ? "waitUnknownContent" : "waitUnknown");
    // The member's address goes in before the vault's name, so a vault named "{member}" stays so.
    QString line = t.t(key);
    line.replace(QStringLiteral("{member}"), core::shownFromServer(wait.memberEmail.value_or(QString())));
    line.replace(QStringLiteral("{vault}"), wait.vaultName);
    return line;
}

QCoro::Task<QString> KeyWaits::coreFingerprint(const QString &memberId)
{
    auto asking = core::team::teamMemberFingerprint(memberId.toStdString());
    const std::string print = co_await std::move(asking);
    co_return QString::fromStdString(print);
}

QCoro::Task<std::vector<KeyWaitMember>> KeyWaits::coreMembers()
{
    std::vector<KeyWaitMember> members;
    try {
        auto asking = core::team::teamOverview();
        const wire::TeamOverview overview = co_await std::move(asking);
        if (overview.team)
            for (const auto &member : overview.team->members)
                members.push_back(
                    {QString::fromStdString(member.id), QString::fromStdString(member.email), member.hasKey});
    } catch (const std::exception &) {
        // No overview: no member to match.
    }
    co_return members;
}

QCoro::Task<void> KeyWaits::markVerified(const QString &memberId, const QString &fingerprint)
{
    auto marking = core::team::teamVerifyMember(memberId.toStdString(), fingerprint.toStdString());
    co_await std::move(marking);
}

} // namespace keys
