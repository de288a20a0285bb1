#include "zelvik/sftp/SftpChannel.h"

#include "zelvik/sftp/FileLists.h"
#include "zelvik/sftp/RemoteRemoval.h"

#include <unordered_set>

namespace zelvik::sftp {

namespace {

// Requests of one batch kept outstanding.
constexpr size_t kBatchWindow = 64;

// Requests sent together whose replies are awaited together; the replies that nobody awaits
// any more when it goes are forgotten.
class Batch {
public:
    explicit Batch(SftpClient &client) : _client(client) { }
    ~Batch()
    {
        for (const uint32_t id : _ids) _client.forget(id);
    }
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

    void send(uint32_t id, std::string packet, std::function<void(const Reply &)> handler)
    {
        if (_ids.size() >= kBatchWindow) _client.wait([this] { return _ids.size() < kBatchWindow; });
        _ids.insert(id);
        try {
            _client.send(id, std::move(packet), [this, id, handler = std::move(handler)](const Reply &reply) {
                _ids.erase(id);
                handler(reply);
            });
        } catch (...) {
            _ids.erase(id);
            throw;
        }
    }
    void finish()
    {
        _client.wait([this] { return _ids.empty(); });
    }

private:
    SftpClient &_client;
    std::unordered_set<uint32_t> _ids;
};

} // namespace

wire::FileItem itemFromAttrs(const std::string &name, const std::string &path, const Attrs &attrs)
{
    wire::FileItem item;
    item.name = name;
    item.path = path;
    item.isLink = attrs.isLink();
    item.isDir = attrs.isDir();
    item.size = attrs.size.value_or(0);
    if (attrs.mtime) item.modified = static_cast<int64_t>(*attrs.mtime);
    item.mode = attrs.permissions.value_or(0);
    item.uid = attrs.uid;
    item.gid = attrs.gid;
    return item;
}

SftpChannel &SftpChannel::of(transport::ConnectionScope &scope)
{
    if (auto *open = dynamic_cast<SftpChannel *>(scope.attachment.get()); open && open->_client->usable()) return *open;
    // A broken session goes first, so its channel closes before the new one opens.
    scope.attachment.reset();
    auto channel = std::make_unique<SftpChannel>(std::make_shared<SftpClient>(openSubsystemPipe(scope.session)));
    SftpChannel &ref = *channel;
    scope.attachment = std::move(channel);
    return ref;
}

SftpChannel::SftpChannel(std::shared_ptr<SftpClient> client) : _client(std::move(client)) { }

std::string SftpChannel::home() { return _client->realpath("."); }

wire::FileItem SftpChannel::entryOf(const std::string &path)
{
    return itemFromAttrs(baseName(path), path, _client->lstat(path));
}

std::vector<wire::FileItem> SftpChannel::list(const std::string &path)
{
    std::vector<wire::FileItem> items;
    for (const auto &entry : _client->listFolder(path)) {
        // A name that is not one entry of this folder cannot be addressed by joining it.
        if (!isPlainName(entry.name)) continue;
        items.push_back(itemFromAttrs(entry.name, childPath(path, entry.name), listedAttrs(entry)));
    }
    // A link counts as what it points at; a dangling one stays a plain entry. The links are
    // followed all at once.
    Batch batch(*_client);
    for (auto &item : items) {
        if (!item.isLink) continue;
        const uint32_t id = _client->nextId();
        batch.send(id, PacketWriter(PacketType::Stat, id).string(item.path).finish(), [&item](const Reply &reply) {
            if (reply.type != PacketType::Attrs) return;
            try {
                item.isDir = PacketReader(reply.body).attrs().isDir();
            } catch (const ProtocolError &) { }
        });
    }
    batch.finish();
    sortByName(items);
    return items;
}

void SftpChannel::failExisting(const SftpError &error, const std::string &path)
{
    // Version 3 has no "already exists"; OpenSSH answers a plain failure.
    bool exists = false;
    if (error.status() == StatusCode::Failure && _client->usable()) {
        try {
            _client->lstat(path);
            exists = true;
        } catch (const SftpError &) { }
    }
    if (exists) throw SftpError(path + ": already exists", StatusCode::Failure);
    throw error;
}

void SftpChannel::makeFolder(const std::string &path)
{
    try {
        _client->mkdir(path);
    } catch (const SftpError &e) {
        failExisting(e, path);
    }
}

void SftpChannel::rename(const std::string &from, const std::string &to)
{
    try {
        _client->rename(from, to);
    } catch (const SftpError &e) {
        failExisting(e, to);
    }
}

void SftpChannel::remove(const std::string &path)
{
    RemoteRemoval removal(path);
    while (!removal.step(*_client, Clock::time_point::max())) { }
}

void SftpChannel::changeMode(const std::string &path, uint32_t mode)
{
    Attrs attrs;
    attrs.permissions = mode & 07777;
    _client->setstat(path, attrs);
}

void SftpChannel::changeOwner(const std::string &path, std::optional<uint32_t> uid, std::optional<uint32_t> gid)
{
    if (!uid && !gid) return;
    Attrs attrs;
    if (!uid || !gid) {
        // SETSTAT sets owner and group together: the one not given is read first (SETSTAT
        // follows links, and so does STAT).
        const Attrs now = _client->stat(path);
        if (!now.uid || !now.gid) throw SftpError(path + ": the server does not tell the present owner and group");
        attrs.uid = uid ? uid : now.uid;
        attrs.gid = gid ? gid : now.gid;
    } else {
        attrs.uid = uid;
        attrs.gid = gid;
    }
    _client->setstat(path, attrs);
}

std::string SftpChannel::readText(const std::string &path, uint64_t maxBytes)
{
    const std::string handle = _client->open(path, kOpenRead);
    std::string content;
    bool cut = false;
    try {
        const Attrs attrs = _client->fstat(handle, path);
        if (attrs.permissions && !attrs.isRegular()) throw SftpError(path + ": not a file");
        RemoteFileReader::Options options;
        options.path = path;
        // One byte more tells whether the file was cut short.
        options.end = maxBytes == UINT64_MAX ? maxBytes : maxBytes + 1;
        options.sizeHint = attrs.size;
        RemoteFileReader reader(
            *_client, handle, [&](std::string_view bytes) { content.append(bytes); }, options);
        while (!reader.step(Budget::unlimited())) { }
    } catch (...) {
        if (_client->usable()) {
            try {
                _client->close(handle, path);
            } catch (const SftpError &) { }
        }
        throw;
    }
    _client->close(handle, path);
    if (content.size() > maxBytes) {
        content.resize(maxBytes);
        cut = true;
    }
    return textFromBytes(content, cut);
}

wire::EditFile SftpChannel::createFile(const std::string &path)
{
    std::string handle;
    try {
        // Exclusive: an existing file is never truncated.
        handle = _client->open(path, kOpenWrite | kOpenCreate | kOpenExclusive);
    } catch (const SftpError &e) {
        failExisting(e, path);
    }
    Attrs attrs;
    try {
        attrs = _client->fstat(handle, path);
    } catch (...) {
        if (_client->usable()) {
            try {
                _client->close(handle, path);
            } catch (const SftpError &) { }
        }
        throw;
    }
    _client->close(handle, path);
    return createdFile(path, itemFromAttrs(baseName(path), path, attrs));
}

} // namespace zelvik::sftp
