#include "zelvik/recording/RecordingStore.h"

#include "zelvik/crypto/Sodium.h"
#include "zelvik/storage/SqliteDatabase.h"
#include "zelvik/storage/SqliteStatement.h"
#include "zelvik/vault/SealedStoreFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace zelvik::recording {

namespace {

using nlohmann::json;

constexpr const char *kSettingsRow = "settings";

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

json toJson(const RecordingMeta &m)
{
    json j = {{"title", m.title},
              {"startedAt", m.startedAt},
              {"endedAt", m.endedAt},
              {"durationMs", m.durationMs},
              {"sizeBytes", m.sizeBytes},
              {"redacted", m.redacted},
              {"hiddenCount", m.hiddenCount},
              {"hiddenKinds", m.hiddenKinds},
              {"typedInput", m.typedInput},
              {"droppedBytes", m.droppedBytes},
              {"active", m.active},
              {"cut", m.cut},
              {"appVersion", m.appVersion},
              {"part", m.part},
              {"cols", m.cols},
              {"rows", m.rows},
              {"firstPart", m.firstPart}};
    if (m.hostId) j["hostId"] = *m.hostId;
    return j;
}

RecordingMeta fromJson(const std::string &id, const json &j)
{
    RecordingMeta m;
    m.id = id;
    if (j.contains("hostId")) m.hostId = j.at("hostId").get<std::string>();
    m.title = j.at("title").get<std::string>();
    m.startedAt = j.at("startedAt").get<int64_t>();
    m.endedAt = j.at("endedAt").get<int64_t>();
    m.durationMs = j.at("durationMs").get<uint64_t>();
    m.sizeBytes = j.at("sizeBytes").get<uint64_t>();
    m.redacted = j.at("redacted").get<bool>();
    m.hiddenCount = j.at("hiddenCount").get<uint64_t>();
    m.hiddenKinds = j.at("hiddenKinds").get<std::map<std::string, uint64_t>>();
    m.typedInput = j.at("typedInput").get<bool>();
    m.droppedBytes = j.at("droppedBytes").get<uint64_t>();
    m.active = j.at("active").get<bool>();
    m.cut = j.value("cut", false);
    m.appVersion = j.at("appVersion").get<std::string>();
    m.part = j.at("part").get<uint32_t>();
    m.cols = j.at("cols").get<uint16_t>();
    m.rows = j.at("rows").get<uint16_t>();
    m.firstPart = j.value("firstPart", id);
    return m;
}

std::string rowLabel(const std::string &id) { return "recording:" + id; }
std::string notesLabel(const std::string &id) { return "notes:" + id; }

} // namespace

RecordingStore::RecordingStore(const std::filesystem::path &folder, const crypto::SecureBytes &localKey)
    : _folder(folder), _box(localKey, kStoreName),
      _streamKey(crypto::Sodium::keyedHash(localKey, crypto::Sodium::asBytes("zelvik-recordings-stream-1"))),
      _signer(DeviceSigner::fromLocalKey(localKey)),
      _db(vault::openSealedStoreFile(
          folder, kIndexFile, "the recordings store",
          {"PRAGMA secure_delete = ON",
           "CREATE TABLE IF NOT EXISTS recordings (id TEXT PRIMARY KEY NOT NULL, started INTEGER NOT NULL, "
           "size INTEGER NOT NULL, meta BLOB NOT NULL)",
           "CREATE TABLE IF NOT EXISTS notes (id TEXT PRIMARY KEY NOT NULL, sealed BLOB NOT NULL)",
           "CREATE TABLE IF NOT EXISTS settings (name TEXT PRIMARY KEY NOT NULL, sealed BLOB NOT NULL)"}))
{
    storage::SqliteStatement rows(_db->handle(), "SELECT id, meta FROM recordings");
    std::vector<RecordingMeta> interrupted;
    while (rows.step()) {
        const std::string id = rows.columnText(0);
        RecordingMeta meta;
        try {
            meta = fromJson(id, json::parse(_box.open(rows.columnBlob(1), rowLabel(id))));
        } catch (const std::exception &) {
            throw std::runtime_error("the recordings index does not open: another program changed it, or it was sealed "
                                     "under another key of this device");
        }
        if (meta.active) {
            // The run that wrote it ended without closing it: what reached the file stays.
            meta.active = false;
            meta.cut = true;
            std::error_code ec;
            const auto size = std::filesystem::file_size(partFile(id), ec);
            if (!ec) meta.sizeBytes = size;
            // The running recorder had not written its length: the last block that reached the
            // file tells it.
            if (!ec) {
                uint64_t last = 0;
                try {
                    RecordingFileReader reader(partFile(id), _streamKey, id);
                    reader.read([&](const Block &b) {
                        last = std::max(last, b.atMs);
                        return true;
                    });
                } catch (const std::exception &) { }
                meta.durationMs = std::max(meta.durationMs, last);
            }
            if (meta.endedAt < meta.startedAt + int64_t(meta.durationMs))
                meta.endedAt = meta.startedAt + int64_t(meta.durationMs);
            interrupted.push_back(meta);
        }
        _items[id] = std::move(meta);
    }
    for (const auto &meta : interrupted) writeRow(meta);
}

