#include "zelvik/keys/SshBlob.h"

namespace zelvik::keys {

void BlobWriter::u32(uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) _out.push_back(static_cast<char>((value >> shift) & 0xff));
}

void BlobWriter::string(std::string_view bytes)
{
    u32(static_cast<uint32_t>(bytes.size()));
    _out.append(bytes);
}

void BlobWriter::mpint(std::string_view magnitude)
{
    while (!magnitude.empty() && magnitude.front() == 0) magnitude.remove_prefix(1);
    const bool highBit = !magnitude.empty() && (static_cast<uint8_t>(magnitude.front()) & 0x80);
    u32(static_cast<uint32_t>(magnitude.size() + (highBit ? 1 : 0)));
    if (highBit) _out.push_back('\0');
    _out.append(magnitude);
}

std::optional<uint8_t> BlobReader::u8()
{
    if (_failed || _at >= _b.size()) {
        _failed = true;
        return std::nullopt;
    }
    return static_cast<uint8_t>(_b[_at++]);
}

std::optional<uint32_t> BlobReader::u32()
{
    if (_failed || _b.size() - _at < 4) {
        _failed = true;
        return std::nullopt;
    }
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(_b[_at + i]);
    _at += 4;
    return value;
}

std::optional<std::string_view> BlobReader::string()
{
    const std::optional<uint32_t> length = u32();
    if (!length) return std::nullopt;
    if (_b.size() - _at < *length) {
        _failed = true;
        return std::nullopt;
    }
    const std::string_view out = _b.substr(_at, *length);
    _at += *length;
    return out;
}

int bitsOfMpint(std::string_view mpint)
{
    size_t i = 0;
    while (i < mpint.size() && mpint[i] == 0) ++i;
    if (i == mpint.size()) return 0;
    int top = 0;
    for (auto lead = static_cast<uint8_t>(mpint[i]); lead; lead >>= 1) ++top;
    return static_cast<int>((mpint.size() - i - 1) * 8) + top;
}

} // namespace zelvik::keys
