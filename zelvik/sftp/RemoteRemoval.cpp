#include "zelvik/sftp/RemoteRemoval.h"

#include "zelvik/sftp/FileLists.h"

#include <optional>
#include <unordered_set>

namespace zelvik::sftp {

namespace {

// Folders nested deeper than this are refused rather than followed (a server that lists a
// folder inside itself).
constexpr int kDeepestRemoteFolder = 256;
// REMOVE requests kept outstanding, and sent per look at the clock.
constexpr size_t kRemoveWindow = 64;
constexpr size_t kRemovesPerTurn = 256;

// Removes `paths` with their requests pipelined; throws the first refusal.
void removeAll(SftpClient &client, const std::vector<std::string> &paths)
{
    std::unordered_set<uint32_t> pending;
    std::optional<SftpError> failed;
    try {
        for (const auto &path : paths) {
            if (pending.size() >= kRemoveWindow)
                client.wait([&] { return pending.size() < kRemoveWindow || failed.has_value(); });
            if (failed) break;
            const uint32_t id = client.nextId();
            pending.insert(id);
            client.send(id, PacketWriter(PacketType::Remove, id).string(path).finish(),
                        [&pending, &failed, id, path](const Reply &reply) {
                            pending.erase(id);
                            if (failed) return;
                            try {
                                SftpClient::expectOk(reply, path);
                            } catch (const SftpError &e) {
                                failed = e;
                            }
                        });
        }
        client.wait([&] { return pending.empty(); });
    } catch (...) {
        for (const uint32_t id : pending) client.forget(id);
        throw;
    }
    if (failed) throw *failed;
}

} // namespace

void RemoteRemoval::list(SftpClient &client, Folder &folder)
{
    for (const auto &entry : client.listFolder(folder.path)) {
        if (entry.name == "." || entry.name == "..") continue;
        if (!isPlainName(entry.name))
            throw SftpError(folder.path +
                            ": the server listed an entry whose name cannot be a file's; nothing more deleted");
        const std::string child = childPath(folder.path, entry.name);
        Attrs attrs = listedAttrs(entry);
        if (!attrs.permissions) attrs = client.lstat(child);
        (attrs.isDir() ? folder.folders : folder.files).push_back(child);
    }
    folder.listed = true;
}

bool RemoteRemoval::step(SftpClient &client, Clock::time_point deadline)
{
    if (_done) return true;
    if (!_started) {
        _started = true;
        if (!client.lstat(_path).isDir()) {
            client.remove(_path);
            _done = true;
            return true;
        }
        _stack.push_back({_path, 0});
    }
    bool first = true;
    while (!_stack.empty()) {
        if (!first && Clock::now() >= deadline) return false;
        first = false;
        Folder &top = _stack.back();
        if (!top.listed) {
            if (top.depth > kDeepestRemoteFolder) throw SftpError(top.path + ": folders are nested too deep to delete");
            list(client, top);
            continue;
        }
        if (!top.files.empty()) {
            const size_t n = std::min(top.files.size(), kRemovesPerTurn);
            std::vector<std::string> batch(top.files.end() - static_cast<std::ptrdiff_t>(n), top.files.end());
            removeAll(client, batch);
            top.files.resize(top.files.size() - n);
            continue;
        }
        if (!top.folders.empty()) {
            Folder inner;
            inner.path = std::move(top.folders.back());
            inner.depth = top.depth + 1;
            top.folders.pop_back();
            _stack.push_back(std::move(inner)); // `top` is not used after this
            continue;
        }
        client.rmdir(top.path);
        _stack.pop_back();
    }
    _done = true;
    return true;
}

} // namespace zelvik::sftp
