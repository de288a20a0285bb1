#pragma once

// Reads a server's identification line (RFC 4253, section 4.2) and judges what it says: the SSH
// protocol versions it accepts, and OpenSSH releases with a published advisory.

#include "core_api/wire/records/ProtectRecords.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::protect {

struct SshIdentification {
    enum class Protocol {
        ssh2,     // "2.0"
        ssh1And2, // "1.99": accepts both (RFC 4253, section 5.1)
        ssh1,     // any other "1.x": protocol 1 only
    };

    Protocol protocol = Protocol::ssh2;
    std::string protoVersion;
    std::string softwareVersion;
    std::string comments; // after the first blank, empty when none

    // `line` is the identification without its line end. Throws ServerAuditError when it is not
    // "SSH-protoversion-softwareversion [comments]" or names an unknown protocol version.
    static SshIdentification parse(std::string_view line);
};

std::vector<wire::AuditItem> judgeIdentification(const SshIdentification &identification);

} // namespace zelvik::protect
