#include "zelvik/vault/VaultError.h"

#include "zelvik/Refusal.h"

namespace zelvik::vault {

VaultError::VaultError(const std::string &message) : std::runtime_error(message) { }

VaultError::VaultError(const std::string &code, const std::string &detail)
    : std::runtime_error(refusalText(0, code, detail)), _code(code)
{ }

VaultError VaultError::notSignedIn(const std::string &what)
{
    return VaultError("not_signed_in",
                      "No account is signed in on this device, so " + what +
                          " is not possible: it needs the Quorvane sync server.");
}

} // namespace zelvik::vault
