#pragma once

#include "server/service/Limits.h"

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Lifetimes and limits that sign-up, sign-in, recovery and start over share: a code mailed for one
// is held to the same rules as a code mailed for another.
namespace qvsync::account_rules {

inline constexpr int64_t kMinute = 60'000;
inline constexpr int64_t kCodeLifetimeMs = 15 * kMinute;
inline constexpr int64_t kChallengeLifetimeMs = 5 * kMinute;
inline constexpr size_t kMaxKeysetBytes = 64 * 1024;

// Server-enforced limits; the app's own waits only mirror them.
inline constexpr Limit kCodeSendsPerEmail{5, 60 * kMinute};
inline constexpr Limit kCodeSendsPerAddress{30, 60 * kMinute};
inline constexpr Limit kSignInFailuresPerEmail{10, 15 * kMinute};

// Failed proofs (of the password, the Secret Key or the authenticator) count per address and client
// together: a stranger's wrong proofs lock the stranger's client out of the address, not the owner
// proving from another client. The prefix names the address's counts of every client.
inline std::string signInFailuresOf(const std::string &email) { return "signin-fail:" + email + "\n"; }
inline std::string signInFailures(const std::string &email, const std::string &client)
{
    return signInFailuresOf(email) + client;
}

// Wrong authenticator codes count per address across every client as well: a code is asked only
// after both secrets (or the mailed code, or a session) were proved, so no stranger can spend
// these, and whoever holds both secrets must not guess on from a new client address each time.
// Each way of proving counts apart, so that one who holds only a mailbox or a copied session
// holds up neither sign-in nor the other. The owner's signed-in devices and the recovery kit
// (which clears them) stay ways in meanwhile.
inline constexpr Limit kTotpFailuresPerEmail{10, 15 * kMinute};
inline std::string totpFailures(const std::string &email, const char *way)
{
    return signInFailuresOf(email) + "totp:" + way;
}

// A six-digit mailed code, uniformly drawn.
inline std::string newCode()
{
    std::string code = std::to_string(randombytes_uniform(1'000'000));
    return std::string(6 - code.size(), '0') + code;
}

} // namespace qvsync::account_rules
