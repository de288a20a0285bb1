#pragma once

#include "data/vault/AppData.h"
#include "data/vault/ListChoices.h"
#include "data/vault/VaultEnums.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace mobile::hosts {

class ServersTexts;

// What a servers page filters by, and where it stands.
struct ServersFilter {
    QString query;
    QSet<QString> tags;
    std::optional<QString> groupId; // none: the top page
    bool serversInGroups = false;

    // A trimmed query or a chosen tag.
    bool filtering() const;
};

// One section of servers under its heading.
struct ServerSection {
    QString title;
    QString key; // empty for the section without a key
    vault::ItemList<vault::Host> hosts;
};

// What a page lists between its fixed rows: the groups first, then the server sections.
struct ServersParts {
    vault::ItemList<vault::HostGroup> groups;
    std::vector<ServerSection> sections;
    bool empty() const { return groups.empty() && sections.empty(); }
};

// A line typed as "ssh user@host -p port": the user (may be empty), the host (an IPv6 address
// given in brackets comes without them) and the port.
struct QuickTarget {
    QString user;
    QString host;
    std::optional<int> port;
};

// The arrangement of the phone servers page and the rules its menus share; no widgets.
class ServersLayout final {
public:
    ServersLayout() = delete;

    // A host passes the tag filter and contains the query as one piece of its title, address,
    // login user, group label or a tag.
    static bool matches(const vault::AppData &data, const vault::Host &host, const ServersFilter &filter);
    static ServersParts parts(const vault::AppData &data, const vault::ListChoice &choice, const ServersFilter &filter,
                              const ServersTexts &texts);
    // Hosts out of the scope that match, counted for "Search all vaults" (top page, a scope set,
    // filtering); 0 otherwise.
    static int elsewhere(const vault::AppData &data, const ServersFilter &filter);
    // One user, at most one "@", a host without blanks or a bracketed IPv6 address, and a port
    // from 1 to 65535; none for anything else.
    static std::optional<QuickTarget> parseQuick(const QString &text);
    // The host the quick-connect row offers, or none.
    static std::optional<QString> quickCandidate(const QString &query, bool partsEmpty);

    // Hosts that can be opened: an address, or a serial line.
    static bool connectable(const vault::Host &host);
    // The connectable hosts of the group and every group below it, natural order of titles.
    static vault::ItemList<vault::Host> hostsUnder(const vault::AppData &data, const vault::HostGroup &group);
    static QString groupName(const vault::HostGroup &group, const ServersTexts &texts);
    // The first environment named by the group or one above it.
    static vault::Environment groupEnvironment(const vault::AppData &data, const std::optional<QString> &groupId);
    static vault::Environment hostEnvironment(const vault::AppData &data, const vault::Host &host);
    static QString environmentName(vault::Environment environment, const ServersTexts &texts);
    // The group tagged on a host's card while servers show in their parent groups.
    static std::shared_ptr<vault::HostGroup> shownGroup(const vault::AppData &data, const vault::Host &host,
                                                        const ServersFilter &filter, const vault::ListChoice &choice);
    // "Just now", minutes, hours or days ago; the never text without a time.
    static QString ago(const std::optional<QDateTime> &when, const QDateTime &now, const ServersTexts &texts);
    // The host card's line: the vault badge, " · ", the address line.
    static QString cardLine(const vault::AppData &data, const vault::Host &host, const ServersTexts &texts);
    // The vault's label beside its items, or none (only with shared vaults).
    static std::optional<QString> vaultBadge(const vault::AppData &data, const std::optional<QString> &vaultId,
                                             const ServersTexts &texts);
};

} // namespace mobile::hosts
