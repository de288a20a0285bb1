#include "zelvik/edit/RemoteEdit.h"

#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/crypto/Sodium.h"
#include "zelvik/sftp/FileLists.h"
#include "zelvik/sftp/SftpChannel.h"

#include <chrono>
#include <map>
#include <mutex>
#include <utility>

namespace zelvik::edit {

namespace {

using sftp::Attrs;
using sftp::SftpClient;
using sftp::SftpError;
using sftp::StatusCode;

bool isStatus(const SftpError &e, StatusCode code) { return e.status() == code; }

// The entry of `path` following links; none when nothing is there.
std::optional<Attrs> statIfThere(SftpClient &client, const std::string &path)
{
    try {
        return client.stat(path);
    } catch (const SftpError &e) {
        if (isStatus(e, StatusCode::NoSuchFile)) return std::nullopt;
        throw;
    }
}

// The file a link points at, else the path itself.
std::string followLink(SftpClient &client, const std::string &path)
{
    try {
        if (client.lstat(path).isLink()) return client.realpath(path);
    } catch (const SftpError &e) {
        if (!isStatus(e, StatusCode::NoSuchFile)) throw;
    }
    return path;
}

// Closes a handle on the way out of a failure, keeping the first error.
void closeQuietly(SftpClient &client, const std::string &handle, const std::string &path)
{
    if (!client.usable()) return;
    try {
        client.close(handle, path);
    } catch (const SftpError &) { }
}

// The whole file, or none when it holds more than `limit` bytes.
std::optional<std::vector<uint8_t>> readWhole(SftpClient &client, const std::string &path, uint64_t limit, Attrs &attrs)
{
    const std::string handle = client.open(path, sftp::kOpenRead);
    std::string content;
    try {
        attrs = client.fstat(handle, path);
        if (attrs.size && *attrs.size > limit) {
            client.close(handle, path);
            return std::nullopt;
        }
        sftp::RemoteFileReader::Options options;
        options.path = path;
        options.end = limit + 1; // one byte more tells a file that grew past the limit
        options.sizeHint = attrs.size;
        sftp::RemoteFileReader reader(
            client, handle, [&](std::string_view bytes) { content.append(bytes); }, options);
        while (!reader.step(sftp::Budget::unlimited())) { }
    } catch (...) {
        closeQuietly(client, handle, path);
        throw;
    }
    client.close(handle, path);
    if (content.size() > limit) return std::nullopt;
    attrs.size = content.size();
    return std::vector<uint8_t>(content.begin(), content.end());
}

wire::EditFile editFile(const std::string &path, const Attrs &attrs, std::vector<uint8_t> content)
{
    wire::EditFile file;
    file.path = path;
    file.item = sftp::itemFromAttrs(sftp::baseName(path), path, attrs);
    file.stamp = stampOf(file.item, content);
    file.content = std::move(content);
    return file;
}

void writeAll(SftpClient &client, const std::string &handle, const std::vector<uint8_t> &content,
              const std::string &path)
{
    size_t at = 0;
    sftp::RemoteFileWriter::Options options;
    options.path = path;
    sftp::RemoteFileWriter writer(
        client, handle,
        [&](char *into, size_t max) {
            const size_t n = std::min(max, content.size() - at);
            std::copy_n(content.data() + at, n, into);
            at += n;
            return n;
        },
        options);
    while (!writer.step(sftp::Budget::unlimited())) { }
}

// Renames `from` over `to` in one step where the server can (OpenSSH's posix-rename); else
// removes `to` first, as version 3's rename refuses an existing target.
void renameOver(SftpClient &client, const std::string &from, const std::string &to)
{
    if (client.hasExtension("posix-rename@openssh.com")) {
        const uint32_t id = client.nextId();
        std::optional<SftpError> failure;
        bool answered = false;
        client.send(id,
                    sftp::PacketWriter(sftp::PacketType::Extended, id)
                        .string("posix-rename@openssh.com")
                        .string(from)
                        .string(to)
                        .finish(),
                    [&](const sftp::Reply &reply) {
                        answered = true;
                        if (reply.type != sftp::PacketType::Status) {
                            failure = SftpError(to + ": the server answered the rename oddly");
                            return;
                        }
                        SftpError error = SftpClient::statusError(reply, to);
                        if (error.status() != StatusCode::Ok) failure = error;
                    });
        client.wait([&] { return answered; });
        if (failure) throw *failure;
        return;
    }
    client.remove(to);
    client.rename(from, to);
}

constexpr size_t kSiblingHexDigits = 12;

std::string folderOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string hiddenSibling(const std::string &path)
{
    return folderOf(path) + "." + nameOf(path) + ".qv-" +
        crypto::Sodium::hex(crypto::Sodium::randomBytes(kSiblingHexDigits / 2)) + ".tmp";
}

// True for exactly the names hiddenSibling gives the file `name`.
bool isSiblingName(std::string_view entry, const std::string &name)
{
    const std::string head = "." + name + ".qv-";
    const std::string_view tail = ".tmp";
    if (entry.size() != head.size() + kSiblingHexDigits + tail.size()) return false;
    if (entry.substr(0, head.size()) != head || entry.substr(entry.size() - tail.size()) != tail) return false;
    for (const char c : entry.substr(head.size(), kSiblingHexDigits))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Hidden copies that a save could not remove (its connection dropped), by server and file, for
// the rest of the run: the next open or save of that file on any connection to the server
// removes them by name, without listing the folder.
class Leftovers {
public:
    static Leftovers &instance()
    {
        // Never destroyed: connection threads may still use it while the process exits.
        static auto *leftovers = new Leftovers;
        return *leftovers;
    }

    void add(const std::string &server, const std::string &path, const std::string &sibling)
    {
        const std::lock_guard lock(_mutex);
        // Bounded: each name is one cut save; past the bound the folder sweep is left to find them.
        if (_count >= kMost) return;
        _names[{server, path}].push_back(sibling);
        ++_count;
    }

    std::vector<std::string> take(const std::string &server, const std::string &path)
    {
        const std::lock_guard lock(_mutex);
        auto found = _names.find({server, path});
        if (found == _names.end()) return {};
        std::vector<std::string> names = std::move(found->second);
        _names.erase(found);
        _count -= names.size();
        return names;
    }

    // True when the folder sweep of `path` on `server` is due (at most one per file per
    // kSweepEvery), and marks it done.
    bool sweepDue(const std::string &server, const std::string &path)
    {
        const auto now = std::chrono::steady_clock::now();
        const std::lock_guard lock(_mutex);
        auto [at, fresh] = _swept.try_emplace({server, path}, now);
        if (!fresh && now - at->second < kSweepEvery) return false;
        at->second = now;
        if (_swept.size() > kMost) _swept.clear();
        return true;
    }

    static constexpr auto kSweepEvery = std::chrono::minutes(10);

private:
    using Key = std::pair<std::string, std::string>;
    static constexpr size_t kMost = 4096;
    std::mutex _mutex;
    std::map<Key, std::vector<std::string>> _names;
    size_t _count = 0;
    std::map<Key, std::chrono::steady_clock::time_point> _swept;
};

// Removes a hidden copy only while it is still a plain file of our exact name: a link or a
// folder of that name was put there by someone else. Throws when the session breaks.
enum class Removal { Gone, Kept, Failed };
Removal removeSibling(SftpClient &client, const std::string &sibling)
{
    try {
        if (!client.lstat(sibling).isRegular()) return Removal::Kept;
        client.remove(sibling);
        return Removal::Gone;
    } catch (const SftpError &e) {
        if (isStatus(e, StatusCode::NoSuchFile)) return Removal::Gone;
        if (!client.usable()) throw;
        return Removal::Failed;
    }
}

// The remembered copies of `path` on `server`; those the server does not let go are kept for
// another try.
void removeRemembered(SftpClient &client, const std::string &server, const std::string &path)
{
    if (server.empty()) return;
    std::vector<std::string> names = Leftovers::instance().take(server, path);
    for (size_t i = 0; i < names.size(); ++i) {
        Removal removal = Removal::Failed;
        try {
            removal = removeSibling(client, names[i]);
        } catch (const SftpError &) {
            for (size_t rest = i; rest < names.size(); ++rest) Leftovers::instance().add(server, path, names[rest]);
            return;
        }
        if (removal == Removal::Failed) Leftovers::instance().add(server, path, names[i]);
    }
}

// Entries of a folder read at most in a sweep: one request per about a hundred, so a huge folder
// costs a bounded wait (and a copy among the entries not read stays until a later sweep).
constexpr size_t kSweepEntries = 10'000;
// A copy not written for this long (by the server's clock) belongs to no save still running.
constexpr uint32_t kSweepAgeSeconds = 600;

// Removes the hidden copies of `path` that earlier runs or other computers left, judged by the
// server's own time `now`: names of exactly our pattern, plain files, untouched for a while.
void sweepOld(SftpClient &client, const std::string &server, const std::string &path, uint32_t now)
{
    if (now < kSweepAgeSeconds || !Leftovers::instance().sweepDue(server, path)) return;
    const std::string folder = folderOf(path);
    const std::string name = nameOf(path);
    std::vector<std::string> old;
    const std::string listed = folder.empty() ? std::string(".") : folder;
    const std::string handle = client.opendir(listed);
    try {
        size_t seen = 0;
        while (seen < kSweepEntries) {
            auto entries = client.readdir(handle, listed);
            if (!entries) break;
            seen += entries->size();
            for (const sftp::NameEntry &entry : *entries) {
                if (!isSiblingName(entry.name, name) || !entry.attrs.isRegular() || !entry.attrs.mtime) continue;
                if (*entry.attrs.mtime <= now - kSweepAgeSeconds) old.push_back(folder + entry.name);
            }
        }
    } catch (...) {
        closeQuietly(client, handle, listed);
        throw;
    }
    client.close(handle, listed);
    for (const std::string &sibling : old) removeSibling(client, sibling);
}

wire::EditSaveSaved savedAs(SftpClient &client, const std::string &path, const std::vector<uint8_t> &content)
{
    const Attrs attrs = client.stat(path);
    wire::EditSaveSaved saved;
    saved.item = sftp::itemFromAttrs(sftp::baseName(path), path, attrs);
    saved.stamp = stampOf(saved.item, content);
    return saved;
}

} // namespace

wire::EditStamp stampOf(const wire::FileItem &item, const std::vector<uint8_t> &content)
{
    wire::EditStamp stamp;
    stamp.field0 = item.size;
    stamp.field1 = item.modified;
    stamp.field2 = crypto::Sodium::hex(crypto::Sodium::keyedHash(crypto::SecureBytes(), content).bytes());
    return stamp;
}

wire::EditOpen openForEdit(SftpClient &client, const std::string &server, const std::string &asked, uint64_t limit)
{
    const std::string path = followLink(client, asked);
    removeRemembered(client, server, path);
    const Attrs attrs = client.stat(path);
    if (!attrs.isRegular()) return wire::EditOpenNotAFile{asked};
    if (attrs.size && *attrs.size > limit) return wire::EditOpenTooLarge{path, *attrs.size};
    Attrs read;
    auto content = readWhole(client, path, limit, read);
    if (!content) return wire::EditOpenTooLarge{path, read.size.value_or(limit + 1)};
    return wire::EditOpenOpened{editFile(path, read, std::move(*content))};
}

wire::EditSave saveEdited(SftpClient &client, const std::string &server, const std::string &asked,
                          const std::vector<uint8_t> &content, const std::optional<wire::EditStamp> &expected,
                          wire::SaveWay way, uint64_t limit)
{
    if (content.size() > limit) throw SftpError(asked + ": larger than the editor writes");
    const std::string path = followLink(client, asked);
    removeRemembered(client, server, path);
    const std::optional<Attrs> current = statIfThere(client, path);
    if (current && !current->isRegular()) throw SftpError(path + ": not a file");
    const auto currentItem = [&]() -> std::optional<wire::FileItem> {
        if (!current) return std::nullopt;
        return sftp::itemFromAttrs(sftp::baseName(path), path, *current);
    };

    if (expected) {
        if (!current) return wire::EditSaveChanged{std::nullopt};
        Attrs now;
        std::optional<std::vector<uint8_t>> bytes;
        try {
            bytes = readWhole(client, path, limit, now);
        } catch (const SftpError &e) {
            // A file the login cannot even read cannot be written either.
            if (isStatus(e, StatusCode::PermissionDenied)) return wire::EditSavePermissionDenied{};
            throw;
        }
        if (!bytes) throw SftpError(path + ": changed on the server and is now larger than the editor opens");
        // The server already holds this very text: an earlier save whose answer the connection
        // lost after the rename. Nobody's change is overwritten, and nothing is left to write.
        if (*bytes == content) return savedAs(client, path, content);
        wire::EditFile there = editFile(path, now, std::move(*bytes));
        if (there.stamp.field0 != expected->field0 || there.stamp.field1 != expected->field1 ||
            there.stamp.field2 != expected->field2)
            return wire::EditSaveChanged{std::move(there)};
    }

    if (way == wire::SaveWay::InPlace && current) {
        std::string handle;
        try {
            handle = client.open(path, sftp::kOpenWrite | sftp::kOpenTruncate);
        } catch (const SftpError &e) {
            if (isStatus(e, StatusCode::PermissionDenied)) return wire::EditSavePermissionDenied{};
            throw;
        }
        try {
            writeAll(client, handle, content, path);
        } catch (...) {
            closeQuietly(client, handle, path);
            throw;
        }
        client.close(handle, path);
        return savedAs(client, path, content);
    }

    // The safe way: a hidden sibling, put in place by one rename.
    const std::string temp = hiddenSibling(path);
    Attrs create;
    create.permissions = current && current->permissions ? (*current->permissions & 07777u) : 0644u;
    // Removes the copy after a failure, or remembers it when the connection does not let us
    // (also when the creation's answer was lost: the random name is nobody else's).
    const auto dropTemp = [&] {
        bool gone = false;
        try {
            gone = client.usable() && removeSibling(client, temp) != Removal::Failed;
        } catch (const SftpError &) { }
        if (!gone && !server.empty()) Leftovers::instance().add(server, path, temp);
    };
    std::string handle;
    try {
        handle = client.open(temp, sftp::kOpenWrite | sftp::kOpenCreate | sftp::kOpenExclusive, create);
    } catch (const SftpError &e) {
        if (isStatus(e, StatusCode::PermissionDenied)) return wire::EditSaveFolderNotWritable{currentItem()};
        if (!client.usable()) dropTemp();
        throw;
    }
    try {
        const Attrs made = client.fstat(handle, temp);
        if (current && current->uid && made.uid && (*made.uid != *current->uid || made.gid != current->gid)) {
            Attrs owner;
            owner.uid = current->uid;
            owner.gid = current->gid;
            bool kept = true;
            try {
                client.fsetstat(handle, owner, temp);
            } catch (const SftpError &) {
                kept = false;
            }
            if (!kept && *made.uid != *current->uid && way == wire::SaveWay::Replace) {
                closeQuietly(client, handle, temp);
                dropTemp();
                return wire::EditSaveOwnerWouldChange{current->uid, current->gid};
            }
            if (!kept && made.gid != current->gid) {
                // The login's own file may still join the original's group.
                Attrs group;
                group.uid = made.uid;
                group.gid = current->gid;
                try {
                    client.fsetstat(handle, group, temp);
                } catch (const SftpError &) { }
            }
        }
        // The server's umask may have narrowed the permissions asked at creation.
        Attrs mode;
        mode.permissions = create.permissions;
        client.fsetstat(handle, mode, temp);
        writeAll(client, handle, content, temp);
        client.close(handle, temp);
        handle.clear();
        renameOver(client, temp, path);
    } catch (...) {
        if (!handle.empty()) closeQuietly(client, handle, temp);
        dropTemp();
        throw;
    }
    wire::EditSaveSaved saved = savedAs(client, path, content);
    try {
        if (!server.empty() && saved.item.modified) sweepOld(client, server, path, uint32_t(*saved.item.modified));
    } catch (const SftpError &) {
        // The file is saved; the sweep comes again with a later save.
    }
    return saved;
}

} // namespace zelvik::edit
