#pragma once

#include <QString>

#include <optional>

namespace app {
class OpenVault;
}
namespace terminal {
class TerminalSession;
}

namespace sharing {

// Sets the hooks through which the workspace, the shell and the new-tab page reach sharing.
void joinSharing();

// The host's name as guests see it: the account address's part before the at sign.
QString shareHostName(const app::OpenVault &vault);
// The guest's default name in the join dialog: the same name, only while linked to an account.
std::optional<QString> accountGuestName(const app::OpenVault &vault);
// The sync server that relays shares.
QString shareServer(const app::OpenVault &vault);
bool isShared(const terminal::TerminalSession *session);

} // namespace sharing
