#include "zelvik/sftp/FileLists.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

namespace zelvik::sftp {

namespace {

constexpr int kDeepestLocalFolder = 256;

[[noreturn]] void failErrno(const std::string &path, int error)
{
    if (error == EEXIST) throw std::runtime_error(path + ": already exists");
    if (error == ENOENT) throw std::runtime_error(path + ": no such file or folder");
    if (error == EACCES || error == EPERM) throw std::runtime_error(path + ": permission denied");
    throw std::runtime_error(path + ": " + std::strerror(error));
}

void requireAbsolute(const std::string &path)
{
    if (path.empty() || path.front() != '/') throw std::runtime_error(path + ": not an absolute path");
}

// The path without trailing slashes, so that a link named with one is not followed.
std::string trimmed(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

class Fd {
public:
    explicit Fd(int fd) : _fd(fd) { }
    ~Fd()
    {
        if (_fd >= 0) ::close(_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return _fd; }
    int release() { return std::exchange(_fd, -1); }

private:
    int _fd;
};

wire::FileItem itemFromStat(const std::string &name, const std::string &path, const struct stat &own)
{
    wire::FileItem item;
    item.name = name;
    item.path = path;
    item.isLink = S_ISLNK(own.st_mode);
    item.isDir = S_ISDIR(own.st_mode);
    item.size = static_cast<uint64_t>(own.st_size);
    item.modified = static_cast<int64_t>(own.st_mtime);
    item.mode = static_cast<uint32_t>(own.st_mode);
    item.uid = static_cast<uint32_t>(own.st_uid);
    item.gid = static_cast<uint32_t>(own.st_gid);
    return item;
}

// Removes the entry `name` of the folder `parent` with everything inside it, working through
// descriptors so that a folder swapped for a link meanwhile is never entered.
void removeAt(int parent, const std::string &name, const std::string &shown, int depth)
{
    if (depth > kDeepestLocalFolder) throw std::runtime_error(shown + ": folders are nested too deep to delete");
    struct stat own { };
    if (::fstatat(parent, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) failErrno(shown, errno);
    if (!S_ISDIR(own.st_mode)) {
        if (::unlinkat(parent, name.c_str(), 0) != 0) failErrno(shown, errno);
        return;
    }
    Fd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) failErrno(shown, errno);
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::fdopendir(fd.get()), &::closedir);
    if (!dir) failErrno(shown, errno);
    fd.release();
    std::vector<std::string> names;
    while (true) {
        errno = 0;
        const dirent *entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) failErrno(shown, errno);
            break;
        }
        const std::string child = entry->d_name;
        if (child != "." && child != "..") names.push_back(child);
    }
    for (const auto &child : names) removeAt(::dirfd(dir.get()), child, childPath(shown, child), depth + 1);
    dir.reset();
    if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) failErrno(shown, errno);
}

} // namespace

