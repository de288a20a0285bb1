#include "zelvik/sftp/SftpClient.h"

#include "zelvik/protect/ServerAuditText.h"

#include <libssh/libssh.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace zelvik::sftp {

namespace {

constexpr uint32_t kProtocolVersion = 3;
// A reply larger than this is no SFTP reply (OpenSSH caps its packets at 256 KiB).
constexpr uint32_t kLargestPacket = 16u << 20;
constexpr uint32_t kPreferredChunk = 128u << 10;
constexpr uint32_t kLargestChunk = 256u << 10;
// Room a WRITE request needs besides its data: header, id, handle, offset, data count.
constexpr uint64_t kWriteOverhead = 1024;
constexpr size_t kReadSize = 256u << 10;

std::string prefixed(const std::string &path, const std::string &text)
{
    return path.empty() ? text : path + ": " + text;
}

struct OwnedReply {
    PacketType type{};
    std::string body;
    Reply view() const { return {type, body}; }
};

class ChannelPipe final : public SftpPipe {
public:
    explicit ChannelPipe(ssh_session session) : _session(session)
    {
        _channel = ssh_channel_new(_session);
        if (_channel == nullptr) throw SftpError("could not make a channel for the file session");
        if (ssh_channel_open_session(_channel) != SSH_OK) {
            const std::string why = ssh_get_error(_session);
            release();
            throw SftpError("the server did not open a channel for files" + (why.empty() ? "" : ": " + why));
        }
        if (ssh_channel_request_subsystem(_channel, "sftp") != SSH_OK) {
            const std::string why = ssh_get_error(_session);
            release();
            throw SftpError("the server offers no file transfer (SFTP)" + (why.empty() ? "" : ": " + why));
        }
    }
    ~ChannelPipe() override { release(); }

    void write(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            const auto n = static_cast<uint32_t>(std::min<size_t>(bytes.size(), 1u << 20));
            const int written = ssh_channel_write(_channel, bytes.data(), n);
            if (written == SSH_ERROR || written < 0) throw lost();
            bytes.remove_prefix(static_cast<size_t>(written));
        }
    }

    size_t read(char *into, size_t max, std::chrono::milliseconds timeout) override
    {
        const int millis = static_cast<int>(std::clamp<int64_t>(timeout.count(), 0, INT_MAX));
        const int n = ssh_channel_read_timeout(_channel, into, static_cast<uint32_t>(std::min<size_t>(max, 1u << 30)),
                                               0, millis);
        if (n == SSH_ERROR || n < 0) throw lost();
        if (n == 0) {
            if (ssh_channel_is_eof(_channel) || ssh_channel_is_closed(_channel))
                throw SftpError("the server ended the file session");
            // What the subsystem writes to standard error is of no use, but it must not fill the
            // channel's window.
            char discard[4096];
            while (ssh_channel_poll(_channel, 1) > 0) {
                if (ssh_channel_read_nonblocking(_channel, discard, sizeof discard, 1) <= 0) break;
            }
        }
        return static_cast<size_t>(n);
    }

    size_t writeRoom() const override { return ssh_channel_window_size(_channel); }

private:
    SftpError lost() const
    {
        if (!ssh_is_connected(_session)) return SftpError("the connection was lost");
        const std::string why = ssh_get_error(_session);
        return SftpError("the file session broke" + (why.empty() ? "" : ": " + why));
    }

    void release()
    {
        if (_channel == nullptr) return;
        // The connection may be ending: nothing waits for the server's answer.
        const int wasBlocking = ssh_is_blocking(_session);
        ssh_set_blocking(_session, 0);
        if (ssh_channel_is_open(_channel) && ssh_is_connected(_session)) ssh_channel_close(_channel);
        ssh_channel_free(_channel);
        ssh_set_blocking(_session, wasBlocking);
        _channel = nullptr;
    }

    ssh_session _session;
    ssh_channel _channel = nullptr;
};

} // namespace

