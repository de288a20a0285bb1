#pragma once

#include "app/forms/service/WipedText.h"

#include <QString>

#include <memory>

namespace vault {
class Host;
class HostGroup;
class Identity;
} // namespace vault

namespace forms {

// One undo point of a host or group edit: copies of the working host or group and of the login
// draft, the port text, and the chosen and linked logins (the items themselves). The copies own
// their data; the secrets in them (root password, proxy password, login password) are taken out
// of the copies and kept in wiped memory, so an undo list holds no password as plain text and
// wipes it when a step is dropped.
struct EditSnapshot final {
    std::shared_ptr<const vault::Host> host;       // none in a group edit
    std::shared_ptr<const vault::HostGroup> group; // none in a host edit
    std::shared_ptr<const vault::Identity> login;
    QString portText;
    std::shared_ptr<vault::Identity> savedLogin;
    std::shared_ptr<vault::Identity> linkedLogin;
    WipedText rootPassword;
    WipedText proxyPassword;
    WipedText loginPassword;

    // A line for diagnostics; secrets appear as digests.
    QString describe() const;
};

} // namespace forms
