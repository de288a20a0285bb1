#include "zelvik/sftp/SftpPacket.h"

namespace zelvik::sftp {

PacketWriter::PacketWriter(PacketType type, uint32_t id)
{
    _bytes.reserve(64);
    _bytes.append(4, '\0');
    u8(static_cast<uint8_t>(type));
    u32(id);
}

PacketWriter::PacketWriter(PacketType type)
{
    _bytes.append(4, '\0');
    u8(static_cast<uint8_t>(type));
}

PacketWriter &PacketWriter::u8(uint8_t v)
{
    _bytes.push_back(static_cast<char>(v));
    return *this;
}

PacketWriter &PacketWriter::u32(uint32_t v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    _bytes.append(b, 4);
    return *this;
}

PacketWriter &PacketWriter::u64(uint64_t v)
{
    u32(static_cast<uint32_t>(v >> 32));
    return u32(static_cast<uint32_t>(v));
}

PacketWriter &PacketWriter::string(std::string_view bytes)
{
    u32(static_cast<uint32_t>(bytes.size()));
    _bytes.append(bytes);
    return *this;
}

PacketWriter &PacketWriter::attrs(const Attrs &a)
{
    uint32_t flags = 0;
    if (a.size) flags |= kAttrSize;
    if (a.uid && a.gid) flags |= kAttrUidGid;
    if (a.permissions) flags |= kAttrPermissions;
    if (a.atime && a.mtime) flags |= kAttrAcModTime;
    if (!a.extended.empty()) flags |= kAttrExtended;
    u32(flags);
    if (flags & kAttrSize) u64(*a.size);
    if (flags & kAttrUidGid) u32(*a.uid).u32(*a.gid);
    if (flags & kAttrPermissions) u32(*a.permissions);
    if (flags & kAttrAcModTime) u32(*a.atime).u32(*a.mtime);
    if (flags & kAttrExtended) {
        u32(static_cast<uint32_t>(a.extended.size()));
        for (const auto &[type, data] : a.extended) string(type).string(data);
    }
    return *this;
}

std::string PacketWriter::finish()
{
    const uint32_t n = static_cast<uint32_t>(_bytes.size() - 4);
    _bytes[0] = char(n >> 24);
    _bytes[1] = char(n >> 16);
    _bytes[2] = char(n >> 8);
    _bytes[3] = char(n);
    return std::move(_bytes);
}

std::string_view PacketReader::take(size_t n)
{
    if (_rest.size() < n)
        throw ProtocolError("the server sent a short packet (" + std::to_string(n) + " bytes wanted, " +
                            std::to_string(_rest.size()) + " left)");
    std::string_view out = _rest.substr(0, n);
    _rest.remove_prefix(n);
    return out;
}

uint8_t PacketReader::u8() { return static_cast<uint8_t>(take(1)[0]); }

uint32_t PacketReader::u32()
{
    const auto b = take(4);
    return uint32_t(uint8_t(b[0])) << 24 | uint32_t(uint8_t(b[1])) << 16 | uint32_t(uint8_t(b[2])) << 8 |
        uint32_t(uint8_t(b[3]));
}

uint64_t PacketReader::u64()
{
    const uint64_t high = u32();
    return high << 32 | u32();
}

std::string_view PacketReader::stringView() { return take(u32()); }

std::string PacketReader::string() { return std::string(stringView()); }

Attrs PacketReader::attrs()
{
    Attrs a;
    const uint32_t flags = u32();
    if (flags & kAttrSize) a.size = u64();
    if (flags & kAttrUidGid) {
        a.uid = u32();
        a.gid = u32();
    }
    if (flags & kAttrPermissions) a.permissions = u32();
    if (flags & kAttrAcModTime) {
        a.atime = u32();
        a.mtime = u32();
    }
    if (flags & kAttrExtended) {
        const uint32_t count = u32();
        for (uint32_t i = 0; i < count; ++i) {
            std::string type = string();
            a.extended.emplace_back(std::move(type), string());
        }
    }
    return a;
}

std::optional<uint32_t> framedLength(std::string_view buffer)
{
    if (buffer.size() < 4) return std::nullopt;
    return PacketReader(buffer.substr(0, 4)).u32();
}

} // namespace zelvik::sftp
