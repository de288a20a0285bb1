#pragma once

// Owners of what libssh hands out for key work.

#include <libssh/libssh.h>

#include <memory>
#include <string>

namespace zelvik::keys {

struct SshKeyFree {
    void operator()(ssh_key key) const { ssh_key_free(key); }
};
struct SshTextFree {
    void operator()(char *text) const
    {
        std::char_traits<char>::assign(text, std::char_traits<char>::length(text), '\0');
        ssh_string_free_char(text);
    }
};
using SshKey = std::unique_ptr<ssh_key_struct, SshKeyFree>;
using SshText = std::unique_ptr<char, SshTextFree>;

} // namespace zelvik::keys