std::string describeStatus(StatusCode code, const std::string &path, const std::string &serverText)
{
    // The server's own words are shown: nothing in them may restyle or reorder the message.
    const std::string serverMessage = protect::displayText(serverText);
    switch (code) {
    case StatusCode::Ok:
        return prefixed(path, "done");
    case StatusCode::Eof:
        return prefixed(path, "unexpected end of file");
    case StatusCode::NoSuchFile:
        return prefixed(path, "no such file or folder");
    case StatusCode::PermissionDenied:
        return prefixed(path, "permission denied");
    case StatusCode::Failure:
        // OpenSSH says only "Failure"; other servers may say more.
        if (!serverMessage.empty() && serverMessage != "Failure")
            return prefixed(path, "the server refused: " + serverMessage);
        return prefixed(path, "the server refused");
    case StatusCode::BadMessage:
        return prefixed(path, "the server did not understand the request");
    case StatusCode::NoConnection:
    case StatusCode::ConnectionLost:
        return prefixed(path, "the connection was lost");
    case StatusCode::OpUnsupported:
        return prefixed(path, "the server does not support this");
    }
    return prefixed(path,
                    "the server answered with error " + std::to_string(static_cast<uint32_t>(code)) +
                        (serverMessage.empty() ? "" : ": " + serverMessage));
}

std::unique_ptr<SftpPipe> openSubsystemPipe(ssh_session_struct *session)
{
    return std::make_unique<ChannelPipe>(session);
}

Attrs listedAttrs(const NameEntry &entry)
{
    Attrs attrs = entry.attrs;
    if (attrs.permissions || entry.longName.empty()) return attrs;
    if (entry.longName[0] == 'd') attrs.permissions = kTypeDir;
    else if (entry.longName[0] == 'l') attrs.permissions = kTypeLink;
    else if (entry.longName[0] == '-') attrs.permissions = kTypeFile;
    return attrs;
}

uint32_t chunkWithin(uint32_t wanted, uint64_t limit)
{
    uint64_t chunk = wanted == 0 ? kPreferredChunk : std::min<uint64_t>(wanted, kLargestChunk);
    if (limit > 0) chunk = std::min(chunk, limit);
    return static_cast<uint32_t>(std::max<uint64_t>(chunk, 512));
}

// -- SftpClient ---------------------------------------------------------------------------------

SftpClient::SftpClient(std::unique_ptr<SftpPipe> pipe, std::chrono::milliseconds replyTimeout)
    : _pipe(std::move(pipe)), _replyTimeout(replyTimeout)
{
    try {
        _pipe->write(PacketWriter(PacketType::Init).u32(kProtocolVersion).finish());
    } catch (const SftpError &) {
        _broken = true;
        throw;
    }
    if (!pump(Clock::now() + _replyTimeout, [this] { return _versionBody.has_value(); }))
        breakWith("the server did not start the file session");
    PacketReader reader(*_versionBody);
    try {
        _version = reader.u32();
        while (!reader.atEnd()) {
            std::string name = reader.string();
            _extensions.emplace_back(std::move(name), reader.string());
        }
    } catch (const ProtocolError &e) {
        breakWith(std::string("the server's file session did not start: ") + e.what());
    }
    if (_version < kProtocolVersion)
        breakWith("the server speaks SFTP version " + std::to_string(_version) + ", which is too old");
    if (hasExtension("limits@openssh.com")) readLimits();
}

SftpClient::~SftpClient() = default;

bool SftpClient::hasExtension(std::string_view name) const
{
    return std::any_of(_extensions.begin(), _extensions.end(), [&](const auto &e) { return e.first == name; });
}

void SftpClient::breakWith(const std::string &why)
{
    _broken = true;
    throw SftpError(why);
}

void SftpClient::readLimits()
{
    const uint32_t id = nextId();
    OwnedReply reply;
    bool got = false;
    send(id, PacketWriter(PacketType::Extended, id).string("limits@openssh.com").finish(), [&](const Reply &r) {
        reply = {r.type, std::string(r.body)};
        got = true;
    });
    try {
        if (!pump(Clock::now() + _replyTimeout, [&] { return got; }))
            breakWith("the server did not tell its file session's limits");
    } catch (...) {
        forget(id);
        throw;
    }
    if (reply.type != PacketType::ExtendedReply) return; // keep the safe sizes
    try {
        PacketReader r(reply.body);
        Limits told;
        told.maxPacket = r.u64();
        told.maxRead = r.u64();
        told.maxWrite = r.u64();
        told.maxHandles = r.u64();
        // Zero means "no limit told" for each.
        if (told.maxPacket) _limits.maxPacket = told.maxPacket;
        if (told.maxRead) _limits.maxRead = told.maxRead;
        if (told.maxWrite) _limits.maxWrite = told.maxWrite;
        _limits.maxHandles = told.maxHandles;
        if (_limits.maxPacket > kWriteOverhead)
            _limits.maxWrite = std::min(_limits.maxWrite, _limits.maxPacket - kWriteOverhead);
    } catch (const ProtocolError &) {
        // A malformed answer leaves the safe sizes.
    }
}

