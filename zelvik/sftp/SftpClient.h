#pragma once

// Our SFTP version 3 client (draft-ietf-secsh-filexfer-02, the version OpenSSH speaks) over any
// byte pipe; on an SSH connection the pipe is a session channel running the "sftp" subsystem
// (RFC 4254 section 6.5). Unlike libssh 0.10's sftp_*, which sends one request and waits, it keeps
// any number of requests outstanding and hands each reply to the one who asked.
//
// Threads: a client belongs to the thread of its connection (transport::ConnectionTask, blocking
// mode) and is used from that thread only; nothing here locks.
//
// Three layers:
//
// 1. Requests and replies: `nextId()`, `send(id, packet, handler)`, `pump(deadline, until)`.
//    A handler runs inside `pump` (of whoever pumps) when its reply arrives; it must not throw
//    and must not pump. `forget(id)` drops a reply that nobody wants any more.
//
// 2. Blocking calls (`open`, `read`, `stat`, `mkdir`, ... below): send one request and pump
//    until its reply is in. Replies to other outstanding requests that arrive meanwhile still go
//    to their handlers, so a blocking call may be made while a pipelined transfer is under way.
//    A failure throws SftpError whose text names the path ("/srv/a b: no such file or folder").
//
// 3. Pipelined whole-file work in slices: RemoteFileReader (remote file -> sink) and
//    RemoteFileWriter (source -> remote file). Each keeps `window` requests of `chunk` bytes
//    outstanding and does a bounded amount of work per `step(budget)`: it returns when the
//    file is done, the budget's deadline has passed or its byte count has gone through. Its
//    outstanding requests stay in the client between steps. A terminal session's connection
//    carries the shell as well, so a transfer on it runs one step per connection task and queues
//    the next step as a new task (`queueOnConnection` in SftpOps.h), letting the shell's output
//    through in between. Typical use, with the channel of the connection (SftpChannel::of):
//
//        // first task: open and start
//        SftpClient &c = SftpChannel::of(*scope).client();
//        std::string handle = c.open(path, kOpenRead);
//        auto job = std::make_shared<RemoteFileReader>(c, handle, sink, RemoteFileReader::Options{});
//        // each task: one slice, then queue the next task, or finish
//        if (job->step(Budget::forMillis(20, 8 << 20))) { job.reset(); c.close(handle); done(); }
//
//    The job and the client must stay on the connection's thread. Destroying an unfinished job
//    forgets its outstanding replies (the handle stays open: close it). The connection's
//    channel owns its client (a shared_ptr); a job outliving it (the session broke or the
//    connection ended) fails at its next step and is then safe to destroy on any thread, as is
//    one let go (`letGo()`) while its client lives on elsewhere. A job
//    that failed throws its SftpError from `step`; the exception of a sink or source goes
//    through `step` unchanged.
//
// Paths here are bytes as the server has them; they cross the app's UTF-8 strings through
// pathToWire / pathFromWire (FileLists.h), messages that quote them too.

#include "zelvik/sftp/SftpPacket.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct ssh_session_struct;

namespace zelvik::sftp {

using Clock = std::chrono::steady_clock;

// A failed file operation or a broken session. The text is what the app shows.
class SftpError : public std::runtime_error {
public:
    explicit SftpError(const std::string &message, std::optional<StatusCode> status = std::nullopt)
        : std::runtime_error(message), _status(status)
    { }
    // The server's status code when the server refused; absent when the session broke.
    std::optional<StatusCode> status() const { return _status; }

private:
    std::optional<StatusCode> _status;
};

// The text of a refusal: `path` (as given, bytes unchanged), ": " and what the code means.
std::string describeStatus(StatusCode code, const std::string &path, const std::string &serverMessage);

// The byte stream under a client.
class SftpPipe {
public:
    virtual ~SftpPipe() = default;
    // Sends all of `bytes`. Throws SftpError when the stream is gone.
    virtual void write(std::string_view bytes) = 0;
    // Reads up to `max` bytes, waiting at most `timeout` for the first; 0 when nothing came in
    // that time. Throws SftpError when the stream has ended.
    virtual size_t read(char *into, size_t max, std::chrono::milliseconds timeout) = 0;
    // How many bytes `write` takes now without waiting for the peer (an SSH channel's window).
    virtual size_t writeRoom() const { return SIZE_MAX; }
};

// A session channel with the "sftp" subsystem on a connected session in blocking mode. Throws
// SftpError when the server offers no such channel.
std::unique_ptr<SftpPipe> openSubsystemPipe(ssh_session_struct *session);

// How much one step may do: until `deadline`, and about `bytes` bytes.
struct Budget {
    Clock::time_point deadline = Clock::time_point::max();
    uint64_t bytes = UINT64_MAX;

