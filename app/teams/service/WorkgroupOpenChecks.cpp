#include "app/teams/service/WorkgroupOpenChecks.h"

#include "data/vault/AppData.h"
#include "data/vault/Workgroup.h"

namespace teams {

OpenChecks checkBeforeOpening(const vault::AppData &data, const vault::Workgroup &workgroup)
{
    const vault::WorkgroupCheck check = data.checkWorkgroup(workgroup);
    OpenChecks out;
    out.live = int(check.found.size());
    out.leftOut = int(check.trashed.size()) + check.missing;
    for (const auto &host : check.production) out.production << host->title();
    for (const auto &host : check.found)
        if (host->vaultId && data.unverified.contains(*host->vaultId)) out.unverified << host->title();
    return out;
}

std::optional<OpenQuestion> openQuestion(const OpenChecks &checks, const WorkgroupTexts &t)
{
    if (checks.production.isEmpty() && checks.unverified.isEmpty()) return std::nullopt;
    QStringList listed = checks.production;
    for (const QString &title : checks.unverified)
        if (!listed.contains(title)) listed << title;
    OpenQuestion question;
    if (!checks.production.isEmpty()) question.warnings << t.count("production", int(checks.production.size()));
    if (!checks.unverified.isEmpty())
        question.warnings << t.t("unverifiedLine",
                                 {{QStringLiteral("names"), checks.unverified.join(QStringLiteral(", "))}});
    question.title = t.t("productionTitle");
    question.block = listed.join(QLatin1Char('\n'));
    question.confirm = t.t("open");
    return question;
}

} // namespace teams
