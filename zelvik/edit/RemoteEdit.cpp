#include "zelvik/edit/RemoteEdit.h"

#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/crypto/Sodium.h"
#include "zelvik/sftp/FileLists.h"
#include "zelvik/sftp/SftpChannel.h"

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

void removeQuietly(SftpClient &client, const std::string &path)
{
    if (!client.usable()) return;
    try {
        client.remove(path);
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

std::string hiddenSibling(const std::string &path)
{
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + ".qv-" + crypto::Sodium::hex(crypto::Sodium::randomBytes(6)) + ".tmp";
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

wire::EditOpen openForEdit(SftpClient &client, const std::string &asked, uint64_t limit)
{
    const std::string path = followLink(client, asked);
    const Attrs attrs = client.stat(path);
    if (!attrs.isRegular()) return wire::EditOpenNotAFile{asked};
    if (attrs.size && *attrs.size > limit) return wire::EditOpenTooLarge{path, *attrs.size};
    Attrs read;
    auto content = readWhole(client, path, limit, read);
    if (!content) return wire::EditOpenTooLarge{path, read.size.value_or(limit + 1)};
    return wire::EditOpenOpened{editFile(path, read, std::move(*content))};
}

wire::EditSave saveEdited(SftpClient &client, const std::string &asked, const std::vector<uint8_t> &content,
                          const std::optional<wire::EditStamp> &expected, wire::SaveWay way, uint64_t limit)
{
    if (content.size() > limit) throw SftpError(asked + ": larger than the editor writes");
    const std::string path = followLink(client, asked);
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
    std::string handle;
    try {
        handle = client.open(temp, sftp::kOpenWrite | sftp::kOpenCreate | sftp::kOpenExclusive, create);
    } catch (const SftpError &e) {
        if (isStatus(e, StatusCode::PermissionDenied)) return wire::EditSaveFolderNotWritable{currentItem()};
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
                removeQuietly(client, temp);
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
        removeQuietly(client, temp);
        throw;
    }
    return savedAs(client, path, content);
}

} // namespace zelvik::edit
