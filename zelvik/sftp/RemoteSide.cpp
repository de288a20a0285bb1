// A server as one side of a transfer: every call runs as a task on the connection's own thread
// (a side connection's, or a terminal session's between its reads) over the connection's SFTP
// client. Contents move in pipelined jobs that keep many requests in flight between slices.

#include "zelvik/sftp/TransferSide.h"

#include "zelvik/session/CoreSession.h"
#include "zelvik/session/SessionRegistry.h"
#include "zelvik/sftp/SftpChannel.h"
#include "zelvik/sftp/SftpClient.h"
#include "zelvik/sftp/SideConnections.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_set>

namespace zelvik::sftp {

namespace {

// Requests of one file kept in flight each way. With 256 KiB requests this covers a long, fast
// path; the SSH channel's window bounds what is really on the wire.
constexpr uint32_t kWindow = 64;
constexpr uint32_t kChunk = 256u << 10;

Node nodeOf(const Attrs &a, const std::string &longName = {})
{
    Node n;
    if (a.isDir()) n.kind = NodeKind::Folder;
    else if (a.isLink()) n.kind = NodeKind::Link;
    else if (a.isRegular()) n.kind = NodeKind::File;
    else if (a.permissions) n.kind = NodeKind::Other;
    else if (!longName.empty() && longName[0] == 'd') n.kind = NodeKind::Folder;
    else if (!longName.empty() && longName[0] == 'l') n.kind = NodeKind::Link;
    else if (!longName.empty() && longName[0] == '-') n.kind = NodeKind::File;
    else n.kind = NodeKind::Other;
    n.size = a.size.value_or(0);
    n.mode = a.permissions.value_or(0) & 07777;
    if (a.mtime) n.modified = static_cast<int64_t>(*a.mtime);
    return n;
}

class RemoteSide;

// The reason of a refusal without the path in front (the transfer names the file itself).
std::string reasonOf(const SftpError &e, const std::string &path)
{
    const std::string text = e.what();
    if (!path.empty() && text.size() > path.size() + 2 && text.compare(0, path.size(), path) == 0 &&
        text.compare(path.size(), 2, ": ") == 0)
        return text.substr(path.size() + 2);
    return text;
}

class RemoteSide final : public FileSide {
public:
    explicit RemoteSide(uint64_t id) : _id(id)
    {
        if (!SideConnections::shared().has(id) && !session::SessionRegistry::shared().find(id))
            throw std::runtime_error("there is no connection " + std::to_string(id));
    }

    std::optional<uint64_t> connection() const override { return _id; }
    bool readsByPulling() const override { return false; }

    // The client of the connection; only inside run() or post().
    SftpClient &client()
    {
        if (_client == nullptr) throw LostConnection();
        return *_client;
    }

    // A refusal of the server, or the end of the session (which ends the transfer).
    [[noreturn]] void rethrow(const SftpError &e, const std::string &path)
    {
        if (_client == nullptr || !_client->usable()) throw LostConnection();
        throw std::runtime_error(reasonOf(e, path));
    }

    void post(std::function<void()> work, std::function<void(std::exception_ptr)> done) override
    {
        transport::ConnectionTask task = [this, work = std::move(work), done](transport::ConnectionScope *scope) {
            if (scope == nullptr) {
                done(std::make_exception_ptr(LostConnection()));
                return;
            }
            std::exception_ptr error;
            try {
                _client = &SftpChannel::of(*scope).client();
                work();
            } catch (const SftpError &) {
                // Only a broken session gets here: the calls below translate refusals.
                error = std::make_exception_ptr(LostConnection());
            } catch (...) {
                error = std::current_exception();
            }
            _client = nullptr;
            done(error);
        };
        bool taken = false;
        if (SideConnections::shared().has(_id)) {
            taken = SideConnections::shared().runOnConnection(_id, task);
        } else if (auto session = session::SessionRegistry::shared().find(_id)) {
            taken = session->runOnConnection(task);
        }
        if (!taken) done(std::make_exception_ptr(LostConnection()));
    }