RecordingStore::~RecordingStore() = default;

std::filesystem::path RecordingStore::partFile(const std::string &id) const { return _folder / (id + ".qvr"); }

RecordingMeta RecordingStore::create(RecordingMeta meta)
{
    meta.id = crypto::Sodium::hex(crypto::Sodium::randomBytes(12));
    if (meta.firstPart.empty()) meta.firstPart = meta.id;
    if (meta.startedAt == 0) meta.startedAt = nowMs();
    std::lock_guard lock(_mutex);
    writeRow(meta);
    _items[meta.id] = meta;
    return meta;
}

void RecordingStore::update(const RecordingMeta &meta)
{
    std::lock_guard lock(_mutex);
    if (!_items.count(meta.id)) return; // deleted meanwhile
    writeRow(meta);
    _items[meta.id] = meta;
}

void RecordingStore::noteProgress(const std::string &id, uint64_t sizeBytes, uint64_t durationMs)
{
    std::lock_guard lock(_mutex);
    const auto it = _items.find(id);
    if (it == _items.end()) return;
    it->second.sizeBytes = sizeBytes;
    it->second.durationMs = durationMs;
}

std::optional<RecordingMeta> RecordingStore::find(const std::string &id) const
{
    std::lock_guard lock(_mutex);
    const auto it = _items.find(id);
    if (it == _items.end()) return std::nullopt;
    return it->second;
}

void RecordingStore::writeRow(const RecordingMeta &meta)
{
    const auto sealed = _box.seal(toJson(meta).dump(), rowLabel(meta.id));
    storage::SqliteStatement upsert(_db->handle(),
                                    "INSERT INTO recordings (id, started, size, meta) VALUES (?1, ?2, ?3, ?4) "
                                    "ON CONFLICT(id) DO UPDATE SET started = excluded.started, size = excluded.size, "
                                    "meta = excluded.meta");
    upsert.bind(1, meta.id)
        .bind(2, meta.startedAt)
        .bind(3, static_cast<int64_t>(meta.sizeBytes))
        .bind(4, std::span<const uint8_t>(sealed))
        .run();
}

std::vector<wire::RecordingItem> RecordingStore::list() const
{
    std::vector<RecordingMeta> metas;
    {
        std::lock_guard lock(_mutex);
        for (const auto &[id, m] : _items) metas.push_back(m);
    }
    std::stable_sort(metas.begin(), metas.end(), [](const RecordingMeta &a, const RecordingMeta &b) {
        return a.startedAt != b.startedAt ? a.startedAt > b.startedAt : a.part > b.part;
    });
    std::vector<wire::RecordingItem> out;
    for (const auto &m : metas) {
        wire::RecordingItem item;
        item.id = m.id;
        item.hostId = m.hostId;
        item.title = m.title;
        item.startedAt = m.startedAt;
        item.endedAt = m.active ? m.startedAt + int64_t(m.durationMs) : m.endedAt;
        item.durationMs = m.durationMs;
        item.sizeBytes = m.sizeBytes;
        item.redacted = m.redacted;
        item.hiddenCount = m.hiddenCount;
        for (const auto &[kind, count] : m.hiddenKinds) item.hiddenKinds.push_back({kind, count});
        item.typedInput = m.typedInput;
        item.droppedBytes = m.droppedBytes;
        item.active = m.active;
        item.appVersion = m.appVersion;
        item.part = m.part;
        item.cols = m.cols;
        item.rows = m.rows;
        out.push_back(std::move(item));
    }
    return out;
}

void RecordingStore::remove(const std::string &id)
{
    std::lock_guard lock(_mutex);
    const auto it = _items.find(id);
    if (it == _items.end()) throw std::runtime_error("there is no such recording");
    if (it->second.active) throw std::runtime_error("the recording is still being made; stop it first");
    removeLocked(id);
}

