#pragma once

// The bounds on the work an encrypted private key may ask for before it opens: the bcrypt rounds
// of an OpenSSH-format key and the PBKDF2 iterations of an encrypted PKCS#8 one. Every reader of
// stored keys (libssh when signing in or forwarding the agent, the key tools) checks them before
// opening one: a crafted file asking for billions would hold its thread for hours (16 bcrypt
// rounds take a fifth of a second, 10 million iterations a few seconds).

#include <cstdint>
#include <string_view>

namespace zelvik::ssh {

inline constexpr uint32_t kMaxKeyRounds = 512;
inline constexpr long kMaxKeyIterations = 10'000'000;

// The first OpenSSH-format key armoured in `text` is encrypted under bcrypt with more rounds than
// kMaxKeyRounds, or its first encrypted PKCS#8 key asks for more PBKDF2 (or PKCS#5 v1)
// iterations than kMaxKeyIterations; false for any other text, whatever it holds.
bool asksTooManyRounds(std::string_view text);

} // namespace zelvik::ssh
