#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vault {
class AppData;
class Host;
} // namespace vault

namespace forms {

// Why a jump chain cannot be used.
enum class ChainFault {
    self,      // the host is one of its own hops
    leadsBack, // a hop is another record of the host's own address and port
    repeated,  // a hop, or its address and port, comes twice
    noAddress, // a hop has no address to connect to
};

struct ChainProblem {
    ChainFault fault;
    QString hopId;
    QString text; // in the user's language, naming the hop
};

// The one check of a jump chain that the desktop chain editor, the phone jump-server page and the
// connection share. Each hop is reached at its own address and port with its own login only: a
// hop's own jump servers, proxy and group settings are never followed, so a chain cannot loop
// through the hops' chains. What remains to refuse is a chain that comes back to the host it
// leads to or passes the same server twice. Ids that name no live host are left out, as the
// editors leave them out.
class JumpChain final {
public:
    // A chain as an editor holds it: `target` is the host being edited (its working copy), none
    // in a group form, where only repeats and hops without an address are refused.
    static std::optional<ChainProblem> check(const vault::AppData &data, const QStringList &chain,
                                             const vault::Host *target, const QString &language);
    // The chain a host connects through: its own, else the one its groups give.
    static std::optional<ChainProblem> checkHost(const vault::AppData &data, const vault::Host &host,
                                                 const QString &language);
};

} // namespace forms
