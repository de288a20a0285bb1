#include "zelvik/transport/ssh/KeyRounds.h"

#include "zelvik/transport/SecretText.h"
#include "zelvik/transport/ssh/Base64.h"

#include <optional>
#include <string>

namespace zelvik::ssh {

namespace {

constexpr std::string_view kBegin = "-----BEGIN OPENSSH PRIVATE KEY-----";
constexpr std::string_view kEnd = "-----END OPENSSH PRIVATE KEY-----";
// The magic text ends with its NUL byte (OpenSSH's PROTOCOL.key).
constexpr std::string_view kMagic{"openssh-key-v1\0", 15};

// Reads SSH wire strings and numbers (RFC 4251 section 5) from the front of `rest`.
struct Reader {
    std::string_view rest;

    std::optional<uint32_t> u32()
    {
        if (rest.size() < 4) return std::nullopt;
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i) n = (n << 8) | static_cast<unsigned char>(rest[static_cast<size_t>(i)]);
        rest.remove_prefix(4);
        return n;
    }
    std::optional<std::string_view> string()
    {
        const std::optional<uint32_t> size = u32();
        if (!size || *size > rest.size()) return std::nullopt;
        const std::string_view out = rest.substr(0, *size);
        rest.remove_prefix(*size);
        return out;
    }
};

} // namespace

bool asksTooManyRounds(std::string_view text)
{
    const size_t begin = text.find(kBegin);
    if (begin == std::string_view::npos) return false;
    const size_t bodyAt = begin + kBegin.size();
    const size_t end = text.find(kEnd, bodyAt);
    if (end == std::string_view::npos) return false;
    std::string base64;
    for (char c : text.substr(bodyAt, end - bodyAt))
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t') base64.push_back(c);
    std::optional<std::string> bytes = Base64::decode(base64);
    transport::wipeText(base64);
    if (!bytes) return false;
    bool tooMany = false;
    if (std::string_view(*bytes).starts_with(kMagic)) {
        Reader header{std::string_view(*bytes).substr(kMagic.size())};
        const auto cipher = header.string();
        const auto kdf = header.string();
        const auto options = header.string();
        if (cipher && *cipher != "none" && kdf && *kdf == "bcrypt" && options) {
            Reader settings{*options};
            const auto salt = settings.string();
            const auto rounds = settings.u32();
            tooMany = salt && rounds && *rounds > kMaxKeyRounds;
        }
    }
    transport::wipeText(*bytes);
    return tooMany;
}

} // namespace zelvik::ssh
