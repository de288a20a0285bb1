#pragma once

// The two JSON texts a copy sent to a person carries (version 1): the package of items, with
// inherited settings written in where the group they come from stays behind, and the note kept
// with the sender's record (what was sent, and what a move takes out of the sender's vault).
// Building reads the model only; adding a received package to a vault makes fresh ids, relinks
// references inside the package and turns off what a stranger's settings could make this device
// run or open (agent forwarding, commands at sign-in, start-up snippets, code agents, mosh
// commands, remote forwards, binds beyond loopback). Plain data work: no core call.

#include "data/vault/JsonFields.h"
#include "data/vault/VaultTransfer.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vault {
class AppData;
class Host;
} // namespace vault

namespace sending {

// Maps an item's id in the model to the id a note carries (the vault's entity id).
using IdOf = std::function<QString(const QString &)>;
// The clear text of a secret field (secrets may stand in the model as references to the core).
using Reveal = std::function<QString(const QString &)>;

struct SendPackage {
    std::string package; // UTF-8, as it goes to the core: megabytes for thousands of servers

    QString note;
    int hostCount = 0;
    int groupCount = 0;
};

struct BuildOptions {
    IdOf idOf;     // default: the id itself
    Reveal reveal; // default: vault::SecretRefs::reveal
};

SendPackage buildSendPackage(const vault::AppData &data, const vault::TransferSelection &selection, bool move,
                             bool secrets, const BuildOptions &options = {});

// What a received package would have set that an import turns off.
enum class TurnedOff {
    agentForwarding,
    signInCommands,
    startupSnippet,
    codeAgent,
    moshCommand,
    bindsHeld,
    remoteForwards,
};

struct PackageRecords;

// One decoded package. Only parse() makes one; it refuses texts beyond the caps below.
class ReceivedPackage final {
public:
    // Limits a package must keep to be opened at all: its whole text, each text value in it, the
    // entries of each list and the nesting of its values.
    static constexpr qsizetype maxPackageBytes = 32 * 1024 * 1024;
    static constexpr qsizetype maxTextChars = 256 * 1024;
    static constexpr size_t maxEntries = 20000;
    static constexpr int maxDepth = 8;

    static std::optional<ReceivedPackage> parse(const QString &text);
    static std::optional<ReceivedPackage> parse(const std::string &utf8);

    // The entries of "hosts" that are objects.
    int servers() const;
    bool secrets() const;
    // What adding this package to a vault turns off, in the enum's order, each once.
    std::vector<TurnedOff> turnedOff() const;

private:
    friend std::vector<std::shared_ptr<vault::Host>> applyReceived(vault::AppData &, const ReceivedPackage &,
                                                                   const std::optional<QString> &,
                                                                   const std::optional<QString> &);
    // What the text holds under the keys the app reads, read once.
    std::shared_ptr<const PackageRecords> _records;
};

// Adds the package's items to the model with fresh ids (in one changed()), under the group given
// for what has no parent in the package, in the vault given (none: the personal vault). Throws
// vault::JsonReadError for a value of the wrong type, before anything is added.
std::vector<std::shared_ptr<vault::Host>> applyReceived(vault::AppData &data, const ReceivedPackage &package,
                                                        const std::optional<QString> &groupId,
                                                        const std::optional<QString> &vaultId);

class SendNote final {
public:
    bool move = false;
    QStringList hosts, groups, identities, keys, snippets, labels;

    static std::optional<SendNote> parse(const std::optional<QString> &text);
    QString toJson() const;
    bool operator==(const SendNote &) const = default;
};

// The note's hosts, then its groups, go to the trash (live ones only).
void finishMove(vault::AppData &data, const SendNote &note, const IdOf &idOf);

} // namespace sending
