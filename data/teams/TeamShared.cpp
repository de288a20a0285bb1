#include "data/teams/TeamShared.h"

#include "data/account/AccountErrors.h"
#include "data/account/UntrustedName.h"
#include "data/teams/TeamService.h"
#include "data/teams/TeamTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "data/vault/VaultRef.h"
#include "data/vaults/VaultChoices.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <memory>

#include <algorithm>

namespace teams {

QString fromWire(const std::string &text) { return QString::fromStdString(text); }

std::optional<QString> refusalCode(const std::exception &error) { return core::refusalCode(error); }

QString errorText(const QString &language, const std::exception &error) { return account::errorText(language, error); }

QString errorText(const QString &language, const core::Failure &failure)
{
    return account::errorText(language, failure);
}

QString roleLabel(const TeamTexts &texts, const QString &role)
{
    if (role == QLatin1String("Owner")) return texts.t("roleOwner");
    if (role == QLatin1String("Editor")) return texts.t("roleEditor");
    return texts.t("roleViewer");
}

QString vaultLabel(const TeamTexts &texts, const vault::VaultRef &vault)
{
    if (vault.isPersonal()) return texts.t("vaultPersonal");
    if (vault.isTeamDefault()) return texts.t("vaultTeam");
    const QString name = account::untrustedText(vault.name);
    return name.isEmpty() ? texts.t("vaultShared") : name;
}

std::optional<QString> vaultBadge(const TeamTexts &texts, const vault::AppData &data,
                                  const std::optional<QString> &vaultId)
{
    if (!data.hasSharedVaults()) return std::nullopt;
    const std::optional<vault::VaultRef> vault = data.vaultOf(vaultId);
    if (!vault) return std::nullopt;
    const QString label = vaultLabel(texts, *vault);
    if (!vault->id.isEmpty() && data.unverified.contains(vault->id))
        return texts.t("notVerified", {{QStringLiteral("vault"), label}});
    if (data.scoped()) return std::nullopt;
    return label;
}

bool canCreateTeamVaults(const std::vector<vault::VaultRef> &vaults)
{
    return std::any_of(vaults.begin(), vaults.end(),
                       [](const vault::VaultRef &v) { return v.isTeamDefault() && v.canWrite(); });
}

QStringList teamStepNames(const TeamTexts &texts)
{
    return {texts.t("step1"), texts.t("step2"), texts.t("step3"), texts.t("step4")};
}

std::vector<TeamGuideStep> teamGuide(const wire::TeamInfo &team)
{
    std::vector<TeamGuideStep> steps;
    for (const auto &invite : team.invites) {
        TeamGuideStep step;
        step.name = fromWire(invite.email);
        step.step = 1;
        step.invite = invite;
        steps.push_back(std::move(step));
    }
    for (const auto &member : team.members) {
        if (member.role == "Owner") continue;
        TeamGuideStep step;
        step.name = fromWire(member.email);
        step.step = member.hasAccess ? 4 : 2;
        step.member = member;
        steps.push_back(std::move(step));
    }
    return steps;
}

QString guideText(const TeamTexts &texts, const TeamGuideStep &step)
{
    const l10n::TextTable::Pairs label = {{QStringLiteral("label"), step.name}};
    if (step.invite) return texts.t("guideInvited", label);
    if (step.step > 3) return texts.t("guideActive", label);
    if (!step.member || step.member->hasAccess || !step.member->hasKey) return texts.t("guideJoined", label);
    return texts.t("guideCompare", label);
}

namespace {
int currentIndex(const TeamGuideStep &step) { return step.step < 4 ? step.step : 3; }
} // namespace

QString guideProgress(const QStringList &names, const TeamGuideStep &step)
{
    const int c = currentIndex(step);
    return QString::number(c + 1) + QStringLiteral("/4 · ") + names.value(c);
}

StepState stepState(const TeamGuideStep &step, int index)
{
    if (index < step.step || step.step >= 4) return StepState::done;
    if (index == step.step) return StepState::now;
    return StepState::later;
}

QString stepStateName(StepState state)
{
    switch (state) {
    case StepState::done:
        return QStringLiteral("done");
    case StepState::now:
        return QStringLiteral("now");
    case StepState::later:
        break;
    }
    return QStringLiteral("later");
}

QStringList fingerprintGroups(const QString &fingerprint)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return fingerprint.trimmed().split(blanks, Qt::SkipEmptyParts);
}

