#pragma once

// Judges the algorithms in a server's offer: weak key exchanges, host key types, ciphers and
// MACs, the Terrapin attack (CVE-2023-48795) and the lack of a post-quantum key exchange. Only
// what the server offers is judged; which algorithm a client ends up using is its own choice.

#include "core_api/wire/records/ProtectRecords.h"

#include <optional>
#include <vector>

namespace zelvik::protect {

struct KexInit;

std::vector<wire::AuditItem> judgeAlgorithms(const KexInit &offer);

// True when the offer holds a host key type signed by a plain RSA key, whose size is worth
// measuring.
bool offersRsaHostKey(const KexInit &offer);

// The finding for an RSA host key of `bits`, none when it is long enough.
std::optional<wire::AuditItem> judgeRsaHostKey(int bits);

} // namespace zelvik::protect
