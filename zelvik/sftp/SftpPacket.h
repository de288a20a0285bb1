#pragma once

// The byte encoding of SFTP version 3 (draft-ietf-secsh-filexfer-02, the version OpenSSH
// speaks): packets framed by a big-endian uint32 length, one type byte and, for requests and
// replies, a uint32 request id; strings are uint32-counted bytes (names travel as raw bytes,
// never re-encoded); attributes are a flags word followed by the fields it names (section 5).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvik::sftp {

// Packet types (section 3 and 7).
enum class PacketType : uint8_t {
    Init = 1,
    Version = 2,
    Open = 3,
    Close = 4,
    Read = 5,
    Write = 6,
    Lstat = 7,
    Fstat = 8,
    Setstat = 9,
    Fsetstat = 10,
    Opendir = 11,
    Readdir = 12,
    Remove = 13,
    Mkdir = 14,
    Rmdir = 15,
    Realpath = 16,
    Stat = 17,
    Rename = 18,
    Readlink = 19,
    Symlink = 20,
    Status = 101,
    Handle = 102,
    Data = 103,
    Name = 104,
    Attrs = 105,
    Extended = 200,
    ExtendedReply = 201,
};

// Status codes (section 7).
enum class StatusCode : uint32_t {
    Ok = 0,
    Eof = 1,
    NoSuchFile = 2,
    PermissionDenied = 3,
    Failure = 4,
    BadMessage = 5,
    NoConnection = 6,
    ConnectionLost = 7,
    OpUnsupported = 8,
};

// Flags of SSH_FXP_OPEN (section 6.3).
enum OpenFlags : uint32_t {
    kOpenRead = 0x01,
    kOpenWrite = 0x02,
    kOpenAppend = 0x04,
    kOpenCreate = 0x08,
    kOpenTruncate = 0x10,
    kOpenExclusive = 0x20,
};

// Attribute flags (section 5).
enum AttrFlags : uint32_t {
    kAttrSize = 0x01,
    kAttrUidGid = 0x02,
    kAttrPermissions = 0x04,
    kAttrAcModTime = 0x08,
    kAttrExtended = 0x80000000u,
};

// The POSIX file type bits that servers put into the permissions word.
constexpr uint32_t kTypeMask = 0170000;
constexpr uint32_t kTypeDir = 0040000;
constexpr uint32_t kTypeFile = 0100000;
constexpr uint32_t kTypeLink = 0120000;

// File attributes; an absent field is not sent (or was not sent by the server).
struct Attrs {
    std::optional<uint64_t> size;
    std::optional<uint32_t> uid; // uid and gid travel together
    std::optional<uint32_t> gid;
    std::optional<uint32_t> permissions; // with the type bits when the server sends them
    std::optional<uint32_t> atime;       // access and modification times travel together
    std::optional<uint32_t> mtime;
    std::vector<std::pair<std::string, std::string>> extended;

    bool isDir() const { return permissions && (*permissions & kTypeMask) == kTypeDir; }
    bool isLink() const { return permissions && (*permissions & kTypeMask) == kTypeLink; }
    bool isRegular() const { return permissions && (*permissions & kTypeMask) == kTypeFile; }
    bool operator==(const Attrs &) const = default;
};

// One entry of an SSH_FXP_NAME reply.
struct NameEntry {
    std::string name; // raw bytes as the server sent them
    std::string longName;
    Attrs attrs;
};

// A packet the peer sent that does not decode.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Builds one packet: the length is filled in by `finish`.
class PacketWriter {
public:
    // A request: type and request id. For SSH_FXP_INIT use `PacketWriter(PacketType::Init)`
    // followed by the version as a uint32.
    PacketWriter(PacketType type, uint32_t id);
    explicit PacketWriter(PacketType type);

    PacketWriter &u8(uint8_t v);
    PacketWriter &u32(uint32_t v);
    PacketWriter &u64(uint64_t v);
    PacketWriter &string(std::string_view bytes);
    PacketWriter &attrs(const Attrs &a);

    // The whole packet, its length field set; the writer is left empty.
    std::string finish();

private:
    std::string _bytes;
};

// Reads the fields of one packet's body (what follows the length).
class PacketReader {
public:
    explicit PacketReader(std::string_view body) : _rest(body) { }

    uint8_t u8();
    uint32_t u32();
    uint64_t u64();
    std::string string();
    std::string_view stringView();
    Attrs attrs();
    bool atEnd() const { return _rest.empty(); }
    size_t remaining() const { return _rest.size(); }

private:
    std::string_view take(size_t n);
    std::string_view _rest;
};

// The length of the packet at the start of `buffer` once its 4-byte length prefix is there.
std::optional<uint32_t> framedLength(std::string_view buffer);

} // namespace zelvik::sftp
