#pragma once

#include <stdexcept>
#include <string>

namespace zelvik::vault {

// The failure of a vault operation. Its message is the text the app receives; one that carries a
// code is a refusal on this device, written as a Refusal's text (status 0), which the bridge reads
// back into its fields.
class VaultError : public std::runtime_error {
public:
    explicit VaultError(const std::string &message);
    VaultError(const std::string &code, const std::string &detail);

    // Empty for a plain message.
    const std::string &code() const { return _code; }

    static VaultError notSignedIn(const std::string &what);

private:
    std::string _code;
};

} // namespace zelvik::vault
