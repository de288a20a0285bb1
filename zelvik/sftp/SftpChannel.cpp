#include "zelvik/sftp/SftpChannel.h"

#include "zelvik/sftp/FileLists.h"

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <memory>
#include <stdexcept>

namespace zelvik::sftp {

namespace {

using Attributes = std::unique_ptr<sftp_attributes_struct, void (*)(sftp_attributes)>;

void fillFrom(wire::FileItem &item, const sftp_attributes_struct &a)
{
    if (a.flags & SSH_FILEXFER_ATTR_SIZE) item.size = a.size;
    if (a.flags & SSH_FILEXFER_ATTR_ACMODTIME) item.modified = static_cast<int64_t>(a.mtime);
    if (a.flags & SSH_FILEXFER_ATTR_PERMISSIONS) item.mode = a.permissions & 07777;
    if (a.flags & SSH_FILEXFER_ATTR_UIDGID) {
        item.uid = a.uid;
        item.gid = a.gid;
    }
}

} // namespace

SftpChannel &SftpChannel::of(transport::ConnectionScope &scope)
{
    if (auto *open = dynamic_cast<SftpChannel *>(scope.attachment.get())) return *open;
    auto channel = std::make_unique<SftpChannel>(scope.session);
    SftpChannel &ref = *channel;
    scope.attachment = std::move(channel);
    return ref;
}

SftpChannel::SftpChannel(ssh_session session) : _session(session)
{
    _sftp = sftp_new(_session);
    if (_sftp == nullptr)
        throw std::runtime_error(std::string("the server did not open a file channel: ") + ssh_get_error(_session));
    if (sftp_init(_sftp) != SSH_OK) {
        const std::string why = ssh_get_error(_session);
        sftp_free(_sftp);
        _sftp = nullptr;
        throw std::runtime_error("the server offers no file transfer (SFTP)" + (why.empty() ? "" : ": " + why));
    }
}

SftpChannel::~SftpChannel()
{
    if (_sftp == nullptr) return;
    // The connection may be ending: nothing waits for the server's answer.
    const int wasBlocking = ssh_is_blocking(_session);
    ssh_set_blocking(_session, 0);
    sftp_free(_sftp);
    ssh_set_blocking(_session, wasBlocking);
}

void SftpChannel::fail(const std::string &path)
{
    switch (sftp_get_error(_sftp)) {
    case SSH_FX_NO_SUCH_FILE:
    case SSH_FX_NO_SUCH_PATH:
        throw std::runtime_error(path + ": no such file or folder");
    case SSH_FX_PERMISSION_DENIED:
        throw std::runtime_error(path + ": permission denied");
    default:
        break;
    }
    if (!ssh_is_connected(_session)) throw std::runtime_error("the connection was lost");
    const std::string why = ssh_get_error(_session);
    throw std::runtime_error(path + ": " + (why.empty() ? std::string("the server refused") : why));
}

std::string SftpChannel::home()
{
    char *path = sftp_canonicalize_path(_sftp, ".");
    if (path == nullptr) fail(".");
    std::string home = path;
    ssh_string_free_char(path);
    return home;
}

std::vector<wire::FileItem> SftpChannel::list(const std::string &path)
{
    sftp_dir dir = sftp_opendir(_sftp, path.c_str());
    if (dir == nullptr) fail(path);
    std::unique_ptr<sftp_dir_struct, int (*)(sftp_dir)> closer(dir, &sftp_closedir);
    std::vector<wire::FileItem> items;
    while (true) {
        Attributes entry(sftp_readdir(_sftp, dir), &sftp_attributes_free);
        if (!entry) break;
        if (entry->name == nullptr) continue;
        const std::string name = entry->name;
        if (name == "." || name == ".." || name.find('/') != std::string::npos) continue;
        wire::FileItem item;
        item.name = name;
        item.path = childPath(path, name);
        item.isLink = entry->type == SSH_FILEXFER_TYPE_SYMLINK;
        item.isDir = entry->type == SSH_FILEXFER_TYPE_DIRECTORY;
        fillFrom(item, *entry);
        if (item.isLink) {
            // A link counts as what it points at; a dangling one stays a plain entry.
            Attributes target(sftp_stat(_sftp, item.path.c_str()), &sftp_attributes_free);
            if (target) item.isDir = target->type == SSH_FILEXFER_TYPE_DIRECTORY;
        }
        items.push_back(std::move(item));
    }
    if (!sftp_dir_eof(dir)) fail(path);
    sortByName(items);
    return items;
}

} // namespace zelvik::sftp
