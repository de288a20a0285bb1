#include "app/hosts/service/HostImports.h"

#include "core_api/modules/Tools.h"

namespace hosts {

QCoro::Task<wire::ImportResult> HostImports::sshConfig(const std::optional<std::string> &path)
{
    return core::tools::importSshConfig(path);
}

QCoro::Task<wire::PuttyImport> HostImports::puttyRegistry(const std::string &path)
{
    return core::tools::importPuttyReg(path);
}

QCoro::Task<wire::ImportResult> HostImports::csv(const std::string &text) { return core::tools::importCsv(text); }

QCoro::Task<wire::KnownHostsResult> HostImports::knownHosts(const std::optional<std::string> &path)
{
    return core::tools::importKnownHosts(path);
}

} // namespace hosts