void SftpClient::send(uint32_t id, std::string packet, Handler handler)
{
    if (_broken) throw SftpError("the file session broke; open the folder again");
    _handlers.emplace(id, std::move(handler));
    try {
        _pipe->write(packet);
    } catch (const SftpError &) {
        _handlers.erase(id);
        _broken = true;
        throw;
    }
}

void SftpClient::forget(uint32_t id) { _handlers.erase(id); }

void SftpClient::dispatch()
{
    while (true) {
        const std::string_view buffered(_in.get() + _inStart, _inEnd - _inStart);
        const auto length = framedLength(buffered);
        if (!length) break;
        if (*length < 1 || *length > kLargestPacket)
            breakWith("the server sent a broken file session packet (length " + std::to_string(*length) + ")");
        if (buffered.size() - 4 < *length) break;
        const std::string_view body = buffered.substr(4, *length);
        const auto type = static_cast<PacketType>(static_cast<uint8_t>(body[0]));
        if (type == PacketType::Version) {
            _versionBody = std::string(body.substr(1));
        } else {
            if (body.size() < 5) breakWith("the server sent a file session packet without a request id");
            const uint32_t id = PacketReader(body.substr(1, 4)).u32();
            if (auto found = _handlers.find(id); found != _handlers.end()) {
                Handler handler = std::move(found->second);
                _handlers.erase(found);
                handler(Reply{type, body.substr(5)});
            }
        }
        _inStart += 4 + *length;
    }
    if (_inStart == _inEnd) _inStart = _inEnd = 0;
}

void SftpClient::makeReadRoom()
{
    if (_inCapacity - _inEnd >= kReadSize) return;
    const size_t held = _inEnd - _inStart;
    // A small rest moves to the front; a large one (a long reply under way) gets a larger
    // buffer, so that the rest of a reply is not moved again and again.
    if (held <= _inCapacity / 8 && _inCapacity - held >= kReadSize) {
        std::memmove(_in.get(), _in.get() + _inStart, held);
    } else {
        const size_t capacity = std::max(_inCapacity * 2, std::max(kReadSize * 4, held + kReadSize));
        auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
        if (held > 0) std::memcpy(bigger.get(), _in.get() + _inStart, held);
        _in = std::move(bigger);
        _inCapacity = capacity;
    }
    _inStart = 0;
    _inEnd = held;
}

bool SftpClient::pump(Clock::time_point deadline, const std::function<bool()> &until)
{
    if (_broken) throw SftpError("the file session broke; open the folder again");
    bool looked = false;
    while (true) {
        dispatch();
        if (until()) return true;
        const auto now = Clock::now();
        // At least one look at what already came, even when the time is up.
        if (now >= deadline && looked) return false;
        const auto left = now >= deadline ? Clock::duration::zero() : deadline - now;
        const auto wait = std::min<std::chrono::milliseconds>(std::chrono::ceil<std::chrono::milliseconds>(left),
                                                              std::chrono::milliseconds(1000));
        makeReadRoom();
        size_t n = 0;
        try {
            n = _pipe->read(_in.get() + _inEnd, _inCapacity - _inEnd, wait);
        } catch (const SftpError &) {
            _broken = true;
            throw;
        }
        looked = true;
        _inEnd += n;
    }
}

void SftpClient::wait(const std::function<bool()> &until)
{
    if (!pump(Clock::now() + _replyTimeout, until))
        breakWith("the server did not answer within " +
                  std::to_string(std::chrono::duration_cast<std::chrono::seconds>(_replyTimeout).count()) + " s");
}

