#pragma once

// The recordings of this device: one folder (owner-only) with a part file per recording part
// (RecordingFile) and an SQLite index ("index.db"). What the index says of a recording (title,
// host, times, sizes, hidden counts), its notes and the recording settings are sealed under the
// store's own key (SealedBox "recordings"); only the ids, start times and sizes that ordering and
// the limit need are plain. Part files are sealed with a stream key derived from the same local
// key. Thread-safe: operations arrive from worker threads and recorders' writer threads.

#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/recording/DeviceSigner.h"
#include "zelvik/recording/RecordingFile.h"
#include "zelvik/vault/SealedBox.h"

#include "core_api/wire/records/RecordingRecords.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zelvik::storage {
class SqliteDatabase;
}

namespace zelvik::recording {

struct RecordingMeta {
    std::string id;
    std::optional<std::string> hostId;
    std::string title;
    int64_t startedAt = 0; // ms since the epoch
    int64_t endedAt = 0;
    uint64_t durationMs = 0;
    uint64_t sizeBytes = 0;
    bool redacted = false;
    uint64_t hiddenCount = 0;
    std::map<std::string, uint64_t> hiddenKinds;
    bool typedInput = false;
    uint64_t droppedBytes = 0;
    bool active = false;
    // The run that made it ended without closing it (a crash): its part ends early by design.
    bool cut = false;
    std::string appVersion;
    uint32_t part = 1;
    uint16_t cols = 80;
    uint16_t rows = 24;
    std::string firstPart; // the id of part 1 of the same recording
};

class RecordingStore final {
public:
    static constexpr const char *kStoreName = "recordings";
    static constexpr const char *kIndexFile = "index.db";

    // Opens or creates the store in `folder` (absolute). Recordings that a previous run left
    // active end here, with the size their part file has. Throws with a message.
    RecordingStore(const std::filesystem::path &folder, const crypto::SecureBytes &localKey);
    ~RecordingStore();
    RecordingStore(const RecordingStore &) = delete;
    RecordingStore &operator=(const RecordingStore &) = delete;

    const std::filesystem::path &folder() const { return _folder; }
    const crypto::SecureBytes &streamKey() const { return _streamKey; }
    // The key that signs this device's exported reports.
    const DeviceSigner &signer() const { return _signer; }
    std::filesystem::path partFile(const std::string &id) const;

    // A new recording (part) under a new id, written to the index at once.
    RecordingMeta create(RecordingMeta meta);
    // Writes what the index says of a recording.
    void update(const RecordingMeta &meta);
    // Keeps a live recording's size in memory only (for the list and the limit); update() writes it.
    void noteProgress(const std::string &id, uint64_t sizeBytes, uint64_t durationMs);
    std::optional<RecordingMeta> find(const std::string &id) const;

    // Newest first.
    std::vector<wire::RecordingItem> list() const;
    // Throws for an unknown id and for a recording still being written.
    void remove(const std::string &id);
    uint64_t usedBytes() const;
    // Deletes the oldest recordings that are not being written until the store fits; the count.
    uint32_t enforceLimit(uint64_t limitBytes);

    std::optional<std::string> loadSettings() const;
    void saveSettings(const std::string &json);
    std::vector<wire::RecordingNoteItem> notes(const std::string &id) const;
    void saveNotes(const std::string &id, const std::vector<wire::RecordingNoteItem> &notes);

    // Every block of a recording's part in order; whether the part was whole.
    bool readBlocks(const std::string &id, const std::function<bool(const Block &)> &each) const;

private:
    void writeRow(const RecordingMeta &meta);
    void removeLocked(const std::string &id);

    std::filesystem::path _folder;
    vault::SealedBox _box;
    crypto::SecureBytes _streamKey;
    DeviceSigner _signer;
    mutable std::mutex _mutex;
    std::unique_ptr<storage::SqliteDatabase> _db;
    std::map<std::string, RecordingMeta> _items;
};

} // namespace zelvik::recording
