#pragma once

// Converts a server's character set to UTF-8 and back with iconv(3), keeping a sequence cut
// between two reads for the next one. UTF-8 (the default) passes through untouched. Bytes that
// do not decode become U+FFFD; characters the server's set lacks are sent as '?'.

#include <optional>
#include <string>
#include <string_view>

namespace zelvik::transport {

class CharsetCodec final {
public:
    // Throws ConnectError for a character set this system does not know.
    explicit CharsetCodec(const std::optional<std::string> &charset);
    ~CharsetCodec();
    CharsetCodec(const CharsetCodec &) = delete;
    CharsetCodec &operator=(const CharsetCodec &) = delete;

    bool isPassThrough() const { return _decoder == nullptr; }
    std::string decode(std::string_view serverBytes);
    std::string encode(std::string_view utf8);

private:
    static std::string convert(void *cd, std::string &carry, std::string_view in, std::string_view replacement);

    void *_decoder = nullptr; // iconv_t: server set -> UTF-8
    void *_encoder = nullptr; // iconv_t: UTF-8 -> server set
    std::string _decodeCarry;
    std::string _encodeCarry;
};

} // namespace zelvik::transport
