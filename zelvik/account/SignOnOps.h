#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zelvik {
class Dispatcher;
}

namespace zelvik::account {

struct AccountLink;

// Signing in again, forgetting a sign-in, the previous account and the last sync, leaving a
// former sync server, the web link and the trade of a Google sign-in's code. Registered after the
// other account operations, whose refusals some of them replace.
void implementSignOnOperations(Dispatcher &d);

// The account this device leaves (signed out here, or by the server): what "sign in again"
// offers. Kept beside the vault, named after it and sealed like the link.
void rememberPreviousAccount(const AccountLink &link, bool signedOutByServer, bool replaced = false);
// The e-mail of the account the vault in the vault folder was last linked to, while it is not
// linked (signed out here or by the server); none otherwise.
std::optional<std::string> previousAccountEmail();
// A good sync of the vault `vaultId` ended now.
void noteSynced(const std::string &vaultId);

// Signs the account `email` in on the open vault, which must be the account's (AccountOps.cpp).
void signInOpenVault(const std::string &server, const std::string &email, const std::string &password,
                     const std::optional<std::string> &secretKey, const std::optional<std::string> &totp,
                     const std::string &deviceToken, const std::string &deviceName);

// Makes the account of a Google sign-up (its sign-up token) with a new Secret Key, which it answers;
// the caller signs in with it right after (AccountOps.cpp).
std::string registerWithSignOn(const std::string &server, const std::string &ssoToken, const std::string &password);

} // namespace zelvik::account
