#include "zelvik/storage/PrivatePaths.h"

#include "zelvik/crypto/Sodium.h"
#include "zelvik/storage/StorageError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zelvik::storage {

namespace {

std::string errnoText(int error) { return std::strerror(error); }

} // namespace

void PrivatePaths::ensureFolder(const std::filesystem::path &folder)
{
    if (folder.empty()) return;
    const std::filesystem::path absolute = std::filesystem::absolute(folder).lexically_normal();
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path p = absolute; !p.empty(); p = p.parent_path()) {
        struct stat st { };
        if (::lstat(p.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode) && !(S_ISLNK(st.st_mode) && std::filesystem::is_directory(p)))
                throw StorageError(p.string() + " is not a folder");
            break;
        }
        if (errno != ENOENT) throw StorageError("cannot inspect " + p.string() + ": " + errnoText(errno));
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
            throw StorageError("cannot create the folder " + it->string() + ": " + errnoText(errno));
    }
}

bool PrivatePaths::createEmptyFile(const std::filesystem::path &file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return false;
        throw StorageError("cannot create " + file.string() + ": " + errnoText(errno));
    }
    ::close(fd);
    return true;
}

void PrivatePaths::writeFileAtomically(const std::filesystem::path &file, std::span<const uint8_t> bytes)
{
    ensureFolder(file.parent_path());
    const std::filesystem::path temp = file.string() + "." + crypto::Sodium::hex(crypto::Sodium::randomBytes(4)) +
        ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw StorageError("cannot create " + temp.string() + ": " + errnoText(errno));
    int failure = 0;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (!failure && ::fsync(fd) != 0) failure = errno;
    if (::close(fd) != 0 && !failure) failure = errno;
    if (!failure && ::rename(temp.c_str(), file.c_str()) != 0) failure = errno;
    if (failure) {
        ::unlink(temp.c_str());
        throw StorageError("cannot write " + file.string() + ": " + errnoText(failure));
    }
    syncFolder(file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path(), file);
}

void PrivatePaths::syncFolder(const std::filesystem::path &folder, const std::filesystem::path &changed)
{
    // The rename lives in the folder's entries: until they reach the disk, a power cut may
    // bring back the old file (or none).
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int failure = fd < 0 ? errno : 0;
    if (fd >= 0) {
        if (::fsync(fd) != 0) failure = errno;
        ::close(fd);
    }
    if (failure) throw StorageError("cannot write " + changed.string() + ": " + errnoText(failure));
}

} // namespace zelvik::storage
