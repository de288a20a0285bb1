#pragma once

// One machine as a file transfer sees it: this computer's disk, or a server over SFTP. The
// transfer (Transfer.h) walks folders and decides through these calls; file contents move through
// a FileReader and a FileWriter, which keep several requests in flight where the side is remote.
//
// Threads: every method of a side, and of its readers and writers, runs inside the side's run()
// (or a job it posted), which for a server is the connection's own thread.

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
    uint32_t mode = 0; // permission bits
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

// A file's bytes in order.
class FileReader {
public:
    virtual ~FileReader() = default;
    // The next bytes, valid until the next call; empty at the end of the file.
    virtual std::string_view read() = 0;
    // Closes the file; errors after the last byte was read change nothing.
    virtual void close() noexcept = 0;
};

// A new file written from its start.
class FileWriter {
public:
    virtual ~FileWriter() = default;
    // The bytes may still be on their way when this returns.
    virtual void write(std::string_view bytes) = 0;
    // Every byte arrived and the file is closed; throws when any write failed.
    virtual void finish() = 0;
    // Closes without caring for what is in flight (the caller removes the file).
    virtual void abandon() noexcept = 0;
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
    virtual std::unique_ptr<FileReader> openReader(const std::string &path) = 0;
    // Creates the file (failing when it exists) with the permission bits `mode`.
    virtual std::unique_ptr<FileWriter> createWriter(const std::string &path, uint32_t mode) = 0;
};

// Errors of a side's calls are thrown as std::runtime_error holding the reason alone ("permission
// denied"); the transfer puts the name in front.

// This computer's disk.
std::unique_ptr<FileSide> localSide();
// The server of a side connection or of a terminal session's own connection. Throws with a
// message when there is no such connection.
std::unique_ptr<FileSide> remoteSide(uint64_t connection);

} // namespace zelvik::sftp
