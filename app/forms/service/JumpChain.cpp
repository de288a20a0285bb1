#include "app/forms/service/JumpChain.h"

#include "app/forms/service/EditTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/Inherited.h"

#include <QSet>

namespace forms {

namespace {

// Where a hop connects: the address without brackets or case, and the SSH port it is reached on.
QString endpoint(const vault::AppData &data, const vault::Host &host)
{
    QString address = host.address.trimmed().toLower();
    if (address.startsWith(QLatin1Char('[')) && address.endsWith(QLatin1Char(']'))) address = address.mid(1).chopped(1);
    return address + QLatin1Char('\n') + QString::number(data.effectivePort(host));
}

ChainProblem problem(ChainFault fault, const vault::Host &hop, const QString &language)
{
    static const char *const keys[] = {"chainSelf", "chainBack", "chainTwice", "chainNoAddress"};
    const QString name = hop.title(language);
    return {fault, hop.id, EditTexts(language).t(keys[int(fault)], {{QStringLiteral("name"), name}})};
}

} // namespace

std::optional<ChainProblem> JumpChain::check(const vault::AppData &data, const QStringList &chain,
                                             const vault::Host *target, const QString &language)
{
    const QString targetEnd = target && !target->address.trimmed().isEmpty() ? endpoint(data, *target) : QString();
    QSet<QString> ids;
    QSet<QString> ends;
    for (const QString &id : chain) {
        if (target && id == target->id) return problem(ChainFault::self, *target, language);
        const auto hop = data.host(id);
        if (!hop) continue;
        if (ids.contains(id)) return problem(ChainFault::repeated, *hop, language);
        ids.insert(id);
        if (hop->address.trimmed().isEmpty()) return problem(ChainFault::noAddress, *hop, language);
        const QString end = endpoint(data, *hop);
        if (!targetEnd.isEmpty() && end == targetEnd) return problem(ChainFault::leadsBack, *hop, language);
        if (ends.contains(end)) return problem(ChainFault::repeated, *hop, language);
        ends.insert(end);
    }
    return std::nullopt;
}

std::optional<ChainProblem> JumpChain::checkHost(const vault::AppData &data, const vault::Host &host,
                                                 const QString &language)
{
    if (host.protocol != vault::HostProtocol::ssh) return std::nullopt;
    const auto chain = host.ssh.chainHostIds ? host.ssh.chainHostIds : vault::Inherited(data, host.groupId).chain();
    return check(data, chain.value_or(QStringList()), &host, language);
}

} // namespace forms
