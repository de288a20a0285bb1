#pragma once

// One machine as a file transfer sees it: this computer's disk, or a server over SFTP. The
// transfer (Transfer.h) walks folders and decides through these calls; file contents move through
// a FileReader and a FileWriter, which keep several requests in flight where the side is remote.
//
// Threads: every method of a side, and of its readers and writers, runs inside the side's run()
// (or a job it posted), which for a server is the connection's own thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::sftp {

enum class NodeKind : uint8_t { Missing, File, Folder, Link, Other };

struct Node {
    NodeKind kind = NodeKind::Missing;
    uint64_t size = 0;
    uint32_t mode = 0;               // permission bits
    std::optional<int64_t> modified; // seconds since the epoch, when the machine tells it
};

struct ListedNode {
    std::string name; // raw bytes as the machine gave them
    Node node;        // not following a link
};

// The connection under a side went away: the rest of the transfer cannot go on.
class LostConnection : public std::runtime_error {
public:
    LostConnection() : std::runtime_error("the connection was lost") { }
};

using Clock = std::chrono::steady_clock;

// Where a reading job hands the bytes, in file order.
using ByteSink = std::function<void(std::string_view bytes)>;
// Where a writing job takes bytes from: fills `into` with up to `max` bytes, 0 at the end.
using ByteSource = std::function<size_t(char *into, size_t max)>;

// Reading or writing one whole file, moved on in slices on its side's thread.
class FileJob {
public:
    virtual ~FileJob() = default;
    // Works until `until` or about `bytes` bytes; true once complete: a reader handed the whole
    // file to its sink, a writer's source ended and every byte is in the file; the file is
    // closed then.
    virtual bool step(Clock::time_point until, uint64_t bytes) = 0;
    // Stops where it stands and closes the file.
    virtual void abandon() noexcept = 0;
};

// A file of this computer read by pulling.
class FileInput {
public:
    virtual ~FileInput() = default;
    // Up to `max` bytes; 0 at the end.
    virtual size_t read(char *into, size_t max) = 0;
    virtual void close() noexcept = 0;
};

// A new file written by pushing.
class FileOutput {
public:
    virtual ~FileOutput() = default;
    // The bytes may still be on their way when this returns.
    virtual void write(std::string_view bytes) = 0;
    // Every byte arrived and the file is closed; throws when any write failed.
    virtual void finish() = 0;
    // Closes without caring for what is in flight (the caller removes the file).
    virtual void abandon() noexcept = 0;
};

// One small file of a batch written at once (see FileSide::writeSmallFiles).
struct SmallFile {
    std::string temp;   // written here first, failing when anything of that name exists
    std::string target; // then renamed to here, never replacing anything
    uint32_t mode = 0600;
    std::optional<int64_t> modified; // kept on the copy (seconds since the epoch)
    std::string bytes;
    bool placed = false;
    std::string error; // the reason when not placed
};

// One small file of a batch read at once (see FileSide::readSmallFiles).
struct SmallRead {
    std::string path;
    uint64_t size = 0; // as listed; a file that turns out larger is left to the caller
    std::string bytes;
    bool read = false; // `bytes` is the whole file
    std::string error; // the reason when it could not be read (empty: not read whole)
};

class FileSide {
public:
    virtual ~FileSide() = default;

    // The connection id, none for this computer: two sides with the same one are one machine.
    virtual std::optional<uint64_t> connection() const = 0;

    // Runs `work` where the side's calls may be made and waits for it; what it throws comes back
    // here. A server side throws LostConnection when its connection has gone.
    virtual void run(const std::function<void()> &work) = 0;
    // Starts `work` there without waiting; `done` runs afterwards (on that thread) with what it
    // threw, or null. For two servers at once.
    virtual void post(std::function<void()> work, std::function<void(std::exception_ptr)> done) = 0;

    // The node at `path` itself (a link stays a link); Missing when there is none.
    virtual Node lstat(const std::string &path) = 0;
    // What `path` points at when it is a link; Missing when that is gone.
    virtual Node stat(const std::string &path) = 0;
    // The entries of a folder without "." and "..".
    virtual std::vector<ListedNode> list(const std::string &path) = 0;
    virtual void makeFolder(const std::string &path, uint32_t mode) = 0;
    // Renames `from` to `to`. With `replace` an entry at `to` is replaced (a link there is
    // replaced itself, never followed); without it the call fails when `to` exists, and answers
    // false when the machine cannot rename there (another file system) so the caller copies.
    virtual bool rename(const std::string &from, const std::string &to, bool replace) = 0;
    virtual void removeFile(const std::string &path) = 0;
    virtual void removeFolder(const std::string &path) = 0; // an empty one
    // Sets a file's modification time (and its access time to the same), so that a copy keeps
    // the time of its source, as `cp -p`, `scp -p` and file managers keep it.
    virtual void setModified(const std::string &path, int64_t seconds) = 0;
    // Only this computer's files are read by pulling; a server's are read by readInto.
    virtual bool readsByPulling() const = 0;
    virtual std::unique_ptr<FileInput> openInput(const std::string &path) = 0;
    // A job that hands the file's bytes to `sink` (`size` is what the file is expected to hold).
    virtual std::unique_ptr<FileJob> readInto(const std::string &path, uint64_t size, ByteSink sink) = 0;
    // Creates the file (failing when anything of that name exists, a link included) with the
    // permission bits `mode`: as a job that pulls from `source`, or written by pushing.
    virtual std::unique_ptr<FileJob> writeFrom(const std::string &path, uint32_t mode, ByteSource source) = 0;
    virtual std::unique_ptr<FileOutput> createOutput(const std::string &path, uint32_t mode) = 0;
    // Writes many small files with their requests in flight together, as a job; each file's
    // outcome is in its record. Null when the side does better one file at a time.
    virtual std::unique_ptr<FileJob> writeSmallFiles(std::vector<SmallFile> &files) = 0;
    // Reads many small files with their requests in flight together, as a job. Null when the
    // side does better one file at a time.
    virtual std::unique_ptr<FileJob> readSmallFiles(std::vector<SmallRead> &files) = 0;
};

// Errors of a side's calls are thrown as std::runtime_error holding the reason alone ("permission
// denied"); the transfer puts the name in front.

// This computer's disk.
std::unique_ptr<FileSide> localSide();
// The server of a side connection or of a terminal session's own connection. Throws with a
// message when there is no such connection.
std::unique_ptr<FileSide> remoteSide(uint64_t connection);

} // namespace zelvik::sftp
