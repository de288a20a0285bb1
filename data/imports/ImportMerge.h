#pragma once

#include "core_api/wire/records/ToolsRecords.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vault {

class AppData;

// A setting of an imported host that reaches beyond this device: agent forwarding, a port
// forward that listens on an address other than a loopback one, or a private-key file that the
// merge would read and copy into the vault (which syncs). Ids: "<alias>|agent",
// "<alias>|<kind>|<bind>|<port>" and "<alias>|key|<path>".
struct ImportRisk {
    enum class Kind { agent, forward, keyFile };
    QString id;
    Kind kind = Kind::agent;
    QString host;        // the entry's alias, as shown
    QString bindAddress; // forward: the listening address; keyFile: the path
    int bindPort = 0;    // forward only
};

// One thing an import did not take; the screens word it.
struct ImportNote {
    enum class Kind {
        parser,    // a line the reader passed over; detail is its text
        noAddress, // no usable address, the host is not imported
        agent,     // agent forwarding refused
        forward,   // a port forward refused; detail is its listening port
        keyFile,   // detail is a key file the user did not let the merge read
        notAKey,   // detail is a path that holds no SSH private key
        keyShared, // detail is a key file whose key is not copied into a shared vault
    };
    Kind kind = Kind::parser;
    QString host;
    QString detail;
};

// What a merge did.
struct ImportSummary {
    int serversAdded = 0; // includes hosts made for jump hosts that were not found
    int groupsAdded = 0;
    int loginsAdded = 0;
    int keysAdded = 0;
    int portRulesAdded = 0;
    int chainsSet = 0;
    int alreadyPresent = 0;
    std::vector<ImportNote> notes; // the parser's skipped lines first, then the merge's, in order
};

// The name a host is shown by: its label, else its address, without control or bidi characters.
QString importedName(const wire::ImportedHost &host);
// No address, an empty one, "localhost", "::1" and 127.x.y.z keep a forward on this machine.
bool isLocalBind(const std::optional<std::string> &address);

// The agent forwarding, outside tunnels and key files of the result, entry by entry.
std::vector<ImportRisk> importRisks(const wire::ImportResult &parsed);

// The core's key tests the merge uses; tests may replace them.
struct ImportKeyTests {
    // The public key of a private key; none when it is not one.
    std::function<std::optional<QString>(const QString &privateKey)> derivePublic;
    // True for a private key, also an encrypted one.
    std::function<bool(const QString &text)> isPrivateKeyText;
};
ImportKeyTests &importKeyTests();

// Merges parsed hosts into the data: groups by their path, one hidden login per new host, key
// files the user let it read (personal vault only), proxies, jump chains (making hosts for jump
// hosts it cannot find), port rules and the risky settings whose ids are accepted. A host with
// the same address and label in that vault is not made again, but may still get its chain and
// rules. Nothing of the file is ever run. Everything is built aside and added in one step with
// one changed(); a failure before that (an unreadable public key beside a key) leaves the data
// as it was and is thrown.
ImportSummary applyImport(AppData &data, const wire::ImportResult &parsed, const QSet<QString> &acceptedRisks,
                          const std::optional<QString> &vaultId);

} // namespace vault