    static Budget forMillis(int millis, uint64_t bytes)
    {
        return {Clock::now() + std::chrono::milliseconds(millis), bytes};
    }
    static Budget unlimited() { return {}; }
};

// One reply as its handler sees it: the type and what follows the request id. Valid only
// during the handler's call.
struct Reply {
    PacketType type;
    std::string_view body;
};

class SftpClient final : public std::enable_shared_from_this<SftpClient> {
public:
    using Handler = std::function<void(const Reply &)>;

    // What the server accepts (limits@openssh.com when offered, else the draft's safe sizes).
    struct Limits {
        uint64_t maxPacket = 34000;
        uint64_t maxRead = 32768;
        uint64_t maxWrite = 32768;
        uint64_t maxHandles = 0; // 0: not told
    };

    // Sends INIT and waits (at most `replyTimeout`) for VERSION; throws SftpError.
    explicit SftpClient(std::unique_ptr<SftpPipe> pipe,
                        std::chrono::milliseconds replyTimeout = std::chrono::seconds(120));
    ~SftpClient();
    SftpClient(const SftpClient &) = delete;
    SftpClient &operator=(const SftpClient &) = delete;

    uint32_t version() const { return _version; }
    bool hasExtension(std::string_view name) const;
    const Limits &limits() const { return _limits; }
    // False once the pipe failed or a blocking call went unanswered; such a client is replaced.
    bool usable() const { return !_broken; }

    // -- Requests and replies -----------------------------------------------------------------
    uint32_t nextId() { return _nextId++; }
    // Sends `packet` (built with `id`) and hands its reply to `handler`.
    void send(uint32_t id, std::string packet, Handler handler);
    // Hands arriving replies to their handlers until `until()` holds (true) or `deadline` passes
    // (false). Throws SftpError when the session breaks.
    bool pump(Clock::time_point deadline, const std::function<bool()> &until);
    // Pumps until `until()` holds; throws SftpError (and the client is no longer usable) when
    // the server does not move it on within the reply time.
    void wait(const std::function<bool()> &until);
    void forget(uint32_t id);
    size_t outstanding() const { return _handlers.size(); }
    // Bytes that can be sent now without waiting for the server to open its window. Writers
    // keep within it: libssh 0.10 stalls for a long time in a write that waits for the window.
    size_t writeRoom() const { return _pipe->writeRoom(); }

