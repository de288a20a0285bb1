// Secret references: making, revealing and snapshotting them, holding the secrets of open
// sessions while the app is locked, and what may be learnt of a secret without holding it.

#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/vault/SecretChecks.h"
#include "zelvik/vault/SecretsModule.h"
#include "zelvik/vault/VaultOpsParts.h"

#include "core_api/wire/ops/SecretsOps.h"

#include <memory>

namespace zelvik::vault::ops {

namespace op = ::wire::ops::secrets;
using OptText = std::optional<std::string>;

void implementSecrets(Dispatcher &d, SecretsModule &secrets)
{
    // None of these can fail on the wire; what goes wrong inside reaches the app as a panic.
    implement<op::SecretReference>(
        d, [&secrets](TypedReply<std::string> reply, const std::string &entityId, const std::string &field) {
            reply.ok(secrets.secretReference(entityId, field));
        });
    implement<op::SecretReveal>(d, [&secrets](TypedReply<OptText> reply, const std::string &reference) {
        // The codec encodes from a std::string; that copy is wiped as soon as it is encoded.
        OptText value = secrets.secretReveal(reference);
        reply.ok(value);
        if (value) crypto::wipe(*value);
    });
    implement<op::SecretSnapshot>(d, [&secrets](TypedReply<std::string> reply, const std::string &reference) {
        reply.ok(secrets.secretSnapshot(reference));
    });
    implement<op::SecretsHold>(d, [&secrets](TypedReply<uint32_t> reply, const std::vector<std::string> &refs) {
        reply.ok(secrets.secretsHold(refs));
    });
    implement<op::SecretsRelease>(d, [&secrets](TypedReply<void> reply) {
        secrets.secretsRelease();
        reply.ok();
    });
    implement<op::SecretsForgetAll>(d, [&secrets](TypedReply<void> reply) {
        secrets.secretsForgetAll();
        reply.ok();
    });

    auto checks = std::make_shared<SecretChecks>(secrets);
    implement<op::SecretTag>(
        d, [checks](TypedReply<OptText> reply, const std::string &value) { reply.ok(checks->tag(value)); });
    implement<op::SecretMatches>(d,
                                 [checks](TypedReply<bool> reply, const std::string &first, const std::string &second) {
                                     reply.ok(checks->matches(first, second));
                                 });
    implement<op::SecretBreachPrefix>(d, [checks](TypedReply<OptText> reply, const std::string &reference) {
        reply.ok(checks->breachPrefix(reference));
    });
    implement<op::SecretBreachCount>(
        d, [checks](TypedReply<uint32_t> reply, const std::string &reference, const std::string &rangeBody) {
            reply.ok(checks->breachCount(reference, rangeBody));
        });
    implement<op::SecretBreachProbe>(
        d, [checks](TypedReply<std::optional<wire::BreachProbe>> reply, const std::string &reference) {
            auto probe = checks->breachProbe(reference);
            if (probe) reply.ok(wire::BreachProbe{std::move(probe->prefix), std::move(probe->sealed)});
            else reply.ok(std::nullopt);
        });
    implement<op::SecretBreachProbeCount>(
        d, [checks](TypedReply<uint32_t> reply, const std::vector<uint8_t> &sealed, const std::string &rangeBody) {
            reply.ok(checks->breachProbeCount(sealed, rangeBody));
        });
}

} // namespace zelvik::vault::ops