Reply SftpClient::call(std::string packet, uint32_t id)
{
    // The reply lives in the client until the next call: blocking calls never overlap (handlers
    // do not pump).
    bool got = false;
    send(id, std::move(packet), [&](const Reply &r) {
        _last.type = r.type;
        _last.body.assign(r.body);
        got = true;
    });
    try {
        if (!pump(Clock::now() + _replyTimeout, [&] { return got; })) {
            forget(id);
            breakWith("the server did not answer within " +
                      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(_replyTimeout).count()) + " s");
        }
    } catch (...) {
        forget(id);
        throw;
    }
    return {_last.type, _last.body};
}

SftpError SftpClient::statusError(const Reply &reply, const std::string &path)
{
    if (reply.type != PacketType::Status)
        return SftpError(prefixed(
            path, "the server sent an unexpected answer (type " + std::to_string(static_cast<int>(reply.type)) + ")"));
    try {
        PacketReader r(reply.body);
        const auto code = static_cast<StatusCode>(r.u32());
        // Version 3 servers may leave out the message and its language tag.
        std::string message = r.atEnd() ? std::string() : r.string();
        return SftpError(describeStatus(code, path, message), code);
    } catch (const ProtocolError &e) {
        return SftpError(prefixed(path, e.what()));
    }
}

void SftpClient::expectOk(const Reply &reply, const std::string &path)
{
    if (reply.type == PacketType::Status && reply.body.size() >= 4 && PacketReader(reply.body).u32() == 0) return;
    throw statusError(reply, path);
}

std::string SftpClient::handleOf(const Reply &reply, const std::string &path)
{
    if (reply.type != PacketType::Handle) throw statusError(reply, path);
    try {
        return PacketReader(reply.body).string();
    } catch (const ProtocolError &e) {
        throw SftpError(prefixed(path, e.what()));
    }
}

Attrs SftpClient::attrsOf(const Reply &reply, const std::string &path)
{
    if (reply.type != PacketType::Attrs) throw statusError(reply, path);
    try {
        return PacketReader(reply.body).attrs();
    } catch (const ProtocolError &e) {
        throw SftpError(prefixed(path, e.what()));
    }
}

std::string SftpClient::singleName(const Reply &reply, const std::string &path)
{
    if (reply.type != PacketType::Name) throw statusError(reply, path);
    try {
        PacketReader r(reply.body);
        if (r.u32() < 1) throw ProtocolError("the server answered with no name");
        return r.string();
    } catch (const ProtocolError &e) {
        throw SftpError(prefixed(path, e.what()));
    }
}

std::string SftpClient::open(const std::string &path, uint32_t flags, const Attrs &attrs)
{
    const uint32_t id = nextId();
    return handleOf(call(PacketWriter(PacketType::Open, id).string(path).u32(flags).attrs(attrs).finish(), id), path);
}

void SftpClient::close(const std::string &handle, const std::string &path)
{
    const uint32_t id = nextId();
    expectOk(call(PacketWriter(PacketType::Close, id).string(handle).finish(), id), path);
}

std::optional<std::string> SftpClient::read(const std::string &handle, uint64_t offset, uint32_t length,
                                            const std::string &path)
{
    const uint32_t id = nextId();
    const Reply reply = call(PacketWriter(PacketType::Read, id).string(handle).u64(offset).u32(length).finish(), id);
    if (reply.type == PacketType::Data) {
        try {
            return PacketReader(reply.body).string();
        } catch (const ProtocolError &e) {
            throw SftpError(prefixed(path, e.what()));
        }
    }
    const SftpError error = statusError(reply, path);
    if (error.status() == StatusCode::Eof) return std::nullopt;
    throw error;
}

void SftpClient::write(const std::string &handle, uint64_t offset, std::string_view data, const std::string &path)
{
    const uint32_t id = nextId();
    expectOk(call(PacketWriter(PacketType::Write, id).string(handle).u64(offset).string(data).finish(), id), path);
}

Attrs SftpClient::lstat(const std::string &path)
{
    const uint32_t id = nextId();
    return attrsOf(call(PacketWriter(PacketType::Lstat, id).string(path).finish(), id), path);
}