    // -- Blocking calls (each throws SftpError naming the path) --------------------------------
    // A handle of the file opened with OpenFlags; `attrs` apply when it is created.
    std::string open(const std::string &path, uint32_t flags, const Attrs &attrs = {});
    // Closes a file or folder handle. `path` only names it in a message.
    void close(const std::string &handle, const std::string &path = {});
    // Up to `length` bytes at `offset` (fewer is no end of file); absent at the end of the file.
    std::optional<std::string> read(const std::string &handle, uint64_t offset, uint32_t length,
                                    const std::string &path = {});
    void write(const std::string &handle, uint64_t offset, std::string_view data, const std::string &path = {});
    Attrs lstat(const std::string &path);
    Attrs stat(const std::string &path);
    Attrs fstat(const std::string &handle, const std::string &path = {});
    void setstat(const std::string &path, const Attrs &attrs);
    void fsetstat(const std::string &handle, const Attrs &attrs, const std::string &path = {});
    std::string opendir(const std::string &path);
    // The next entries of a folder handle; absent at its end.
    std::optional<std::vector<NameEntry>> readdir(const std::string &handle, const std::string &path = {});
    // Every entry of the folder (OPENDIR, READDIR until the end, CLOSE), "." and ".." included
    // as the server sends them.
    std::vector<NameEntry> listFolder(const std::string &path);
    void remove(const std::string &path);
    void mkdir(const std::string &path, const Attrs &attrs = {});
    void rmdir(const std::string &path);
    std::string realpath(const std::string &path);
    // Fails when `to` exists (version 3 semantics).
    void rename(const std::string &from, const std::string &to);
    std::string readlink(const std::string &path);

    // Throws the SftpError of a STATUS reply that is not OK (or of any other unexpected reply).
    static void expectOk(const Reply &reply, const std::string &path);
    // The error of a STATUS reply as a value, for handlers (which must not throw).
    static SftpError statusError(const Reply &reply, const std::string &path);

private:
    Reply call(std::string packet, uint32_t id);
    std::string handleOf(const Reply &reply, const std::string &path);
    Attrs attrsOf(const Reply &reply, const std::string &path);
    std::string singleName(const Reply &reply, const std::string &path);
    void dispatch();
    // At least a read's worth of free room at the end of the input buffer.
    void makeReadRoom();
    void readLimits();
    [[noreturn]] void breakWith(const std::string &why);

    std::unique_ptr<SftpPipe> _pipe;
    std::chrono::milliseconds _replyTimeout;
    // What the pipe gave and no handler has had yet: [_inStart, _inEnd) of _in. Reads go
    // straight into its free tail, so a reply's bytes are copied out of the channel once.
    std::unique_ptr<char[]> _in;
    size_t _inCapacity = 0;
    size_t _inStart = 0;
    size_t _inEnd = 0;
    std::unordered_map<uint32_t, Handler> _handlers;
    uint32_t _nextId = 1;
    uint32_t _version = 0;
    std::vector<std::pair<std::string, std::string>> _extensions;
    Limits _limits;
    bool _broken = false;
    std::optional<std::string> _versionBody;
    struct {
        PacketType type{};
        std::string body;
    } _last;
};

// Reads a remote file (open for reading) from `start` to its end into `sink`, in file order,
// keeping `window` READ requests of `chunk` bytes outstanding. Short reads are asked again for
// the rest; the end is the first offset the server answers with end of file. The sink is called
// only within `step`, possibly from inside the client's pump: it must not use the client.
class RemoteFileReader final {
public:
    using Sink = std::function<void(std::string_view bytes)>;
    struct Options {
        uint32_t chunk = 0; // 0: the client's preferred size (at most 256 KiB, within its limits)
        uint32_t window = 16;
        uint64_t start = 0;
        // The size the file is expected to have: no requests beyond it are sent before what lies
        // before it has arrived (one more then confirms the end). Absent: keep the window full.
        std::optional<uint64_t> sizeHint;
        // Where to stop at the latest (a read capped at so many bytes); absent: the file's end.
        std::optional<uint64_t> end;
        std::string path; // names the file in messages
    };

    RemoteFileReader(SftpClient &client, std::string handle, Sink sink, Options options);
    ~RemoteFileReader();
    RemoteFileReader(const RemoteFileReader &) = delete;
    RemoteFileReader &operator=(const RemoteFileReader &) = delete;

