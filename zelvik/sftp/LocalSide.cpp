// This computer's disk as one side of a transfer: plain POSIX calls on the caller's thread.

#include "zelvik/sftp/TransferSide.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zelvik::sftp {

namespace {

[[noreturn]] void failErrno(int error) { throw std::runtime_error(std::strerror(error)); }

Node nodeOf(const struct stat &st)
{
    Node n;
    if (S_ISREG(st.st_mode)) n.kind = NodeKind::File;
    else if (S_ISDIR(st.st_mode)) n.kind = NodeKind::Folder;
    else if (S_ISLNK(st.st_mode)) n.kind = NodeKind::Link;
    else n.kind = NodeKind::Other;
    n.size = static_cast<uint64_t>(st.st_size);
    n.mode = static_cast<uint32_t>(st.st_mode & 07777);
    n.modified = static_cast<int64_t>(st.st_mtime);
    return n;
}

Node statWith(int (*call)(const char *, struct stat *), const std::string &path)
{
    struct stat st { };
    if (call(path.c_str(), &st) == 0) return nodeOf(st);
    if (errno == ENOENT || errno == ENOTDIR) return {};
    failErrno(errno);
}

// Big reads and writes keep the number of calls down; the page cache does the rest.
constexpr size_t kLocalChunk = 1u << 20;

class LocalInput final : public FileInput {
public:
    explicit LocalInput(int fd) : _fd(fd) { }
    ~LocalInput() override { close(); }
    size_t read(char *into, size_t max) override
    {
        while (true) {
            const ssize_t n = ::read(_fd, into, max);
            if (n >= 0) return static_cast<size_t>(n);
            if (errno != EINTR) failErrno(errno);
        }
    }
    void close() noexcept override
    {
        if (_fd >= 0) ::close(_fd);
        _fd = -1;
    }

private:
    int _fd;
};

class LocalOutput final : public FileOutput {
public:
    explicit LocalOutput(int fd) : _fd(fd) { }
    ~LocalOutput() override { abandon(); }
    void write(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            const ssize_t n = ::write(_fd, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                failErrno(errno);
            }
            bytes.remove_prefix(static_cast<size_t>(n));
        }
    }
    void finish() override
    {
        const int fd = std::exchange(_fd, -1);
        // A full disk or a failing network file system may only tell at close.
        if (::close(fd) != 0 && errno != EINTR) failErrno(errno);
    }
    void abandon() noexcept override
    {
        if (_fd >= 0) ::close(_fd);
        _fd = -1;
    }

private:
    int _fd;
};

// Pulls from the source into a new file of this computer.
class LocalWriteJob final : public FileJob {
public:
    LocalWriteJob(std::unique_ptr<LocalOutput> output, ByteSource source)
        : _output(std::move(output)), _source(std::move(source)), _buffer(kLocalChunk)
    { }
    bool step(Clock::time_point until, uint64_t bytes) override
    {
        uint64_t moved = 0;
        while (true) {
            const size_t n = _source(_buffer.data(), _buffer.size());
            if (n == 0) break;
            _output->write(std::string_view(_buffer.data(), n));
            moved += n;
            if (moved >= bytes || Clock::now() >= until) return false;
        }
        _output->finish();
        return true;
    }
    void abandon() noexcept override { _output->abandon(); }

private:
    std::unique_ptr<LocalOutput> _output;
    ByteSource _source;
    std::vector<char> _buffer;
};

class LocalSide final : public FileSide {
public:
    std::optional<uint64_t> connection() const override { return std::nullopt; }

    void run(const std::function<void()> &work) override { work(); }
    void post(std::function<void()> work, std::function<void(std::exception_ptr)> done) override
    {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        done(error);
    }

    Node lstat(const std::string &path) override { return statWith(&::lstat, path); }
    Node stat(const std::string &path) override { return statWith(&::stat, path); }

    std::vector<ListedNode> list(const std::string &path) override
    {
        std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(path.c_str()), &::closedir);
        if (!dir) failErrno(errno);
        std::vector<ListedNode> out;
        while (true) {
            errno = 0;
            const dirent *entry = ::readdir(dir.get());
            if (!entry) {
                if (errno != 0) failErrno(errno);
                break;
            }
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            struct stat st { };
            if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue; // gone
            out.push_back({name, nodeOf(st)});
        }
        return out;
    }

    void makeFolder(const std::string &path, uint32_t mode) override
    {
        if (::mkdir(path.c_str(), mode & 07777) != 0) failErrno(errno);
    }

    bool rename(const std::string &from, const std::string &to, bool replace) override
    {
        if (replace) {
            if (::rename(from.c_str(), to.c_str()) != 0) {
                if (errno == EXDEV) return false;
                failErrno(errno);
            }
            return true;
        }
        if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
        if (errno == EXDEV) return false;
        if (errno != EINVAL && errno != ENOSYS) failErrno(errno);
        // A file system without RENAME_NOREPLACE: a hard link cannot replace either.
        if (::link(from.c_str(), to.c_str()) != 0) {
            if (errno == EXDEV) return false;
            if (errno == EPERM) {
                // Folders cannot be linked: check, then rename (the gap is the file system's).
                if (statWith(&::lstat, to).kind != NodeKind::Missing) failErrno(EEXIST);
                if (::rename(from.c_str(), to.c_str()) != 0) failErrno(errno);
                return true;
            }
            failErrno(errno);
        }
        ::unlink(from.c_str());
        return true;
    }

    void removeFile(const std::string &path) override
    {
        if (::unlink(path.c_str()) != 0) failErrno(errno);
    }
    void setModified(const std::string &path, int64_t seconds) override
    {
        const struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
        if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) failErrno(errno);
    }
    void removeFolder(const std::string &path) override
    {
        if (::rmdir(path.c_str()) != 0) failErrno(errno);
    }

    bool readsByPulling() const override { return true; }

    std::unique_ptr<FileInput> openInput(const std::string &path) override
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) failErrno(errno);
        struct stat st { };
        if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
            ::close(fd);
            throw std::runtime_error("not a regular file");
        }
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        return std::make_unique<LocalInput>(fd);
    }

    std::unique_ptr<FileJob> readInto(const std::string &, uint64_t, ByteSink) override
    {
        throw std::logic_error("files of this computer are read by pulling");
    }

    std::unique_ptr<FileJob> writeFrom(const std::string &path, uint32_t mode, ByteSource source) override
    {
        return std::make_unique<LocalWriteJob>(create(path, mode), std::move(source));
    }

    std::unique_ptr<FileOutput> createOutput(const std::string &path, uint32_t mode) override
    {
        return create(path, mode);
    }

    std::unique_ptr<FileJob> writeSmallFiles(std::vector<SmallFile> &) override { return nullptr; }
    std::unique_ptr<FileJob> readSmallFiles(std::vector<SmallRead> &) override { return nullptr; }

private:
    static std::unique_ptr<LocalOutput> create(const std::string &path, uint32_t mode)
    {
        // O_EXCL with O_CREAT also refuses a link at the path, so nothing is written through one.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode & 0777);
        if (fd < 0) failErrno(errno);
        return std::make_unique<LocalOutput>(fd);
    }
};

} // namespace

std::unique_ptr<FileSide> localSide() { return std::make_unique<LocalSide>(); }

} // namespace zelvik::sftp