Attrs SftpClient::stat(const std::string &path)
{
    const uint32_t id = nextId();
    return attrsOf(call(PacketWriter(PacketType::Stat, id).string(path).finish(), id), path);
}

Attrs SftpClient::fstat(const std::string &handle, const std::string &path)
{
    const uint32_t id = nextId();
    return attrsOf(call(PacketWriter(PacketType::Fstat, id).string(handle).finish(), id), path);
}

void SftpClient::setstat(const std::string &path, const Attrs &attrs)
{
    const uint32_t id = nextId();
    expectOk(call(PacketWriter(PacketType::Setstat, id).string(path).attrs(attrs).finish(), id), path);
}

void SftpClient::fsetstat(const std::string &handle, const Attrs &attrs, const std::string &path)
{
    const uint32_t id = nextId();
    expectOk(call(PacketWriter(PacketType::Fsetstat, id).string(handle).attrs(attrs).finish(), id), path);
}

std::string SftpClient::opendir(const std::string &path)
{
    const uint32_t id = nextId();
    return handleOf(call(PacketWriter(PacketType::Opendir, id).string(path).finish(), id), path);
}

std::optional<std::vector<NameEntry>> SftpClient::readdir(const std::string &handle, const std::string &path)
{
    const uint32_t id = nextId();
    const Reply reply = call(PacketWriter(PacketType::Readdir, id).string(handle).finish(), id);
    if (reply.type != PacketType::Name) {
        const SftpError error = statusError(reply, path);
        if (error.status() == StatusCode::Eof) return std::nullopt;
        throw error;
    }
    try {
        PacketReader r(reply.body);
        const uint32_t count = r.u32();
        std::vector<NameEntry> entries;
        entries.reserve(std::min<uint32_t>(count, 4096));
        for (uint32_t i = 0; i < count; ++i) {
            NameEntry entry;
            entry.name = r.string();
            entry.longName = r.string();
            entry.attrs = r.attrs();
            entries.push_back(std::move(entry));
        }
        return entries;
    } catch (const ProtocolError &e) {
        throw SftpError(prefixed(path, e.what()));
    }
}

std::vector<NameEntry> SftpClient::listFolder(const std::string &path)
{
    const std::string handle = opendir(path);
    std::vector<NameEntry> all;
    try {
        while (auto batch = readdir(handle, path)) {
            for (auto &entry : *batch) all.push_back(std::move(entry));
        }
    } catch (...) {
        if (usable()) {
            try {
                close(handle, path);
            } catch (const SftpError &) { }
        }
        throw;
    }
    close(handle, path);
    return all;
}

void SftpClient::remove(const std::string &path)
{
    const uint32_t id = nextId();
    expectOk(call(PacketWriter(PacketType::Remove, id).string(path).finish(), id), path);
}

void SftpClient::mkdir(const std::string &path, const Attrs &attrs)
{
    const uint32_t id = nextId();
    expectOk(call(PacketWriter(PacketType::Mkdir, id).string(path).attrs(attrs).finish(), id), path);
}

void SftpClient::rmdir(const std::string &path)
{
    const uint32_t id = nextId();
    expectOk(call(PacketWriter(PacketType::Rmdir, id).string(path).finish(), id), path);
}

std::string SftpClient::realpath(const std::string &path)
{
    const uint32_t id = nextId();
    return singleName(call(PacketWriter(PacketType::Realpath, id).string(path).finish(), id), path);
}

void SftpClient::rename(const std::string &from, const std::string &to)
{
    const uint32_t id = nextId();
    expectOk(call(PacketWriter(PacketType::Rename, id).string(from).string(to).finish(), id), from);
}

std::string SftpClient::readlink(const std::string &path)
{
    const uint32_t id = nextId();
    return singleName(call(PacketWriter(PacketType::Readlink, id).string(path).finish(), id), path);
}

// -- RemoteFileReader ---------------------------------------------------------------------------

