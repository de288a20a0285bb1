#pragma once

// A cloud credential as the app stores it: a secret reference, a bare token, or the JSON object
// of the credential form's fields. Here it becomes the headers of one request, fetching and
// caching the OAuth token of Azure and Google until it expires. No credential text is ever put
// into a message.

#include "core_api/wire/records/CloudRecords.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelvik::cloud {

// A failure with the kind the app shows: "badToken", "noPermission", "rateLimited", "network"
// or "server".
class CloudFailure final : public std::runtime_error {
public:
    explicit CloudFailure(std::string kind) : std::runtime_error(kind), _kind(std::move(kind)) { }
    const std::string &kind() const { return _kind; }

private:
    std::string _kind;
};

// The credential's fields by name: a bare token as "token"; the JSON object's string members.
// Throws CloudFailure("badToken") when a reference cannot be resolved.
std::map<std::string, std::string> credentialFields(const std::string &provider, std::string credential);

// The fields of the provider's form in order, and which of them are secret.
struct FormField {
    std::string name;
    bool secret = false;
};
const std::vector<FormField> &formOf(const std::string &provider);

// The non-secret values of a credential (and Google's project from its key).
std::vector<wire::CloudPublicField> publicFields(const std::string &provider, const std::string &credential);
// The reference to store for changed form values; blank values keep those of `previous`.
std::string storedCredential(const std::string &provider, const std::vector<wire::CloudPublicField> &fields,
                             const std::string &previous);

// The kind of failure an HTTP status of a token service or API stands for.
std::string kindOfStatus(int status);

// The headers that prove the credential for a GET of `url` (already checked to be the
// provider's host). Throws CloudFailure.
std::vector<std::string> authorizationFor(const std::string &provider, const std::map<std::string, std::string> &fields,
                                          const std::string &host, const std::string &path, const std::string &query);

} // namespace zelvik::cloud
