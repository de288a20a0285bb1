#include "zelvik/keys/KeyToolsOps.h"

#include "zelvik/Implement.h"
#include "zelvik/keys/PublicKeys.h"

#include "core_api/wire/ops/ToolsOps.h"

namespace zelvik::keys {

void implementKeyToolOperations(Dispatcher &d)
{
    using Derive = wire::ops::tools::KeyPublicFromPrivate;
    implement<Derive>(
        d,
        [](TypedReply<std::optional<std::string>> reply, const std::string &privateKey,
           const std::optional<std::string> &passphrase) { reply.ok(publicKeyFromPrivate(privateKey, passphrase)); });
}

} // namespace zelvik::keys