RemoteFileReader::RemoteFileReader(SftpClient &client, std::string handle, Sink sink, Options options)
    : _client(client), _alive(client.weak_from_this()), _shared(!_alive.expired()), _handle(std::move(handle)),
      _sink(std::move(sink)), _options(std::move(options)), _next(_options.start), _in(std::make_shared<Inflight>())
{
    _in->path = _options.path;
    _in->delivered = _options.start;
    _options.chunk = chunkWithin(_options.chunk, _client.limits().maxRead);
    _options.window = std::max<uint32_t>(_options.window, 1);
    // A capped read ends where an end of file there would.
    _in->eof = _options.end;
}

RemoteFileReader::~RemoteFileReader()
{
    if (_letGo || (_shared && _alive.expired())) return;
    for (const auto &[id, span] : _in->pending) _client.forget(id);
}

void RemoteFileReader::request(Span span)
{
    const uint32_t id = _client.nextId();
    _in->pending.emplace(id, span);
    try {
        _client.send(id, PacketWriter(PacketType::Read, id).string(_handle).u64(span.offset).u32(span.length).finish(),
                     [in = _in, id, span](const Reply &reply) { in->onReply(id, span, reply); });
    } catch (...) {
        _in->pending.erase(id);
        throw;
    }
}

void RemoteFileReader::Inflight::onReply(uint32_t id, Span span, const Reply &reply)
{
    pending.erase(id);
    if (error) return;
    if (reply.type == PacketType::Data) {
        try {
            const std::string_view data = PacketReader(reply.body).stringView();
            if (data.size() > span.length) {
                error = SftpError(prefixed(path, "the server sent more than was asked for"));
                return;
            }
            if (data.empty()) {
                // An empty answer is taken as the end, so that the read cannot go round forever.
                eof = std::min(eof.value_or(UINT64_MAX), span.offset);
                return;
            }
            if (sink && span.offset == delivered && !sinkError) deliver(data);
            else arrived.emplace(span.offset, std::string(data));
            if (data.size() < span.length) {
                retry.push_back({span.offset + data.size(), static_cast<uint32_t>(span.length - data.size())});
            }
        } catch (const ProtocolError &e) {
            error = SftpError(prefixed(path, e.what()));
        }
        return;
    }
    SftpError refusal = SftpClient::statusError(reply, path);
    if (refusal.status() == StatusCode::Eof) {
        eof = std::min(eof.value_or(UINT64_MAX), span.offset);
        return;
    }
    error = std::move(refusal);
}

void RemoteFileReader::Inflight::deliver(std::string_view data)
{
    if (eof) data = data.substr(0, *eof > delivered ? *eof - delivered : 0);
    if (data.empty()) return;
    // A handler must not throw: what the sink throws goes through the job's step.
    try {
        (*sink)(data);
        delivered += data.size();
    } catch (...) {
        sinkError = std::current_exception();
    }
}

bool RemoteFileReader::doneReading() const { return _in->eof && _in->delivered >= *_in->eof; }

bool RemoteFileReader::step(const Budget &budget)
{
    if (_finished) return true;
    if (_shared && _alive.expired()) throw SftpError(prefixed(_options.path, "the file session ended"));
    uint64_t &delivered = _in->delivered;
    const uint64_t deliveredAtStart = delivered;
    const uint64_t ahead = uint64_t(_options.chunk) * _options.window * 2;
    bool first = true;
    while (true) {
        if (_in->sinkError) std::rethrow_exception(_in->sinkError);
        if (_in->error) throw *_in->error;
        // Hand over what is contiguous, never past the end.
        while (!_in->arrived.empty()) {
            auto earliest = _in->arrived.begin();
            if (earliest->first > delivered) break;
            std::string_view data = earliest->second;
            const uint64_t skip = delivered - earliest->first;
            data.remove_prefix(std::min<uint64_t>(skip, data.size()));
            if (_in->eof) data = data.substr(0, *_in->eof > delivered ? *_in->eof - delivered : 0);
            if (!data.empty()) {
                _sink(data);
                delivered += data.size();
            }
            _in->arrived.erase(earliest);
        }
        if (doneReading()) {
            for (const auto &[id, span] : _in->pending) _client.forget(id);
            _in->pending.clear();
            _in->arrived.clear();
            _finished = true;
            return true;
        }
        while (_in->pending.size() < _options.window) {
            if (!_in->retry.empty()) {
                const Span span = _in->retry.front();
                _in->retry.pop_front();
                if (!_in->eof || span.offset < *_in->eof) request(span);
                continue;
            }
            if (_in->eof && _next >= *_in->eof) break;
            if (_next - delivered >= ahead) break;
            if (_options.sizeHint && _next >= *_options.sizeHint && !_in->pending.empty()) break;
            request({_next, _options.chunk});
            _next += _options.chunk;
        }
        if (_in->pending.empty()) {
            // Nothing is asked and the end is not reached: only a server that answered out of
            // turn gets here.
            _in->error = SftpError(prefixed(_options.path, "the read of the file stalled"));
            continue;
        }
        if (!first && (delivered - deliveredAtStart >= budget.bytes || Clock::now() >= budget.deadline)) return false;
        first = false;
        const size_t before = _in->pending.size();
        _in->sink = &_sink;
        try {
            _client.pump(budget.deadline, [&] { return _in->pending.size() < before || _in->error || _in->sinkError; });
        } catch (...) {
            _in->sink = nullptr;
            throw;
        }
        _in->sink = nullptr;
    }
}