    void run(const std::function<void()> &work) override
    {
        std::mutex mutex;
        std::condition_variable settled;
        bool finished = false;
        std::exception_ptr error;
        post(work, [&](std::exception_ptr e) {
            std::lock_guard lock(mutex);
            error = e;
            finished = true;
            settled.notify_all();
        });
        std::unique_lock lock(mutex);
        settled.wait(lock, [&] { return finished; });
        if (error) std::rethrow_exception(error);
    }

    Node lstat(const std::string &path) override { return statOf(path, false); }
    Node stat(const std::string &path) override { return statOf(path, true); }

    std::vector<ListedNode> list(const std::string &path) override
    {
        std::vector<ListedNode> out;
        try {
            for (auto &entry : client().listFolder(path)) {
                if (entry.name == "." || entry.name == "..") continue;
                out.push_back({std::move(entry.name), nodeOf(entry.attrs, entry.longName)});
            }
        } catch (const SftpError &e) {
            rethrow(e, path);
        }
        return out;
    }

    void makeFolder(const std::string &path, uint32_t mode) override
    {
        Attrs attrs;
        attrs.permissions = mode & 07777;
        guarded(path, [&] { client().mkdir(path, attrs); });
    }

    bool rename(const std::string &from, const std::string &to, bool replace) override
    {
        if (!replace) {
            try {
                client().rename(from, to);
                return true;
            } catch (const SftpError &e) {
                // A plain failure of a rename to a free name: most likely another file system.
                if (e.status() == StatusCode::Failure && client().usable() &&
                    statOf(to, false).kind == NodeKind::Missing)
                    return false;
                rethrow(e, to);
            }
        }
        SftpClient &c = client();
        if (!c.hasExtension("posix-rename@openssh.com")) {
            // Version 3 renames never replace: what is in the way (a link itself) goes first.
            if (statOf(to, false).kind != NodeKind::Missing) removeFile(to);
            guarded(to, [&] { c.rename(from, to); });
            return true;
        }
        const uint32_t id = c.nextId();
        bool answered = false;
        std::optional<SftpError> refused;
        guarded(to, [&] {
            c.send(id,
                   PacketWriter(PacketType::Extended, id)
                       .string("posix-rename@openssh.com")
                       .string(from)
                       .string(to)
                       .finish(),
                   [&](const Reply &reply) {
                       answered = true;
                       try {
                           SftpClient::expectOk(reply, to);
                       } catch (const SftpError &e) {
                           refused = e;
                       }
                   });
            c.wait([&] { return answered; });
            if (refused) throw *refused;
        });
        return true;
    }

    void removeFile(const std::string &path) override
    {
        guarded(path, [&] { client().remove(path); });
    }
    void setModified(const std::string &path, int64_t seconds) override
    {
        // SFTP version 3 carries the times as unsigned 32-bit seconds, both together.
        if (seconds < 0 || seconds > int64_t(UINT32_MAX)) return;
        Attrs attrs;
        attrs.atime = static_cast<uint32_t>(seconds);
        attrs.mtime = static_cast<uint32_t>(seconds);
        guarded(path, [&] { client().setstat(path, attrs); });
    }
    void removeFolder(const std::string &path) override
    {
        guarded(path, [&] { client().rmdir(path); });
    }

    std::unique_ptr<FileInput> openInput(const std::string &) override
    {
        throw std::logic_error("a server's files are read by jobs");
    }
    std::unique_ptr<FileJob> readInto(const std::string &path, uint64_t size, ByteSink sink) override;
    std::unique_ptr<FileJob> writeFrom(const std::string &path, uint32_t mode, ByteSource source) override;
    std::unique_ptr<FileOutput> createOutput(const std::string &path, uint32_t mode) override;
    std::unique_ptr<FileJob> writeSmallFiles(std::vector<SmallFile> &files) override;
    std::unique_ptr<FileJob> readSmallFiles(std::vector<SmallRead> &files) override;

