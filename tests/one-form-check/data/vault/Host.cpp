// Not compiled: the one form's own file may choose between label and address.
#include "data/vault/Host.h"

QString Host::title(const QString &language) const
{
    if (!label.isEmpty()) return label;
    if (!address.isEmpty()) return address;
    return language;
}

QString named(const Host &host) { return host.label.isEmpty() ? host.address : host.label; }
