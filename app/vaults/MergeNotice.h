#pragma once

#include <QString>

#include <optional>

namespace app {

class OpenVault;

// The notice to show once after an account switch merged the previous vault, in the open
// vault's language, or none. A merge is told only once the sync service holds an account
// status; a failed merge at once. Each notice is handed out once.
std::optional<QString> mergeNoticeFor(const OpenVault &vault);

} // namespace app