    // A new file of `path`, failing when anything of that name exists.
    std::string create(const std::string &path, uint32_t mode)
    {
        Attrs attrs;
        attrs.permissions = mode & 0777;
        std::string handle;
        guarded(path, [&] { handle = client().open(path, kOpenWrite | kOpenCreate | kOpenExclusive, attrs); });
        return handle;
    }
    // Closes a handle, keeping the error of the close (a full disk may tell only then).
    void closeHandle(const std::string &handle, const std::string &path)
    {
        guarded(path, [&] { client().close(handle, path); });
    }
    // Closes a handle when the connection still can; errors change nothing.
    void dropHandle(SftpClient &c, const std::string &handle) noexcept
    {
        if (_client != &c || !c.usable()) return;
        try {
            c.close(handle);
        } catch (...) { }
    }
    bool current(const SftpClient &c) const { return _client == &c; }

    template<class F> void guarded(const std::string &path, F &&f)
    {
        try {
            f();
        } catch (const SftpError &e) {
            rethrow(e, path);
        }
    }

private:
    Node statOf(const std::string &path, bool follow)
    {
        try {
            return nodeOf(follow ? client().stat(path) : client().lstat(path));
        } catch (const SftpError &e) {
            if (e.status() == StatusCode::NoSuchFile) return {};
            rethrow(e, path);
        }
    }

    uint64_t _id;
    SftpClient *_client = nullptr; // set while a task of this side runs
};

// A pipelined job of its connection's client. On that thread it forgets its replies still due;
// elsewhere (a transfer ending while the connection does) it is let go, its replies left to the
// client, rather than touch a client that may still run on its own thread.
template<class Job> class OwnedJob {
public:
    OwnedJob(SftpClient &client, std::unique_ptr<Job> job) : _client(client), _job(std::move(job)) { }
    ~OwnedJob()
    {
        if (_job) _job->letGo();
    }
    OwnedJob(const OwnedJob &) = delete;
    OwnedJob &operator=(const OwnedJob &) = delete;

    Job &get() { return *_job; }
    void drop(RemoteSide &side)
    {
        if (_job && !side.current(_client)) _job->letGo();
        _job.reset();
    }
    SftpClient &client() { return _client; }

private:
    SftpClient &_client;
    std::unique_ptr<Job> _job;
};

class RemoteReadJob final : public FileJob {
public:
    RemoteReadJob(RemoteSide &side, std::string path, uint64_t size, ByteSink sink)
        : _side(side), _path(std::move(path)), _client(side.client())
    {
        _side.guarded(_path, [&] { _handle = _client.open(_path, kOpenRead); });
        RemoteFileReader::Options options;
        options.chunk = kChunk;
        options.window = kWindow;
        options.sizeHint = size;
        options.path = _path;
        _job.emplace(_client, std::make_unique<RemoteFileReader>(_client, _handle, std::move(sink), options));
    }
    ~RemoteReadJob() override = default;

    bool step(Clock::time_point until, uint64_t bytes) override
    {
        if (!_side.current(_client)) throw LostConnection();
        bool done = false;
        _side.guarded(_path, [&] { done = _job->get().step(Budget{until, bytes}); });
        if (!done) return false;
        _job->drop(_side);
        _job.reset();
        const std::string handle = std::exchange(_handle, {});
        _side.dropHandle(_client, handle);
        return true;
    }
    void abandon() noexcept override
    {
        if (_job) _job->drop(_side);
        _job.reset();
        if (!_handle.empty()) _side.dropHandle(_client, std::exchange(_handle, {}));
    }

private:
    RemoteSide &_side;
    std::string _path;
    SftpClient &_client;
    std::string _handle;
    std::optional<OwnedJob<RemoteFileReader>> _job;
};

class RemoteWriteJob final : public FileJob {
public:
    RemoteWriteJob(RemoteSide &side, std::string path, uint32_t mode, ByteSource source)
        : _side(side), _path(std::move(path)), _client(side.client()), _source(std::move(source))
    {
        _handle = _side.create(_path, mode);
        _chunk = chunkWithin(kChunk, _client.limits().maxWrite);
    }

