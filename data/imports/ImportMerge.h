#pragma once

#include "core_api/wire/records/ToolsRecords.h"

#include <QSet>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace vault {

class AppData;

// A setting of an imported host that gives the server or the network more reach: agent
// forwarding, or a port forward that listens on an address other than a loopback one. The id
// names the host and forward by position ("agent:<host>", "forward:<host>:<forward>"), so two
// hosts of one name are asked about apart.
struct ImportRisk {
    enum class Kind { agent, forward };
    QString id;
    Kind kind = Kind::agent;
    QString host;        // the host's shown name
    QString bindAddress; // forward only
    int bindPort = 0;    // forward only
};

// One thing an import did not take; the screens word it.
struct ImportNote {
    enum class Kind {
        parser,    // a line the reader passed over; detail is its text
        noAddress, // no usable address, the host is not imported
        duplicate, // the host is already saved in that vault
        agent,     // agent forwarding refused
        forward,   // a port forward refused; detail is its listening port
        keyFile,   // detail is the key file, which is never read
        proxy,     // the proxy setting is left out
        jump,      // detail is the jump host
    };
    Kind kind = Kind::parser;
    QString host;
    QString detail;
};

// What a merge did.
struct ImportSummary {
    int serversAdded = 0;
    int groupsAdded = 0;
    int loginsAdded = 0;
    int portRulesAdded = 0;
    int alreadyPresent = 0;
    std::vector<ImportNote> notes; // the parser's skipped lines first, then what the merge left out
};

// The name a host is shown by: its label, else its address, without control or bidi characters.
QString importedName(const wire::ImportedHost &host);
// No address, an empty one, "localhost" and loopback addresses keep a forward on this machine.
bool isLoopbackBind(const std::optional<std::string> &address);

std::vector<ImportRisk> importRisks(const wire::ImportResult &parsed);

// Merges parsed hosts into the data: groups by their path, the hosts with their own logins,
// ports, tags, loopback port forwards and the risky settings whose ids are accepted. Nothing of
// the file is ever run. A host already saved in that vault (same address, ignoring case, same
// port and same user) is skipped with a note; what is left out (refused risks, key files,
// proxies, jump hosts) becomes a note. Everything is built aside and added in one step with one
// changed(); a failure before that leaves the data as it was.
ImportSummary mergeImport(AppData &data, const wire::ImportResult &parsed, const QSet<QString> &acceptedRisks,
                          const std::optional<QString> &vaultId);

} // namespace vault