std::string childPath(const std::string &folder, const std::string &name)
{
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

void sortByName(std::vector<wire::FileItem> &items)
{
    std::sort(items.begin(), items.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
}

bool isPlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::string baseName(const std::string &path)
{
    const std::string clean = trimmed(path);
    const size_t slash = clean.rfind('/');
    if (slash == std::string::npos || clean == "/") return clean;
    return clean.substr(slash + 1);
}

namespace {

constexpr uint32_t kEscapeBase = 0x10FF00;
constexpr uint32_t kEscapeFirst = 0x10FF80;

// The length of the valid UTF-8 sequence at `i` (no overlong forms, surrogates or code points
// past U+10FFFF) and its code point; 0 when there is none. `incomplete` tells a sequence that
// is valid so far but cut by the end.
size_t utf8At(std::string_view s, size_t i, uint32_t &code, bool *incomplete = nullptr)
{
    if (incomplete) *incomplete = false;
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        code = b;
        return 1;
    }
    size_t length = 0;
    uint32_t low = 0;
    if (b >= 0xC2 && b <= 0xDF) length = 2, low = 0x80;
    else if (b >= 0xE0 && b <= 0xEF) length = 3, low = 0x800;
    else if (b >= 0xF0 && b <= 0xF4) length = 4, low = 0x10000;
    if (length == 0) return 0;
    code = b & (0x7F >> length);
    size_t n = 1;
    while (n < length && i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) {
        code = code << 6 | (static_cast<unsigned char>(s[i + n]) & 0x3F);
        ++n;
    }
    if (n < length) {
        if (incomplete) *incomplete = i + n == s.size();
        return 0;
    }
    if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

void appendUtf8(std::string &out, uint32_t code)
{
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xC0 | code >> 6));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(char(0xE0 | code >> 12));
        out.push_back(char(0x80 | (code >> 6 & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else {
        out.push_back(char(0xF0 | code >> 18));
        out.push_back(char(0x80 | (code >> 12 & 0x3F)));
        out.push_back(char(0x80 | (code >> 6 & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
}

} // namespace

std::string textFromBytes(std::string_view bytes, bool cut)
{
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        uint32_t code = 0;
        bool incomplete = false;
        const size_t length = utf8At(bytes, i, code, &incomplete);
        if (length > 0) {
            out.append(bytes.substr(i, length));
            i += length;
            continue;
        }
        // Cut off by the end of what was read: the rest of it is in the file, not a fault.
        if (cut && incomplete) break;
        out += kReplacement;
        ++i;
    }
    return out;
}

std::string pathToWire(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        uint32_t code = 0;
        const size_t length = utf8At(bytes, i, code);
        if (length > 0 && code < kEscapeFirst) {
            out.append(bytes.substr(i, length));
            i += length;
            continue;
        }
        // A stray byte, or each byte of a character in the escape range.
        for (size_t end = i + std::max<size_t>(length, 1); i < end; ++i)
            appendUtf8(out, kEscapeBase + static_cast<unsigned char>(bytes[i]));
    }
    return out;
}

std::string pathFromWire(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        uint32_t code = 0;
        const size_t length = utf8At(text, i, code);
        if (length == 0) {
            // Not from the app's strings; kept as it came.
            out.push_back(text[i++]);
            continue;
        }
        if (code >= kEscapeFirst) out.push_back(static_cast<char>(code - kEscapeBase));
        else out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

wire::EditFile createdFile(const std::string &path, wire::FileItem item)
{
    wire::EditFile file;
    file.path = path;
    file.item = std::move(item);
    // The version read: its size and modification time (an empty file has nothing to hash).
    file.stamp.field0 = file.item.size;
    file.stamp.field1 = file.item.modified;
    return file;
}

std::string localHome()
{
    if (const char *home = std::getenv("HOME"); home && *home == '/') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir == '/')
        return found->pw_dir;
    throw std::runtime_error("this computer names no home folder for the user");
}

std::vector<wire::FileItem> listLocalFolder(const std::string &path)
{
    requireAbsolute(path);
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(path.c_str()), &::closedir);
    if (!dir) failErrno(path, errno);
    std::vector<wire::FileItem> items;
    while (true) {
        errno = 0;
        const dirent *entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) failErrno(path, errno);
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string child = childPath(path, name);
        // Relative to the open folder: no walk of the whole path for each of many entries.
        struct stat own { };
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) continue; // gone meanwhile
        wire::FileItem item = itemFromStat(name, child, own);
        struct stat target { };
        if (item.isLink && ::fstatat(::dirfd(dir.get()), entry->d_name, &target, 0) == 0)
            item.isDir = S_ISDIR(target.st_mode);
        items.push_back(std::move(item));
    }
    sortByName(items);
    return items;
}

void makeLocalFolder(const std::string &path)
{
    requireAbsolute(path);
    if (::mkdir(path.c_str(), 0777) != 0) failErrno(path, errno);
}

void renameLocal(const std::string &from, const std::string &to)
{
    requireAbsolute(from);
    requireAbsolute(to);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    const int error = errno;
    if (error == EEXIST) failErrno(to, error);
    if (error != EINVAL && error != ENOSYS) failErrno(from, error);
    // A file system without the no-replace flag: look first.
    struct stat existing { };
    if (::lstat(to.c_str(), &existing) == 0) failErrno(to, EEXIST);
    if (::rename(from.c_str(), to.c_str()) != 0) failErrno(from, errno);
}

void deleteLocal(const std::string &path)
{
    requireAbsolute(path);
    const std::string clean = trimmed(path);
    if (clean == "/") throw std::runtime_error(path + ": the root folder cannot be deleted");
    const size_t slash = clean.rfind('/');
    const std::string parent = slash == 0 ? "/" : clean.substr(0, slash);
    Fd fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) failErrno(path, errno);
    removeAt(fd.get(), clean.substr(slash + 1), path, 0);
}

void changeLocalMode(const std::string &path, uint32_t mode)
{
    requireAbsolute(path);
    if (::chmod(path.c_str(), static_cast<mode_t>(mode & 07777)) != 0) failErrno(path, errno);
}

void changeLocalOwner(const std::string &path, std::optional<uint32_t> uid, std::optional<uint32_t> gid)
{
    requireAbsolute(path);
    if (!uid && !gid) return;
    // -1 leaves that id as it is.
    if (::chown(path.c_str(), uid ? static_cast<uid_t>(*uid) : static_cast<uid_t>(-1),
                gid ? static_cast<gid_t>(*gid) : static_cast<gid_t>(-1)) != 0)
        failErrno(path, errno);
}

std::string readLocalText(const std::string &path, uint64_t maxBytes)
{
    requireAbsolute(path);
    // Not blocking, so that a named pipe cannot hold the open up.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) failErrno(path, errno);
    struct stat own { };
    if (::fstat(fd.get(), &own) != 0) failErrno(path, errno);
    if (!S_ISREG(own.st_mode)) throw std::runtime_error(path + ": not a file");
    std::string content;
    const uint64_t wanted = maxBytes == UINT64_MAX ? maxBytes : maxBytes + 1;
    char buffer[65536];
    while (content.size() < wanted) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, wanted - content.size()));
        const ssize_t got = ::read(fd.get(), buffer, n);
        if (got < 0) {
            if (errno == EINTR) continue;
            failErrno(path, errno);
        }
        if (got == 0) break;
        content.append(buffer, static_cast<size_t>(got));
    }
    const bool cut = content.size() > maxBytes;
    if (cut) content.resize(maxBytes);
    return textFromBytes(content, cut);
}

wire::EditFile createLocalFile(const std::string &path)
{
    requireAbsolute(path);
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0) failErrno(path, errno);
    struct stat own { };
    if (::fstat(fd.get(), &own) != 0) failErrno(path, errno);
    return createdFile(path, itemFromStat(baseName(path), path, own));
}

} // namespace zelvik::sftp
