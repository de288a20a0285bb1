#include "zelvik/keys/KeyToolsOps.h"

#include "zelvik/Implement.h"
#include "zelvik/keys/PublicKeys.h"
#include "zelvik/secretuse/SecretArgs.h"

#include "core_api/wire/ops/ToolsOps.h"

namespace zelvik::keys {

void implementKeyToolOperations(Dispatcher &d)
{
    using Derive = wire::ops::tools::KeyPublicFromPrivate;
    implement<Derive>(d,
                      [](TypedReply<std::optional<std::string>> reply, std::string privateKey,
                         std::optional<std::string> passphrase) {
                          // A device-only key comes from the vault as a reference to its copy; the
                          // public key is derived from the key it stands for.
                          std::optional<transport::SecretText> pass;
                          transport::SecretText key;
                          try {
                              key = secretuse::takeSecret(privateKey);
                              pass = secretuse::takeSecret(passphrase);
                          } catch (const secretuse::SecretUnavailable &) {
                              // Nothing to derive from; this call answers rather than fails.
                              reply.ok(std::nullopt);
                              return;
                          }
                          std::string keyText(key.view());
                          std::optional<std::string> passText;
                          if (pass) passText = std::string(pass->view());
                          auto derived = publicKeyFromPrivate(keyText, passText);
                          transport::wipeText(keyText);
                          if (passText) transport::wipeText(*passText);
                          reply.ok(std::move(derived));
                      });
}

} // namespace zelvik::keys
