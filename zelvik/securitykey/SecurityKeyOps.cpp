#include "zelvik/securitykey/SecurityKeyOps.h"

#include "zelvik/Implement.h"
#include "zelvik/securitykey/SecurityKeys.h"

#include "core_api/wire/ops/SecurityKeyOps.h"

#include <sodium.h>

#include <thread>

namespace zelvik::securitykey {

void implementSecurityKeyOperations(Dispatcher &d)
{
    namespace op = ::wire::ops::security_key;
    implement<op::SecurityKeyCreate>(
        d,
        [](TypedReply<wire::SecurityKeyOutcome> reply, std::string label, std::string application,
           std::string algorithm, bool verify, bool resident, std::optional<std::string> pin) {
            // The authenticator waits for a touch: a thread of its own, not one of the pool's.
            std::thread([reply, label = std::move(label), application = std::move(application),
                         algorithm = std::move(algorithm), verify, resident, pin = std::move(pin)]() mutable {
                try {
                    reply.ok(createSecurityKey(label, application, algorithm, verify, resident, pin));
                } catch (const std::exception &e) {
                    reply.ok(wire::SecurityKeyOutcomeFailed{"fido", e.what()});
                }
                if (pin) sodium_memzero(pin->data(), pin->size());
            }).detach();
        });
}

} // namespace zelvik::securitykey
