#pragma once

// HostImports: what the import screens (the desktop hosts page, the phone's import sheet, the
// menu's known-hosts import) read through the core: an OpenSSH client configuration, a PuTTY
// registry export, a CSV table and the user's known_hosts. Each call hands its arguments to the
// core before it returns, and fails with the core's CoreError.

#include "core_api/wire/records/ToolsRecords.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

namespace hosts {

class HostImports final {
public:
    // The file at `path`, or the user's ~/.ssh/config without one.
    static QCoro::Task<wire::ImportResult> sshConfig(const std::optional<std::string> &path);
    static QCoro::Task<wire::PuttyImport> puttyRegistry(const std::string &path);
    static QCoro::Task<wire::ImportResult> csv(const std::string &text);
    // The file at `path`, or the user's ~/.ssh/known_hosts without one.
    static QCoro::Task<wire::KnownHostsResult> knownHosts(const std::optional<std::string> &path);
};

} // namespace hosts
