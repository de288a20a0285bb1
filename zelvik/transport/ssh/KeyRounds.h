#pragma once

// The bound on the bcrypt rounds an OpenSSH-format private key may ask for. Every reader of
// stored keys (libssh when signing in or forwarding the agent, the key tools) checks it before
// opening one: each round is a full bcrypt hash, so a crafted file asking for billions would hold
// its thread for hours (16 take a fifth of a second).

#include <cstdint>
#include <string_view>

namespace zelvik::ssh {

inline constexpr uint32_t kMaxKeyRounds = 512;

// The first OpenSSH-format key armoured in `text` is encrypted under bcrypt with more rounds than
// kMaxKeyRounds; false for any other text, whatever it holds.
bool asksTooManyRounds(std::string_view text);

} // namespace zelvik::ssh
