#include "app/forms/EditSnapshot.h"

#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Identity.h"

namespace forms {

QString EditSnapshot::describe() const
{
    const QString item = host ? QStringLiteral("host ") + host->id
        : group               ? QStringLiteral("group ") + group->id
                              : QStringLiteral("nothing");
    return QStringLiteral("EditSnapshot(%1, port \"%2\", saved login %3, linked login %4, root password %5, "
                          "proxy password %6, login password %7)")
        .arg(item, portText, savedLogin ? savedLogin->id : QStringLiteral("none"),
             linkedLogin ? linkedLogin->id : QStringLiteral("none"), rootPassword.digest(), proxyPassword.digest(),
             loginPassword.digest());
}

} // namespace forms