    bool step(Clock::time_point until, uint64_t bytes) override
    {
        if (!_side.current(_client)) throw LostConnection();
        if (!_job) {
            // The first chunk decides: a file that fits goes out as one WRITE with its CLOSE
            // right behind it, a round trip less per small file.
            _head.resize(_chunk);
            size_t got = 0;
            bool end = false;
            while (got < _head.size()) {
                const size_t n = _source(_head.data() + got, _head.size() - got);
                if (n == 0) {
                    end = true;
                    break;
                }
                got += n;
            }
            _head.resize(got);
            if (end) {
                writeAndClose();
                return true;
            }
            RemoteFileWriter::Options options;
            options.chunk = _chunk;
            options.window = kWindow;
            options.path = _path;
            // The writer takes what was read to decide first, then the rest of the source.
            ByteSource rest = [this](char *into, size_t max) -> size_t {
                if (_headAt < _head.size()) {
                    const size_t n = std::min(max, _head.size() - _headAt);
                    std::memcpy(into, _head.data() + _headAt, n);
                    _headAt += n;
                    return n;
                }
                return _source(into, max);
            };
            _job.emplace(_client, std::make_unique<RemoteFileWriter>(_client, _handle, std::move(rest), options));
        }
        bool done = false;
        _side.guarded(_path, [&] { done = _job->get().step(Budget{until, bytes}); });
        if (!done) return false;
        _job->drop(_side);
        _job.reset();
        _side.closeHandle(std::exchange(_handle, {}), _path);
        return true;
    }
    void abandon() noexcept override
    {
        if (_job) _job->drop(_side);
        _job.reset();
        if (!_handle.empty()) _side.dropHandle(_client, std::exchange(_handle, {}));
    }

private:
    void writeAndClose()
    {
        std::optional<SftpError> refused;
        int waiting = 0;
        auto expect = [&](const Reply &reply) {
            --waiting;
            if (refused) return;
            try {
                SftpClient::expectOk(reply, _path);
            } catch (const SftpError &e) {
                refused = e;
            }
        };
        _side.guarded(_path, [&] {
            if (!_head.empty()) {
                const uint32_t id = _client.nextId();
                ++waiting;
                _client.send(id, PacketWriter(PacketType::Write, id).string(_handle).u64(0).string(_head).finish(),
                             expect);
            }
            const uint32_t id = _client.nextId();
            ++waiting;
            _client.send(id, PacketWriter(PacketType::Close, id).string(_handle).finish(), expect);
            _handle.clear();
            _client.wait([&] { return waiting == 0; });
            if (refused) throw *refused;
        });
    }

    RemoteSide &_side;
    std::string _path;
    SftpClient &_client;
    ByteSource _source;
    uint32_t _chunk = kChunk;
    std::string _head;
    size_t _headAt = 0;
    std::string _handle;
    std::optional<OwnedJob<RemoteFileWriter>> _job;
};

// Written by pushing (the bytes come from another connection, or from a read job of the same
// one): each write goes out at once as WRITE requests, waiting only while the window is full.
class RemoteOutput final : public FileOutput {
public:
    RemoteOutput(RemoteSide &side, std::string path, uint32_t mode)
        : _side(side), _path(std::move(path)), _client(side.client())
    {
        _handle = _side.create(_path, mode);
        _chunk = chunkWithin(kChunk, _client.limits().maxWrite);
    }
    // Replies still due would call into a destroyed writer: abandon() forgets them first.
    ~RemoteOutput() override = default;

