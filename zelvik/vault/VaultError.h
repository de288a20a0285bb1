#pragma once

#include <stdexcept>
#include <string>

namespace zelvik::vault {

// The failure of a vault operation. Its message is the text the app receives. A refusal that the
// app recognises carries a code and reads "status|code|detail", the same line form as refusals
// of the sync server, so that callers find the code in the second field; local refusals use the
// status 0.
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