QStringList typedFingerprintGroups(const QString &typed, int size)
{
    QString kept;
    for (const QChar c : typed.toUpper())
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            kept.append(c);
    QStringList groups;
    if (size < 1) size = 4;
    for (qsizetype at = 0; at < kept.size(); at += size) groups.append(kept.mid(at, size));
    return groups;
}

FingerprintMatch compareFingerprint(const QString &fingerprint, const QString &typed)
{
    const QStringList g = fingerprintGroups(fingerprint);
    const QStringList t = typedFingerprintGroups(typed);
    for (qsizetype i = 0; i < g.size() && i < t.size(); ++i) {
        const bool same = t[i].size() == g[i].size() ? t[i] == g[i]
                                                     : t[i].size() < g[i].size() && g[i].startsWith(t[i]);
        if (!same) return {false, int(i + 1)};
    }
    if (g.size() < t.size()) return {false, int(g.size() + 1)};
    if (t.size() == g.size() && !t.isEmpty()) return {t.last().size() == g.last().size(), std::nullopt};
    return {false, std::nullopt};
}

QString groupAccessibleName(const TeamTexts &texts, int number, const QString &group)
{
    QStringList letters;
    for (const QChar c : group) letters.append(QString(c));
    return texts.t("group") + QString::number(number) + QStringLiteral(": ") + letters.join(QLatin1Char(' '));
}

QString transferDay(const QString &language, qint64 ms)
{
    QString code = language;
    if (code == QLatin1String("iw")) code = QStringLiteral("he");
    else if (code == QLatin1String("in")) code = QStringLiteral("id");
    else if (code == QLatin1String("ji")) code = QStringLiteral("yi");
    const QLocale locale(code.isEmpty() ? QStringLiteral("en") : code);
    const QDate day = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().date();
    // The "yMMMd" skeleton: English puts the month first.
    const bool monthFirst = code.isEmpty() || code == QLatin1String("en");
    return locale.toString(day, monthFirst ? QStringLiteral("MMM d, yyyy") : QStringLiteral("d MMM yyyy"));
}

std::optional<vaults::TeamStanding> teamStanding(const TeamService *service)
{
    if (!service) return std::nullopt;
    const auto &overview = service->overview();
    if (!overview || !overview->team) return std::nullopt;
    return vaults::TeamStanding{overview->team->isOwner, overview->hasAccess};
}

QString accountAreaPath() { return QStringLiteral("/account/"); }

QString accountTeamPath() { return QStringLiteral("/account/#team"); }

QCoro::Task<QUrl> sitePageUrl(vault::SyncService &sync, QString path, std::chrono::milliseconds wait)
{
    QPointer<vault::SyncService> guard(&sync);
    // The link's answer ends the wait early by firing the limit's timer at once; a link that
    // comes after the limit finds the timer gone and is dropped.
    auto link = std::make_shared<std::optional<QString>>();
    auto *limit = new QTimer;
    limit->setSingleShot(true);
    QPointer<QTimer> waiting(limit);
    limit->start(wait);
    [](QPointer<vault::SyncService> sync, QString path, std::shared_ptr<std::optional<QString>> link,
       QPointer<QTimer> waiting) -> QCoro::Task<void> {
        std::optional<QString> answer;
        try {
            if (sync) answer = co_await sync->webLink(path);
        } catch (const std::exception &) {
            // The plain page serves when no signed-in link comes.
        }
        if (!waiting) co_return;
        *link = answer;
        waiting->start(0);
    }(guard, path, link, waiting);
    co_await qCoro(limit, &QTimer::timeout);
    limit->deleteLater();
    const QString base = guard ? guard->serverUrl().value_or(vault::SyncService::defaultServer())
                               : vault::SyncService::defaultServer();
    const QString chosen = link->value_or(path);
    co_return QUrl(base + (chosen.isEmpty() ? path : chosen));
}

} // namespace teams