    void write(std::string_view bytes) override
    {
        if (!_side.current(_client)) throw LostConnection();
        _side.guarded(_path, [&] {
            while (!bytes.empty()) {
                if (_pending.size() >= kWindow)
                    _client.wait([&] { return _pending.size() < kWindow || _error.has_value(); });
                if (_error) throw *_error;
                const size_t n = std::min<size_t>(bytes.size(), _chunk);
                const uint32_t id = _client.nextId();
                _pending.insert(id);
                _client.send(id,
                             PacketWriter(PacketType::Write, id)
                                 .string(_handle)
                                 .u64(_offset)
                                 .string(bytes.substr(0, n))
                                 .finish(),
                             [this, id](const Reply &reply) {
                                 _pending.erase(id);
                                 if (_error) return;
                                 try {
                                     SftpClient::expectOk(reply, _path);
                                 } catch (const SftpError &e) {
                                     _error = e;
                                 }
                             });
                _offset += n;
                bytes.remove_prefix(n);
            }
        });
    }
    void finish() override
    {
        if (!_side.current(_client)) throw LostConnection();
        _side.guarded(_path, [&] {
            _client.wait([&] { return _pending.empty(); });
            if (_error) throw *_error;
        });
        _side.closeHandle(std::exchange(_handle, {}), _path);
    }
    void abandon() noexcept override
    {
        if (_side.current(_client)) {
            for (const uint32_t id : _pending) _client.forget(id);
            _pending.clear();
            if (!_handle.empty()) _side.dropHandle(_client, std::exchange(_handle, {}));
        }
    }

private:
    RemoteSide &_side;
    std::string _path;
    SftpClient &_client;
    std::string _handle;
    uint32_t _chunk = kChunk;
    uint64_t _offset = 0;
    std::unordered_set<uint32_t> _pending;
    std::optional<SftpError> _error;
};

// Many small files at once: each goes OPEN, then WRITE with CLOSE, then RENAME, and while one
// waits for its answers the next ones are on their way, so a folder of small files costs about
// one round trip per file of the longest chain rather than three per file.
class RemoteSmallWrites final : public FileJob {
public:
    RemoteSmallWrites(RemoteSide &side, std::vector<SmallFile> &files)
        : _side(side), _client(side.client()), _files(files), _states(files.size())
    { }
    ~RemoteSmallWrites() override = default;

    bool step(Clock::time_point until, uint64_t) override
    {
        if (!_side.current(_client)) throw LostConnection();
        _side.guarded({}, [&] {
            while (true) {
                while (_active < kFilesInFlight && _next < _files.size()) open(_next++);
                while (!_ready.empty()) {
                    const size_t i = _ready.front();
                    _ready.pop_front();
                    advance(i);
                }
                if (_finished == _files.size()) return;
                if (Clock::now() >= until) return;
                _client.pump(until, [&] { return !_ready.empty(); });
            }
        });
        return _finished == _files.size();
    }
    void abandon() noexcept override
    {
        if (!_side.current(_client)) return;
        for (const uint32_t id : _waiting) _client.forget(id);
        _waiting.clear();
        // What was created and not placed goes; nothing waits for the answers. The server
        // answers in order, so a REMOVE behind an OPEN still on its way removes what it made.
        for (size_t i = 0; i < _next; ++i) {
            State &st = _states[i];
            if (st.stage == Stage::Done) continue;
            try {
                if (!st.handle.empty()) fireAndForget(PacketType::Close, st.handle);
                fireAndForget(PacketType::Remove, _files[i].temp);
            } catch (...) { }
        }
    }

private:
    static constexpr size_t kFilesInFlight = 32;
    enum class Stage { Opening, Writing, Renaming, Done };
    struct State {
        Stage stage = Stage::Opening;
        std::string handle;
        int answers = 0; // still due in this stage
        bool created = false;
        std::optional<std::string> refused;
    };

    // A request whose answer nobody waits for (its handler holds nothing of this job).
    void fireAndForget(PacketType type, const std::string &field)
    {
        const uint32_t id = _client.nextId();
        _client.send(id, PacketWriter(type, id).string(field).finish(), [](const Reply &) {});
    }

    void request(size_t i, uint32_t id, std::string packet, bool handleReply = false)
    {
        ++_states[i].answers;
        _waiting.insert(id);
        _client.send(id, std::move(packet), [this, i, id, handleReply](const Reply &reply) {
            _waiting.erase(id);
            State &st = _states[i];
            if (handleReply && reply.type == PacketType::Handle) {
                try {
                    st.handle = PacketReader(reply.body).string();
                    st.created = true;
                } catch (const std::exception &e) {
                    if (!st.refused) st.refused = e.what();
                }
            } else {
                try {
                    SftpClient::expectOk(reply, _files[i].target);
                } catch (const SftpError &e) {
                    if (!st.refused) st.refused = reasonOf(e, _files[i].target);
                }
            }
            if (--st.answers == 0) _ready.push_back(i);
        });
    }

    void open(size_t i)
    {
        ++_active;
        Attrs attrs;
        attrs.permissions = _files[i].mode & 0777;
        const uint32_t id = _client.nextId();
        request(i, id,
                PacketWriter(PacketType::Open, id)
                    .string(_files[i].temp)
                    .u32(kOpenWrite | kOpenCreate | kOpenExclusive)
                    .attrs(attrs)
                    .finish(),
                true);
    }

