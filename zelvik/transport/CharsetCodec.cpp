#include "zelvik/transport/CharsetCodec.h"

#include "zelvik/transport/ConnectError.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace zelvik::transport {
namespace {

bool isUtf8(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name.empty() || name == "utf-8" || name == "utf8";
}

// Length of the UTF-8 sequence that starts with `lead`, 1 for a stray byte.
size_t sequenceLength(unsigned char lead)
{
    if (lead >= 0xf0 && lead < 0xf8) return 4;
    if (lead >= 0xe0) return 3;
    if (lead >= 0xc0) return 2;
    return 1;
}

} // namespace

CharsetCodec::CharsetCodec(const std::optional<std::string> &charset)
{
    if (!charset || isUtf8(*charset)) return;
    iconv_t decoder = iconv_open("UTF-8", charset->c_str());
    iconv_t encoder = iconv_open(charset->c_str(), "UTF-8");
    if (decoder == reinterpret_cast<iconv_t>(-1) || encoder == reinterpret_cast<iconv_t>(-1)) {
        if (decoder != reinterpret_cast<iconv_t>(-1)) iconv_close(decoder);
        if (encoder != reinterpret_cast<iconv_t>(-1)) iconv_close(encoder);
        throw ConnectError("The character set " + *charset + " is not supported");
    }
    _decoder = decoder;
    _encoder = encoder;
}

CharsetCodec::~CharsetCodec()
{
    if (_decoder) iconv_close(static_cast<iconv_t>(_decoder));
    if (_encoder) iconv_close(static_cast<iconv_t>(_encoder));
}

std::string CharsetCodec::decode(std::string_view serverBytes)
{
    if (!_decoder) return std::string(serverBytes);
    return convert(_decoder, _decodeCarry, serverBytes, "\xEF\xBF\xBD");
}

std::string CharsetCodec::encode(std::string_view utf8)
{
    if (!_encoder) return std::string(utf8);
    return convert(_encoder, _encodeCarry, utf8, "?");
}

std::string CharsetCodec::convert(void *cd, std::string &carry, std::string_view in, std::string_view replacement)
{
    std::string input = carry + std::string(in);
    carry.clear();
    std::string out;
    out.reserve(input.size() * 2 + 16);
    char *from = input.data();
    size_t left = input.size();
    const bool fromUtf8 = replacement == "?";
    char buffer[4096];
    while (left > 0) {
        char *to = buffer;
        size_t room = sizeof buffer;
        const size_t rc = iconv(static_cast<iconv_t>(cd), &from, &left, &to, &room);
        out.append(buffer, static_cast<size_t>(to - buffer));
        if (rc != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        if (errno == EINVAL) { // a sequence cut at the end: keep it for the next chunk
            carry.assign(from, left);
            break;
        }
        // EILSEQ: replace one unit and go on.
        out.append(replacement);
        const size_t skip = fromUtf8 ? std::min(left, sequenceLength(static_cast<unsigned char>(*from))) : 1;
        from += skip;
        left -= skip;
    }
    return out;
}

} // namespace zelvik::transport
