#include "zelvik/keys/KeyExportOps.h"

#include "zelvik/Implement.h"
#include "zelvik/keys/AuthorizedKeys.h"
#include "zelvik/sftp/SftpChannel.h"
#include "zelvik/sftp/SftpOps.h"

#include "core_api/wire/ops/ToolsOps.h"

#include <memory>

namespace zelvik::keys {

namespace {

constexpr uint32_t kFolderMode = 0700;
constexpr uint32_t kFileMode = 0600;
// An authorized_keys file larger than this is not one a person keeps; it is refused, not read.
constexpr uint64_t kMaxFileBytes = 4 * 1024 * 1024;
constexpr uint32_t kReadChunk = 32 * 1024;

bool missing(const sftp::SftpError &error) { return error.status() == sftp::StatusCode::NoSuchFile; }

std::optional<sftp::Attrs> statIfThere(sftp::SftpClient &client, const std::string &path)
{
    try {
        return client.lstat(path);
    } catch (const sftp::SftpError &error) {
        if (missing(error)) return std::nullopt;
        throw;
    }
}

std::string readAll(sftp::SftpClient &client, const std::string &path, uint64_t size)
{
    const std::string handle = client.open(path, sftp::kOpenRead);
    std::string out;
    try {
        while (out.size() < size) {
            const auto chunk = client.read(handle, out.size(), kReadChunk, path);
            if (!chunk || chunk->empty()) break;
            out += *chunk;
        }
    } catch (...) {
        client.close(handle, path);
        throw;
    }
    client.close(handle, path);
    return out;
}

// Adds the key when it is not there yet: "Added", or the text that says it was there.
std::string exportKey(sftp::SftpChannel &channel, const AuthorizedLine &key)
{
    sftp::SftpClient &client = channel.client();
    const std::string folder = channel.home() + "/.ssh";
    const std::optional<sftp::Attrs> folderAttrs = statIfThere(client, folder);
    if (!folderAttrs) {
        sftp::Attrs mode;
        mode.permissions = kFolderMode;
        client.mkdir(folder, mode);
        // The server's umask may have taken bits away; sshd wants exactly the owner's.
        client.setstat(folder, mode);
    } else if (!folderAttrs->isDir()) {
        throw std::runtime_error(folder + " is not a folder");
    }
    const std::string path = folder + "/authorized_keys";
    const std::optional<sftp::Attrs> fileAttrs = statIfThere(client, path);
    std::string existing;
    if (fileAttrs) {
        if (!fileAttrs->isRegular()) throw std::runtime_error(path + " is not a file");
        const uint64_t size = fileAttrs->size.value_or(0);
        if (size > kMaxFileBytes) throw std::runtime_error(path + " is too large to check");
        existing = readAll(client, path, size);
        if (holdsKey(existing, key)) return "Already there";
    }
    sftp::Attrs mode;
    mode.permissions = kFileMode;
    const std::string handle = client.open(path, sftp::kOpenWrite | sftp::kOpenCreate | sftp::kOpenAppend,
                                           fileAttrs ? sftp::Attrs{} : mode);
    try {
        const std::string text = (existing.empty() || existing.back() == '\n' ? "" : "\n") + key.line + "\n";
        client.write(handle, existing.size(), text, path);
    } catch (...) {
        client.close(handle, path);
        throw;
    }
    client.close(handle, path);
    if (!fileAttrs) client.setstat(path, mode);
    return "Added";
}

} // namespace

void implementKeyExportOperation(Dispatcher &d)
{
    using Export = wire::ops::tools::KeyExport;
    implement<Export>(d, [](TypedReply<std::string> reply, uint64_t connectionId, std::string publicKey) {
        const std::optional<AuthorizedLine> key = authorizedLine(publicKey);
        if (!key) {
            reply.fail("The public key must be one line: its type, its key data and an optional comment");
            return;
        }
        auto shared = std::make_shared<TypedReply<std::string>>(std::move(reply));
        transport::ConnectionTask task = [shared, key = *key](transport::ConnectionScope *scope) {
            if (!scope) {
                shared->fail("the connection ended");
                return;
            }
            try {
                shared->ok(exportKey(sftp::SftpChannel::of(*scope), key));
            } catch (const std::exception &e) {
                shared->fail(e.what());
            }
        };
        if (auto error = sftp::queueOnConnection(connectionId, std::move(task))) shared->fail(*error);
    });
}

} // namespace zelvik::keys
