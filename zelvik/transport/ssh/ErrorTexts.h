#pragma once

// The phrases a session ends with that the app matches (in lower case, by substring): the app
// reconnects after a lost connection and stops for a person after an authentication failure, a
// refused server identity or an unreadable key.

#include <string_view>

namespace zelvik::ssh::ErrorTexts {

inline constexpr std::string_view connectionLost = "the connection was lost";
inline constexpr std::string_view authenticationFailed = "Authentication failed";
inline constexpr std::string_view identityNotAccepted = "The server's identity was not accepted";
inline constexpr std::string_view keyNotValid = "key not valid";
inline constexpr std::string_view tooManyKeyRounds =
    "private key not valid (it asks for too many key derivation rounds)";
inline constexpr std::string_view postQuantumRequired =
    "Post-quantum key exchange is required for this server, and this build offers none (libssh 0.10)";
inline constexpr std::string_view serverWantsPostQuantum =
    "The server accepts only post-quantum key exchange, and this build offers none (libssh 0.10)";

} // namespace zelvik::ssh::ErrorTexts
