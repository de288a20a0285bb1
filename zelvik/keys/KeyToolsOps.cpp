#include "zelvik/keys/KeyToolsOps.h"

#include "zelvik/Implement.h"
#include "zelvik/keys/KeyGenerator.h"
#include "zelvik/keys/KeyInspector.h"
#include "zelvik/keys/PublicKeys.h"
#include "zelvik/secretuse/SecretArgs.h"

#include "core_api/wire/ops/ToolsOps.h"

namespace zelvik::keys {

namespace {

// The plain texts of a key and passphrase from the app, either of which may be a reference to a
// secret the core keeps (a device-only key). Wiped when done.
struct PlainKey {
    std::string key;
    std::optional<std::string> passphrase;

    PlainKey(std::string &keyArg, std::optional<std::string> &passArg)
    {
        transport::SecretText k = secretuse::takeSecret(keyArg);
        std::optional<transport::SecretText> p = secretuse::takeSecret(passArg);
        key.assign(k.view());
        if (p) passphrase = std::string(p->view());
    }
    ~PlainKey()
    {
        transport::wipeText(key);
        if (passphrase) transport::wipeText(*passphrase);
    }
    PlainKey(const PlainKey &) = delete;
    PlainKey &operator=(const PlainKey &) = delete;
};

} // namespace

void implementKeyToolOperations(Dispatcher &d)
{
    using Derive = wire::ops::tools::KeyPublicFromPrivate;
    implement<Derive>(d,
                      [](TypedReply<std::optional<std::string>> reply, std::string privateKey,
                         std::optional<std::string> passphrase) {
                          std::optional<PlainKey> plain;
                          try {
                              plain.emplace(privateKey, passphrase);
                          } catch (const secretuse::SecretUnavailable &) {
                              // Nothing to derive from; this call answers rather than fails.
                              reply.ok(std::nullopt);
                              return;
                          }
                          reply.ok(publicKeyFromPrivate(plain->key, plain->passphrase));
                      });

    using Inspect = wire::ops::tools::KeyInspect;
    implement<Inspect>(
        d, [](TypedReply<wire::KeyDetails> reply, std::string privateKey, std::optional<std::string> passphrase) {
            answerFrom(reply, [&] {
                PlainKey plain(privateKey, passphrase);
                KeyInspection inspection = inspectPrivateKey(plain.key, plain.passphrase);
                wire::KeyDetails details;
                details.needsPassphrase = inspection.needsPassphrase;
                details.publicKey = std::move(inspection.publicKey);
                return details;
            });
        });

    using Bits = wire::ops::tools::KeyPublicBits;
    implement<Bits>(d, [](TypedReply<std::optional<uint32_t>> reply, std::string publicKey) {
        reply.ok(publicKeyBits(publicKey));
    });

    using Generate = wire::ops::tools::KeyGenerate;
    implement<Generate>(d,
                        [](TypedReply<wire::GeneratedKeyResult> reply, std::string kind,
                           std::optional<std::string> passphrase, std::string label) {
                            answerFrom(reply, [&] {
                                GeneratedKey key = generateKey(kind, passphrase, label);
                                wire::GeneratedKeyResult result;
                                result.privateKey = std::move(key.privateKey);
                                result.publicKey = std::move(key.publicKey);
                                return result;
                            });
                        });
}

} // namespace zelvik::keys
