#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvik::keys {

// A public key line fit to be added to a server's authorized_keys (OpenSSH's sshd(8), "AUTHORIZED_KEYS
// FILE FORMAT"): exactly "type base64 [comment]" on one line, a type OpenSSH knows whose blob names
// it, a comment without control characters. Options (command=, from=…) are refused: the line
// comes from an editable, synced field, and an option there would change what the key may do.
struct AuthorizedLine {
    std::string type;
    std::string base64;
    std::string line; // the line as it is written, without its line end
};
// None when the text is not such a line; surrounding white space (one trailing line end
// included) is ignored.
std::optional<AuthorizedLine> authorizedLine(std::string_view text);

// Whether a file of authorized keys already holds the key (its type and base64 on a line, with
// or without options and comment).
bool holdsKey(std::string_view file, const AuthorizedLine &key);

} // namespace zelvik::keys
