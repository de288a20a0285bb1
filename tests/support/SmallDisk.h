#pragma once

// A small file system of the test's own, to be filled up: a tmpfs mounted at a folder where the
// test may mount one (as root, as in CI), else an ext4 image through a loop device. Where neither
// can be had, `mounted()` is false and `why()` says so, for the one case that needs it to skip.

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

class SmallDisk final {
public:
    SmallDisk(const std::filesystem::path &at, size_t bytes) : _at(at)
    {
        std::filesystem::create_directories(_at);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("tmpfs", _at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
            _mounted = true;
            return;
        }
        _why = std::string("no tmpfs could be mounted (") + std::strerror(errno) + ")";
        _image = _at.string() + ".img";
        if (makeImage(_image, bytes) && run({"mkfs.ext4", "-q", "-F", "-m", "0", _image.c_str()}) &&
            run({"mount", "-o", "loop", _image.c_str(), _at.c_str()})) {
            _mounted = true;
            return;
        }
        _why += ", nor a file-system image through a loop device";
        std::filesystem::remove(_image);
        _image.clear();
    }
    ~SmallDisk()
    {
        release();
        if (_mounted) ::umount2(_at.c_str(), MNT_DETACH);
        if (!_image.empty()) std::filesystem::remove(_image);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return _mounted; }
    const std::string &why() const { return _why; }
    const std::filesystem::path &folder() const { return _at; }

    // Fills the disk up with a file of its own, then gives back about `left` bytes of it; false
    // when the disk never filled.
    bool fill(size_t left)
    {
        const std::filesystem::path filler = _at / "filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const std::vector<char> chunk(64 * 1024, 'f');
        off_t written = 0;
        bool full = false;
        for (;;) {
            const ssize_t n = ::write(fd, chunk.data(), chunk.size());
            if (n > 0) {
                written += n;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            full = n < 0 && errno == ENOSPC;
            break;
        }
        const bool kept = full && ::ftruncate(fd, written > off_t(left) ? written - off_t(left) : 0) == 0 &&
            ::fsync(fd) == 0;
        ::close(fd);
        _filled = true;
        return kept;
    }
    // Removes the filler: the disk has room again.
    void release()
    {
        if (!_filled) return;
        std::filesystem::remove(_at / "filler");
        _filled = false;
    }

private:
    static bool makeImage(const std::filesystem::path &image, size_t bytes)
    {
        const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const bool sized = ::ftruncate(fd, off_t(bytes)) == 0;
        ::close(fd);
        return sized;
    }
    static bool run(std::vector<const char *> argv)
    {
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid < 0) return false;
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            ::execvp(argv[0], const_cast<char *const *>(argv.data()));
            ::_exit(127);
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::filesystem::path _at;
    std::string _image;
    std::string _why;
    bool _mounted = false;
    bool _filled = false;
};

} // namespace testing_support
