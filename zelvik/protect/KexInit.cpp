#include "zelvik/protect/KexInit.h"

#include "zelvik/protect/ServerAuditError.h"

#include <algorithm>

namespace zelvik::protect {
namespace {

constexpr size_t cookieLength = 16;

// Reads the RFC 4251 (section 5) data types from a payload.
class PayloadReader final {
public:
    explicit PayloadReader(std::string_view bytes) : _bytes(bytes) { }

    uint8_t byte(const char *what)
    {
        need(1, what);
        return static_cast<uint8_t>(_bytes[_at++]);
    }

    uint32_t uint32(const char *what)
    {
        need(4, what);
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<uint8_t>(_bytes[_at++]);
        return value;
    }

    void skip(size_t count, const char *what)
    {
        need(count, what);
        _at += count;
    }

    // A name-list: a string of comma-separated names, each non-empty and of printable US-ASCII
    // without commas (RFC 4251, section 5; RFC 4250, section 4.6.1).
    std::vector<std::string> nameList(const char *what)
    {
        const uint32_t length = uint32(what);
        need(length, what);
        const std::string_view text = _bytes.substr(_at, length);
        _at += length;
        std::vector<std::string> names;
        if (text.empty()) return names;
        size_t start = 0;
        while (true) {
            const size_t comma = std::min(text.find(',', start), text.size());
            const std::string_view name = text.substr(start, comma - start);
            if (name.empty()) malformed(std::string("an empty name in its list of ") + what);
            for (const char c : name) {
                if (c <= 0x20 || c >= 0x7F)
                    malformed(std::string("a name that is not printable ASCII in its list of ") + what);
            }
            names.emplace_back(name);
            if (comma == text.size()) break;
            start = comma + 1;
        }
        return names;
    }

private:
    void need(size_t count, const char *what) const
    {
        if (_bytes.size() - _at < count) {
            throw ServerAuditError(std::string("The server's key exchange offer is cut short (in its ") + what + ")");
        }
    }

    [[noreturn]] static void malformed(const std::string &what)
    {
        throw ServerAuditError("The server's key exchange offer is malformed: it has " + what);
    }

    std::string_view _bytes;
    size_t _at = 0;
};

std::vector<std::string> unionOf(const std::vector<std::string> &first, const std::vector<std::string> &second)
{
    std::vector<std::string> all = first;
    for (const std::string &name : second) {
        if (std::find(all.begin(), all.end(), name) == all.end()) all.push_back(name);
    }
    return all;
}

} // namespace

KexInit KexInit::parse(std::string_view payload)
{
    PayloadReader in(payload);
    if (in.byte("message number") != messageNumber) {
        throw ServerAuditError("The server's first message is not a key exchange offer");
    }
    in.skip(cookieLength, "cookie");
    KexInit offer;
    offer.kexAlgorithms = in.nameList("key exchange methods");
    offer.serverHostKeyAlgorithms = in.nameList("host key types");
    offer.ciphersClientToServer = in.nameList("ciphers");
    offer.ciphersServerToClient = in.nameList("ciphers");
    offer.macsClientToServer = in.nameList("MACs");
    offer.macsServerToClient = in.nameList("MACs");
    offer.compressionClientToServer = in.nameList("compression methods");
    offer.compressionServerToClient = in.nameList("compression methods");
    offer.languagesClientToServer = in.nameList("languages");
    offer.languagesServerToClient = in.nameList("languages");
    offer.firstKexPacketFollows = in.byte("closing fields") != 0;
    in.uint32("closing fields"); // reserved, 0
    // Bytes after the reserved field are left for future extensions and ignored.
    return offer;
}

std::vector<std::string> KexInit::ciphers() const { return unionOf(ciphersClientToServer, ciphersServerToClient); }

std::vector<std::string> KexInit::macs() const { return unionOf(macsClientToServer, macsServerToClient); }

} // namespace zelvik::protect