    // One slice of work; true once everything up to the end reached the sink.
    bool step(const Budget &budget);
    bool finished() const { return _finished; }
    // Bytes handed to the sink so far (from `start`).
    uint64_t bytesDone() const { return _in->delivered - _options.start; }
    // The shared client this job was made on has gone: the job may be destroyed on any thread.
    bool clientGone() const { return _shared && _alive.expired(); }
    // Lets the job be destroyed off the client's thread while the client lives: the replies
    // still due stay with the client, which drops them as they come or when it goes.
    void letGo() noexcept { _letGo = true; }

private:
    struct Span {
        uint64_t offset;
        uint32_t length;
    };
    // What the replies change: the handlers share it, so a job let go leaves them nothing dangling.
    struct Inflight {
        std::string path;
        std::optional<uint64_t> eof;
        std::deque<Span> retry;
        std::map<uint64_t, std::string> arrived;
        std::unordered_map<uint32_t, Span> pending;
        std::optional<SftpError> error;
        uint64_t delivered = 0; // the first offset not yet handed to the sink
        // Set only while the job's own step pumps: a reply that continues the file then goes to
        // the sink from the client's buffer, with no copy of its own. Replies that come in
        // another caller's pump, or ahead of their turn, wait in `arrived`.
        Sink *sink = nullptr;
        std::exception_ptr sinkError;
        void onReply(uint32_t id, Span span, const Reply &reply);
        void deliver(std::string_view data);
    };
    void request(Span span);
    bool doneReading() const;

    SftpClient &_client;
    std::weak_ptr<SftpClient> _alive; // empty when the client is not shared
    bool _shared;
    std::string _handle;
    Sink _sink;
    Options _options;
    uint64_t _next; // the first offset not yet asked for
    std::shared_ptr<Inflight> _in;
    bool _finished = false;
    bool _letGo = false;
};

// Writes what `source` gives into a remote file (open for writing) from `start` on, keeping
// up to `window` WRITE requests of `chunk` bytes outstanding, as far as the channel's window
// takes them at once.
class RemoteFileWriter final {
public:
    // Fills `into` with up to `max` bytes; 0 at the end of the source.
    using Source = std::function<size_t(char *into, size_t max)>;
    struct Options {
        // Half a MiB in flight: more made OpenSSH's sshd (9.2) take uploads several times
        // slower, as it buffers what its sftp-server has not yet taken.
        uint32_t chunk = 64 * 1024;
        uint32_t window = 8;
        uint64_t start = 0;
        std::string path;
    };

    RemoteFileWriter(SftpClient &client, std::string handle, Source source, Options options);
    ~RemoteFileWriter();
    RemoteFileWriter(const RemoteFileWriter &) = delete;
    RemoteFileWriter &operator=(const RemoteFileWriter &) = delete;

    // One slice of work; true once the source is exhausted and the server confirmed every write.
    bool step(const Budget &budget);
    bool finished() const { return _finished; }
    // Bytes the server confirmed.
    uint64_t bytesDone() const { return _in->confirmed; }
    // Bytes taken from the source.
    uint64_t bytesSent() const { return _next - _options.start; }
    // The shared client this job was made on has gone: the job may be destroyed on any thread.
    bool clientGone() const { return _shared && _alive.expired(); }
    // As RemoteFileReader::letGo.
    void letGo() noexcept { _letGo = true; }

private:
    struct Inflight {
        std::string path;
        uint64_t confirmed = 0;
        std::unordered_map<uint32_t, uint32_t> pending;
        std::optional<SftpError> error;
        void onReply(uint32_t id, const Reply &reply);
    };
    void send(uint32_t length);

    SftpClient &_client;
    std::weak_ptr<SftpClient> _alive;
    bool _shared;
    std::string _handle;
    Source _source;
    Options _options;
    uint64_t _next;
    bool _sourceDone = false;
    std::shared_ptr<Inflight> _in;
    bool _finished = false;
    bool _letGo = false;
    std::string _buffer;
};

// The attributes of a listed entry, its type taken from the long name ("ls -l" style, which
// OpenSSH sends) when the server left out the permissions.
Attrs listedAttrs(const NameEntry &entry);

// The chunk size a pipelined job uses when asked for `wanted` (0: the preferred one) within
// the server's limit `limit`.
uint32_t chunkWithin(uint32_t wanted, uint64_t limit);

} // namespace zelvik::sftp