    void advance(size_t i)
    {
        State &st = _states[i];
        SmallFile &file = _files[i];
        if (st.refused) {
            // Whatever stage: the file is not placed, its temporary copy goes.
            file.error = *st.refused;
            if (!st.handle.empty()) fireAndForget(PacketType::Close, st.handle);
            st.handle.clear();
            if (st.created) fireAndForget(PacketType::Remove, file.temp);
            st.created = false;
            finish(st);
            return;
        }
        switch (st.stage) {
        case Stage::Opening: {
            st.stage = Stage::Writing;
            if (!file.bytes.empty()) {
                const uint32_t id = _client.nextId();
                request(i, id,
                        PacketWriter(PacketType::Write, id).string(st.handle).u64(0).string(file.bytes).finish());
            }
            if (file.modified && *file.modified >= 0 && *file.modified <= int64_t(UINT32_MAX)) {
                // After the write, so the server keeps this time; a refusal still places the file.
                Attrs times;
                times.atime = static_cast<uint32_t>(*file.modified);
                times.mtime = static_cast<uint32_t>(*file.modified);
                const uint32_t id = _client.nextId();
                _client.send(id, PacketWriter(PacketType::Fsetstat, id).string(st.handle).attrs(times).finish(),
                             [](const Reply &) {});
            }
            const uint32_t id = _client.nextId();
            request(i, id, PacketWriter(PacketType::Close, id).string(st.handle).finish());
            st.handle.clear();
            break;
        }
        case Stage::Writing: {
            st.stage = Stage::Renaming;
            const uint32_t id = _client.nextId();
            request(i, id, PacketWriter(PacketType::Rename, id).string(file.temp).string(file.target).finish());
            break;
        }
        case Stage::Renaming:
            file.placed = true;
            st.created = false;
            finish(st);
            break;
        case Stage::Done:
            break;
        }
    }

    void finish(State &st)
    {
        st.stage = Stage::Done;
        --_active;
        ++_finished;
    }

    RemoteSide &_side;
    SftpClient &_client;
    std::vector<SmallFile> &_files;
    std::vector<State> _states;
    std::deque<size_t> _ready;
    std::unordered_set<uint32_t> _waiting;
    size_t _next = 0;
    size_t _active = 0;
    size_t _finished = 0;
};

// Many small files read at once: each goes OPEN, then READ of its listed size, a READ just past
// it that must find the end, and CLOSE, all together; the next files' requests go out while one
// waits for its answers.
class RemoteSmallReads final : public FileJob {
public:
    RemoteSmallReads(RemoteSide &side, std::vector<SmallRead> &files)
        : _side(side), _client(side.client()), _files(files), _states(files.size())
    { }

    bool step(Clock::time_point until, uint64_t) override
    {
        if (!_side.current(_client)) throw LostConnection();
        _side.guarded({}, [&] {
            while (true) {
                while (_active < kFilesInFlight && _next < _files.size()) open(_next++);
                while (!_ready.empty()) {
                    const size_t i = _ready.front();
                    _ready.pop_front();
                    advance(i);
                }
                if (_finished == _files.size()) return;
                if (Clock::now() >= until) return;
                _client.pump(until, [&] { return !_ready.empty(); });
            }
        });
        return _finished == _files.size();
    }
    void abandon() noexcept override
    {
        if (!_side.current(_client)) return;
        for (const uint32_t id : _waiting) _client.forget(id);
        _waiting.clear();
        for (auto &st : _states) {
            if (st.handle.empty()) continue;
            try {
                const uint32_t id = _client.nextId();
                _client.send(id, PacketWriter(PacketType::Close, id).string(st.handle).finish(), [](const Reply &) {});
            } catch (...) { }
        }
    }

private:
    static constexpr size_t kFilesInFlight = 32;
    struct State {
        bool opened = false;
        std::string handle;
        int answers = 0;
        bool whole = true; // every byte came, then the end
        std::optional<std::string> refused;
    };

