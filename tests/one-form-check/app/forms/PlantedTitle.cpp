// Not compiled: the shapes of a host title made outside vault::Host.
#include "data/vault/Host.h"

QString hopName(const vault::Host &host)
{
    // fault:
    if (!host.label.isEmpty()) return host.label;
    if (!host.address.isEmpty()) return host.address;
    return QStringLiteral("?");
}

QString rowName(const vault::Host *host)
{
    // fault:
    return host->label.isEmpty() ? host->address : host->label;
}

QString formName(const vault::Host &h, const QString &serial, const QString &other)
{
    // fault:
    return !h.label.isEmpty() ? h.label : !h.address.isEmpty() ? h.address : serial + other;
}

QString tileName(const vault::Host &host, const Texts &t)
{
    // fault:
    if (host.label.isEmpty() && host.address.isEmpty()) return t.t("newServer");
    return host.title(t.language());
}

// Fine: the one form, a second line that shows the address beside a label, a blank host.
QString shown(const vault::Host &host, const QString &language) { return host.titleIn(language); }
QString second(const vault::Host &host) { return host.label.isEmpty() ? QString() : host.address; }
bool blank(const vault::Host &host) { return host.address.isEmpty() && host.label.isEmpty() && host.tags.isEmpty(); }
QString keyLabel(const vault::Host &host, const QString &key)
{
    return host.label.trimmed().isEmpty() ? key : host.label;
}
