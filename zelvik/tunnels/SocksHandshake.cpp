#include "zelvik/tunnels/SocksHandshake.h"

#include <arpa/inet.h>

#include <algorithm>

namespace zelvik::tunnels {

namespace {

constexpr uint8_t kSocks4 = 4;
constexpr uint8_t kSocks5 = 5;
constexpr uint8_t kConnect = 1;
// SOCKS 4 reply codes.
constexpr uint8_t kSocks4Granted = 0x5a;
constexpr uint8_t kSocks4Rejected = 0x5b;
// SOCKS 5 (RFC 1928 sections 3, 5 and 6).
constexpr uint8_t kNoAuthentication = 0x00;
constexpr uint8_t kNoAcceptableMethod = 0xff;
constexpr uint8_t kAddressIpv4 = 1;
constexpr uint8_t kAddressName = 3;
constexpr uint8_t kAddressIpv6 = 4;
constexpr uint8_t kReplySucceeded = 0x00;
constexpr uint8_t kReplyGeneralFailure = 0x01;
constexpr uint8_t kReplyCommandNotSupported = 0x07;
constexpr uint8_t kReplyAddressNotSupported = 0x08;
// A user id or name longer than this is no request of a real client.
constexpr size_t kMaxField = 255;

uint8_t byteAt(std::string_view in, size_t i) { return static_cast<uint8_t>(in[i]); }
uint16_t portAt(std::string_view in, size_t i) { return static_cast<uint16_t>(byteAt(in, i) << 8 | byteAt(in, i + 1)); }

std::string socks5Reply(uint8_t code)
{
    // Bound address and port are of no use to a CONNECT client through a tunnel: zeros.
    return std::string{char(kSocks5), char(code), 0, char(kAddressIpv4), 0, 0, 0, 0, 0, 0};
}

std::string socks4Reply(uint8_t code) { return std::string{0, char(code), 0, 0, 0, 0, 0, 0}; }

// The position of the NUL that ends a field starting at `from`; npos when not there yet.
size_t fieldEnd(std::string_view in, size_t from) { return from <= in.size() ? in.find('\0', from) : in.npos; }

bool usableName(std::string_view name)
{
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) { return c == '\0'; });
}

} // namespace

SocksHandshake::Status SocksHandshake::refuse(std::string &reply, std::string_view answer)
{
    _phase = Phase::Done;
    reply.append(answer);
    return Status::Refused;
}

SocksHandshake::Status SocksHandshake::read(std::string_view in, std::string &reply)
{
    if (_phase == Phase::Done) return Status::Refused;
    if (in.size() > kMaxRequest) in = in.substr(0, kMaxRequest + 1);
    Status status = Status::NeedMore;
    if (_phase == Phase::First) {
        if (in.empty()) return Status::NeedMore;
        _version = byteAt(in, 0);
        if (_version == kSocks4) status = readSocks4(in, reply);
        else if (_version == kSocks5) status = readSocks5Greeting(in, reply);
        else return refuse(reply, {}); // not SOCKS: nothing it would understand
    }
    if (_phase == Phase::Socks5Request) status = readSocks5Request(in, reply);
    if (status == Status::NeedMore && in.size() > kMaxRequest) {
        return refuse(reply, _version == kSocks4 ? socks4Reply(kSocks4Rejected) : socks5Reply(kReplyGeneralFailure));
    }
    return status;
}