    void send(size_t i, std::string packet, uint32_t id, std::function<void(State &, const Reply &)> take)
    {
        ++_states[i].answers;
        _waiting.insert(id);
        _client.send(id, std::move(packet), [this, i, id, take = std::move(take)](const Reply &reply) {
            _waiting.erase(id);
            State &st = _states[i];
            try {
                take(st, reply);
            } catch (const std::exception &e) {
                if (!st.refused) st.refused = e.what();
            }
            if (--st.answers == 0) _ready.push_back(i);
        });
    }

    void open(size_t i)
    {
        ++_active;
        const uint32_t id = _client.nextId();
        send(i, PacketWriter(PacketType::Open, id).string(_files[i].path).u32(kOpenRead).attrs(Attrs{}).finish(), id,
             [this, i](State &st, const Reply &reply) {
                 if (reply.type == PacketType::Handle) st.handle = PacketReader(reply.body).string();
                 else if (!st.refused)
                     st.refused = reasonOf(SftpClient::statusError(reply, _files[i].path), _files[i].path);
             });
    }

    void advance(size_t i)
    {
        State &st = _states[i];
        SmallRead &file = _files[i];
        if (!st.opened && !st.refused) {
            st.opened = true;
            if (file.size > 0) {
                const uint32_t id = _client.nextId();
                send(i, PacketWriter(PacketType::Read, id).string(st.handle).u64(0).u32(uint32_t(file.size)).finish(),
                     id, [this, i](State &s, const Reply &reply) {
                         if (reply.type == PacketType::Data) _files[i].bytes = PacketReader(reply.body).string();
                         else if (!s.refused)
                             s.refused = reasonOf(SftpClient::statusError(reply, _files[i].path), _files[i].path);
                         if (_files[i].bytes.size() != _files[i].size) s.whole = false;
                     });
            }
            const uint32_t past = _client.nextId();
            send(i, PacketWriter(PacketType::Read, past).string(st.handle).u64(file.size).u32(1).finish(), past,
                 [](State &s, const Reply &reply) {
                     // Anything but the end: the file grew since it was listed.
                     if (reply.type != PacketType::Status || reply.body.size() < 4 ||
                         PacketReader(reply.body).u32() != uint32_t(StatusCode::Eof))
                         s.whole = false;
                 });
            const uint32_t close = _client.nextId();
            send(i, PacketWriter(PacketType::Close, close).string(st.handle).finish(), close,
                 [](State &, const Reply &) {});
            st.handle.clear();
            return;
        }
        if (st.refused) file.error = *st.refused;
        file.read = !st.refused && st.whole;
        if (!file.read) file.bytes.clear();
        --_active;
        ++_finished;
    }

    RemoteSide &_side;
    SftpClient &_client;
    std::vector<SmallRead> &_files;
    std::vector<State> _states;
    std::deque<size_t> _ready;
    std::unordered_set<uint32_t> _waiting;
    size_t _next = 0;
    size_t _active = 0;
    size_t _finished = 0;
};

std::unique_ptr<FileJob> RemoteSide::readSmallFiles(std::vector<SmallRead> &files)
{
    return std::make_unique<RemoteSmallReads>(*this, files);
}

std::unique_ptr<FileJob> RemoteSide::writeSmallFiles(std::vector<SmallFile> &files)
{
    return std::make_unique<RemoteSmallWrites>(*this, files);
}

std::unique_ptr<FileJob> RemoteSide::readInto(const std::string &path, uint64_t size, ByteSink sink)
{
    return std::make_unique<RemoteReadJob>(*this, path, size, std::move(sink));
}

std::unique_ptr<FileJob> RemoteSide::writeFrom(const std::string &path, uint32_t mode, ByteSource source)
{
    return std::make_unique<RemoteWriteJob>(*this, path, mode, std::move(source));
}

std::unique_ptr<FileOutput> RemoteSide::createOutput(const std::string &path, uint32_t mode)
{
    return std::make_unique<RemoteOutput>(*this, path, mode);
}

} // namespace

std::unique_ptr<FileSide> remoteSide(uint64_t connection) { return std::make_unique<RemoteSide>(connection); }

} // namespace zelvik::sftp
