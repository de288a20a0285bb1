#include "zelvik/sftp/FileLists.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace zelvik::sftp {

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
    if (path.empty() || path.front() != '/') throw std::runtime_error(path + ": not an absolute path");
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(path.c_str()), &::closedir);
    if (!dir) throw std::runtime_error(path + ": " + std::strerror(errno));
    std::vector<wire::FileItem> items;
    while (true) {
        errno = 0;
        const dirent *entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) throw std::runtime_error(path + ": " + std::strerror(errno));
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        wire::FileItem item;
        item.name = name;
        item.path = childPath(path, name);
        struct stat own { };
        if (::lstat(item.path.c_str(), &own) != 0) continue; // gone meanwhile
        item.isLink = S_ISLNK(own.st_mode);
        struct stat target = own;
        if (item.isLink && ::stat(item.path.c_str(), &target) != 0) target = own; // a dangling link
        item.isDir = S_ISDIR(target.st_mode);
        item.size = static_cast<uint64_t>(own.st_size);
        item.modified = static_cast<int64_t>(own.st_mtime);
        item.mode = static_cast<uint32_t>(own.st_mode & 07777);
        item.uid = static_cast<uint32_t>(own.st_uid);
        item.gid = static_cast<uint32_t>(own.st_gid);
        items.push_back(std::move(item));
    }
    sortByName(items);
    return items;
}

} // namespace zelvik::sftp