SocksHandshake::Status SocksHandshake::readSocks4(std::string_view in, std::string &reply)
{
    // VN CD DSTPORT(2) DSTIP(4) USERID NUL, and for 4a (DSTIP 0.0.0.x, x not 0) a name and NUL.
    if (in.size() < 9) return Status::NeedMore;
    const size_t userEnd = fieldEnd(in, 8);
    if (userEnd == in.npos) {
        if (in.size() - 8 > kMaxField) return refuse(reply, socks4Reply(kSocks4Rejected));
        return Status::NeedMore;
    }
    if (byteAt(in, 1) != kConnect) return refuse(reply, socks4Reply(kSocks4Rejected));
    const uint16_t port = portAt(in, 2);
    const bool named = byteAt(in, 4) == 0 && byteAt(in, 5) == 0 && byteAt(in, 6) == 0 && byteAt(in, 7) != 0;
    size_t end = userEnd + 1;
    std::string host;
    if (named) {
        const size_t nameEnd = fieldEnd(in, end);
        if (nameEnd == in.npos) {
            if (in.size() - end > kMaxField) return refuse(reply, socks4Reply(kSocks4Rejected));
            return Status::NeedMore;
        }
        host.assign(in.substr(end, nameEnd - end));
        if (!usableName(host) || host.size() > kMaxField) return refuse(reply, socks4Reply(kSocks4Rejected));
        end = nameEnd + 1;
    } else {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, in.data() + 4, text, sizeof text);
        host = text;
    }
    if (port == 0) return refuse(reply, socks4Reply(kSocks4Rejected));
    _target = {std::move(host), port};
    _consumed = end;
    _phase = Phase::Done;
    return Status::Ready;
}

SocksHandshake::Status SocksHandshake::readSocks5Greeting(std::string_view in, std::string &reply)
{
    // VER NMETHODS METHODS...
    if (in.size() < 2) return Status::NeedMore;
    const size_t methods = byteAt(in, 1);
    if (in.size() < 2 + methods) return Status::NeedMore;
    const std::string_view offered = in.substr(2, methods);
    if (offered.find(char(kNoAuthentication)) == offered.npos) {
        return refuse(reply, std::string{char(kSocks5), char(kNoAcceptableMethod)});
    }
    reply.append({char(kSocks5), char(kNoAuthentication)});
    _greeting = 2 + methods;
    _phase = Phase::Socks5Request;
    return Status::NeedMore;
}

SocksHandshake::Status SocksHandshake::readSocks5Request(std::string_view all, std::string &reply)
{
    // VER CMD RSV ATYP DST.ADDR DST.PORT(2)
    const std::string_view in = all.substr(_greeting);
    if (in.size() < 5) return Status::NeedMore;
    if (byteAt(in, 0) != kSocks5) return refuse(reply, socks5Reply(kReplyGeneralFailure));
    size_t length = 0;
    std::string host;
    switch (byteAt(in, 3)) {
    case kAddressIpv4: {
        length = 4 + 4 + 2;
        if (in.size() < length) return Status::NeedMore;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, in.data() + 4, text, sizeof text);
        host = text;
        break;
    }
    case kAddressIpv6: {
        length = 4 + 16 + 2;
        if (in.size() < length) return Status::NeedMore;
        char text[INET6_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET6, in.data() + 4, text, sizeof text);
        host = text;
        break;
    }
    case kAddressName: {
        const size_t nameLength = byteAt(in, 4);
        length = 5 + nameLength + 2;
        if (in.size() < length) return Status::NeedMore;
        host.assign(in.substr(5, nameLength));
        if (!usableName(host)) return refuse(reply, socks5Reply(kReplyGeneralFailure));
        break;
    }
    default:
        return refuse(reply, socks5Reply(kReplyAddressNotSupported));
    }
    if (byteAt(in, 1) != kConnect) return refuse(reply, socks5Reply(kReplyCommandNotSupported));
    const uint16_t port = portAt(in, length - 2);
    if (port == 0) return refuse(reply, socks5Reply(kReplyGeneralFailure));
    _target = {std::move(host), port};
    _consumed = _greeting + length;
    _phase = Phase::Done;
    return Status::Ready;
}

std::string SocksHandshake::succeeded() const
{
    return _version == kSocks4 ? socks4Reply(kSocks4Granted) : socks5Reply(kReplySucceeded);
}

std::string SocksHandshake::refused() const
{
    return _version == kSocks4 ? socks4Reply(kSocks4Rejected) : socks5Reply(kReplyGeneralFailure);
}

} // namespace zelvik::tunnels