void RecordingStore::removeLocked(const std::string &id)
{
    std::error_code ec;
    std::filesystem::remove(partFile(id), ec);
    if (ec) throw std::runtime_error("cannot delete the recording: " + ec.message());
    storage::SqliteStatement del(_db->handle(), "DELETE FROM recordings WHERE id = ?1");
    del.bind(1, id).run();
    storage::SqliteStatement delNotes(_db->handle(), "DELETE FROM notes WHERE id = ?1");
    delNotes.bind(1, id).run();
    _items.erase(id);
}

uint64_t RecordingStore::usedBytes() const
{
    std::lock_guard lock(_mutex);
    uint64_t used = 0;
    for (const auto &[id, m] : _items) used += m.sizeBytes;
    return used;
}

uint32_t RecordingStore::enforceLimit(uint64_t limitBytes)
{
    std::lock_guard lock(_mutex);
    uint64_t used = 0;
    std::vector<const RecordingMeta *> done;
    for (const auto &[id, m] : _items) {
        used += m.sizeBytes;
        if (!m.active) done.push_back(&m);
    }
    std::sort(done.begin(), done.end(), [](const RecordingMeta *a, const RecordingMeta *b) {
        return a->startedAt != b->startedAt ? a->startedAt < b->startedAt : a->part < b->part;
    });
    std::vector<std::string> gone;
    for (const RecordingMeta *m : done) {
        if (used <= limitBytes) break;
        used -= m->sizeBytes;
        gone.push_back(m->id);
    }
    for (const auto &id : gone) removeLocked(id);
    if (!gone.empty()) _db->checkpoint();
    return static_cast<uint32_t>(gone.size());
}

std::optional<std::string> RecordingStore::loadSettings() const
{
    std::lock_guard lock(_mutex);
    storage::SqliteStatement select(_db->handle(), "SELECT sealed FROM settings WHERE name = ?1");
    select.bind(1, kSettingsRow);
    if (!select.step()) return std::nullopt;
    return _box.open(select.columnBlob(0), kSettingsRow);
}

void RecordingStore::saveSettings(const std::string &text)
{
    const auto sealed = _box.seal(std::string_view(text), kSettingsRow);
    std::lock_guard lock(_mutex);
    storage::SqliteStatement upsert(_db->handle(),
                                    "INSERT INTO settings (name, sealed) VALUES (?1, ?2) "
                                    "ON CONFLICT(name) DO UPDATE SET sealed = excluded.sealed");
    upsert.bind(1, kSettingsRow).bind(2, std::span<const uint8_t>(sealed)).run();
}

std::vector<wire::RecordingNoteItem> RecordingStore::notes(const std::string &id) const
{
    std::lock_guard lock(_mutex);
    if (!_items.count(id)) throw std::runtime_error("there is no such recording");
    storage::SqliteStatement select(_db->handle(), "SELECT sealed FROM notes WHERE id = ?1");
    select.bind(1, id);
    std::vector<wire::RecordingNoteItem> out;
    if (!select.step()) return out;
    const json list = json::parse(_box.open(select.columnBlob(0), notesLabel(id)));
    for (const auto &n : list)
        out.push_back({n.at("id").get<std::string>(), n.at("atMs").get<uint64_t>(), n.at("text").get<std::string>(),
                       n.at("time").get<int64_t>()});
    return out;
}

void RecordingStore::saveNotes(const std::string &id, const std::vector<wire::RecordingNoteItem> &notes)
{
    json list = json::array();
    for (const auto &n : notes) list.push_back({{"id", n.id}, {"atMs", n.atMs}, {"text", n.text}, {"time", n.time}});
    const auto sealed = _box.seal(list.dump(), notesLabel(id));
    std::lock_guard lock(_mutex);
    if (!_items.count(id)) throw std::runtime_error("there is no such recording");
    storage::SqliteStatement upsert(_db->handle(),
                                    "INSERT INTO notes (id, sealed) VALUES (?1, ?2) "
                                    "ON CONFLICT(id) DO UPDATE SET sealed = excluded.sealed");
    upsert.bind(1, id).bind(2, std::span<const uint8_t>(sealed)).run();
}

bool RecordingStore::readBlocks(const std::string &id, const std::function<bool(const Block &)> &each) const
{
    const auto meta = find(id);
    if (!meta) throw std::runtime_error("there is no such recording");
    RecordingFileReader reader(partFile(id), _streamKey, id);
    reader.read(each);
    // A part its crashed writer left cut short did not change after it was written.
    return reader.intact() || (meta->cut && reader.endedEarly());
}

} // namespace zelvik::recording
