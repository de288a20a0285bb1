#pragma once

#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace vault {
class AppData;
class Host;
class HostGroup;
class Identity;
} // namespace vault

namespace forms {

// What the desktop and phone host forms both need to decide before they write a host.
enum class HostSaveProblem { port, address };

// Small shared parts of the host and group forms: the label of an inherited login key, the text
// of an error as the user sees it, the one check both form kinds make before a host is written,
// and what an item leaves behind when it moves to another vault.
class HostFormParts final {
public:
    // The key row's value while the item names no key of its own and follows its groups:
    // "From group: " and the inherited login's key label ("Unnamed key" for an empty one), or
    // "None" when there is no inherited login, no key or no such key.
    static QString noKeyLabel(const QString &language, const vault::AppData &data,
                              const std::shared_ptr<vault::Identity> &inherited);

    // Why a host cannot be written as it stands, or none: a port (SSH, Telnet, or the proxy's
    // when it has a kind) outside 1 to 65535, or, for a host that is not serial, an address that
    // is blank or holds white space. The desktop edit and the phone form refuse alike.
    static std::optional<HostSaveProblem> hostSaveProblem(const vault::Host &host);
    // The title and text of that problem ("Port" / "From 1 to 65535", "Address" / "Required").
    static std::pair<QString, QString> problemTexts(const QString &language, HostSaveProblem problem,
                                                    const vault::Host &host);

    // An item moved to another vault keeps nothing that names items of the old one: its group
    // (a group's parent), its saved login, its jump chain and its start-up snippet are cleared.
    // The login fields the form holds (key, chosen login) are the form's to clear.
    static void leaveVault(vault::Host &host);
    static void leaveVault(vault::HostGroup &group);
};

} // namespace forms
