#pragma once

#include "app/sessions/OpenVault.h"

#include <QObject>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace app {

class AppController;

// A service of one open vault is a direct child of the vault's lifetime object, found by its type
// (and by a name where one type serves several areas): the area that owns it makes it (on first
// ask, or as the vault opens) and other areas find it here, leaving their feature out while it is
// not there. It goes with the vault; one that must save or stop first implements ClosesWithVault.
// tools/check-vault-parts.py refuses a lookup of the vault's children by any other way.
template<class Part> Part *findVaultPart(QObject &lifetime, const QString &name = QString())
{
    // Without a meta-object of its own, a part's type would match any child of the vault.
    static_assert(QtPrivate::HasQ_OBJECT_Macro<Part>::Value, "a vault part declares Q_OBJECT");
    return lifetime.findChild<Part *>(name, Qt::FindDirectChildrenOnly);
}
template<class Part> Part *findVaultPart(OpenVault &vault, const QString &name = QString())
{
    return findVaultPart<Part>(vault.lifetime(), name);
}

// The vault's part of that type (and name), made by `make` (which returns a new one) when there is
// none yet.
template<class Part, class Make> Part &vaultPart(QObject &lifetime, const QString &name, Make &&make)
{
    if (Part *found = findVaultPart<Part>(lifetime, name)) return *found;
    Part *made = std::forward<Make>(make)();
    made->setParent(&lifetime);
    if (!name.isEmpty()) made->setObjectName(name);
    return *made;
}
template<class Part, class Make> Part &vaultPart(QObject &lifetime, Make &&make)
{
    return vaultPart<Part>(lifetime, QString(), std::forward<Make>(make));
}

// An area's parts that each open vault has from the start, whatever the shell (or none, in a
// test's bare controller): each maker runs as the vault's controller is made, and hands the part
// it makes (through vaultPart) the narrow services the part's constructor names.
using VaultPartMaker = std::function<void(AppController &)>;
void addVaultPartMaker(VaultPartMaker maker);
const std::vector<VaultPartMaker> &vaultPartMakers();

} // namespace app