// -- RemoteFileWriter ---------------------------------------------------------------------------

RemoteFileWriter::RemoteFileWriter(SftpClient &client, std::string handle, Source source, Options options)
    : _client(client), _alive(client.weak_from_this()), _shared(!_alive.expired()), _handle(std::move(handle)),
      _source(std::move(source)), _options(std::move(options)), _next(_options.start), _in(std::make_shared<Inflight>())
{
    _in->path = _options.path;
    _options.chunk = chunkWithin(_options.chunk, _client.limits().maxWrite);
    _options.window = std::max<uint32_t>(_options.window, 1);
}

RemoteFileWriter::~RemoteFileWriter()
{
    if (_letGo || (_shared && _alive.expired())) return;
    for (const auto &[id, length] : _in->pending) _client.forget(id);
}

bool RemoteFileWriter::step(const Budget &budget)
{
    if (_finished) return true;
    if (_shared && _alive.expired()) throw SftpError(prefixed(_options.path, "the file session ended"));
    const uint64_t sentAtStart = _next;
    bool first = true;
    while (true) {
        if (_in->error) throw *_in->error;
        while (!_sourceDone && _in->pending.size() < _options.window && _next - sentAtStart < budget.bytes) {
            // Beyond the channel's window a write would wait inside libssh; replies open it.
            if (!_in->pending.empty() && _client.writeRoom() < _options.chunk + kWriteOverhead) break;
            _buffer.resize(_options.chunk);
            const size_t n = _source(_buffer.data(), _buffer.size());
            if (n == 0) {
                _sourceDone = true;
                break;
            }
            send(static_cast<uint32_t>(std::min<size_t>(n, _options.chunk)));
        }
        if (_sourceDone && _in->pending.empty()) {
            _finished = true;
            return true;
        }
        if (!first && (_next - sentAtStart >= budget.bytes || Clock::now() >= budget.deadline)) return false;
        first = false;
        const size_t before = _in->pending.size();
        _client.pump(budget.deadline, [&] { return _in->pending.size() < before || _in->error; });
    }
}

void RemoteFileWriter::send(uint32_t length)
{
    const uint32_t id = _client.nextId();
    _in->pending.emplace(id, length);
    try {
        _client.send(id,
                     PacketWriter(PacketType::Write, id)
                         .string(_handle)
                         .u64(_next)
                         .string(std::string_view(_buffer.data(), length))
                         .finish(),
                     [in = _in, id](const Reply &reply) { in->onReply(id, reply); });
    } catch (...) {
        _in->pending.erase(id);
        throw;
    }
    _next += length;
}

void RemoteFileWriter::Inflight::onReply(uint32_t id, const Reply &reply)
{
    const auto found = pending.find(id);
    if (found == pending.end()) return;
    const uint32_t written = found->second;
    pending.erase(found);
    if (error) return;
    if (reply.type == PacketType::Status && reply.body.size() >= 4 && PacketReader(reply.body).u32() == 0) {
        confirmed += written;
        return;
    }
    error = SftpClient::statusError(reply, path);
}

} // namespace zelvik::sftp
