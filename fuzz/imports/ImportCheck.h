#pragma once

// What every import fuzzer checks of a reader's answer: each text the import preview and the new
// hosts show (names, addresses, users, jump and forwarding hosts, groups, tags, notes) carries no
// control or bidirectional character. Passwords and key paths are used, not shown as names.

#include "core_api/wire/records/ToolsRecords.h"
#include "fuzz/ShownText.h"

namespace qv_fuzz {

inline void expectShownImport(const wire::ImportResult &result)
{
    for (const auto &host : result.hosts) {
        expectShown("label", host.label);
        expectShown("address", host.address);
        if (host.username) expectShown("username", *host.username);
        for (const auto &jump : host.jumps) {
            expectShown("jump host", jump.host);
            if (jump.username) expectShown("jump username", *jump.username);
        }
        for (const auto &forward : host.forwards) {
            if (forward.bindAddress) expectShown("bind address", *forward.bindAddress);
            if (forward.destinationHost) expectShown("destination host", *forward.destinationHost);
        }
        for (const auto &group : host.groupPath) expectShown("group", group);
        for (const auto &tag : host.tags) expectShown("tag", tag);
        if (host.proxy) expectShown("proxy host", host.proxy->host);
    }
    for (const auto &note : result.notes) expectShown("note", note);
}

} // namespace qv_fuzz
