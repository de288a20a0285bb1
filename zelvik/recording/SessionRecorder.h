#pragma once

// Records one session into the store: the session's threads hand it output and typed bytes
// (SessionTap), which wait in a bounded queue of its own; its writer thread redacts them, seals
// them into the current part and starts a new part when one is full. A writer that falls behind
// never slows the session: what does not fit in the queue is counted as dropped. The state
// (on, failed, full, off once ended) is read at once from any thread.
//
// The queue is one buffer of bytes that the session appends to and the writer swaps with its own,
// so a read costs a copy and no allocation; the writer wakes for a batch or after a short wait,
// and seals a message when it is full or nothing more came, so a stream of small reads costs
// neither a wake-up nor a sealed message each.

#include "zelvik/recording/RecordingStore.h"
#include "zelvik/recording/Redactor.h"
#include "zelvik/session/SessionTaps.h"

#include "core_api/wire/records/RecordingRecords.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelvik::recording {

class RecordingFileWriter;

class SessionRecorder final : public session::SessionTap {
public:
    // Bytes that may wait for the writer; more are dropped and counted.
    static constexpr size_t kQueueLimit = 32u << 20;
    // A sealed message holds about this much.
    static constexpr size_t kMessageBytes = 256u << 10;
    // The index learns a live recording's length this often.
    static constexpr auto kIndexEvery = std::chrono::seconds(5);
    // The writer is woken once this much waits; less waits at most kFlushAfter.
    static constexpr size_t kWakeBytes = 64u << 10;
    static constexpr auto kFlushAfter = std::chrono::milliseconds(200);
    // A message is sealed at most this long after its first bytes even while output keeps
    // coming, so that a process killed soon after the start still leaves what it had shown.
    static constexpr auto kSealAfter = std::chrono::milliseconds(250);

    // Creates the first part and starts the writer. Throws with a message.
    SessionRecorder(std::shared_ptr<RecordingStore> store, const wire::RecordingStart &start,
                    std::vector<Redactor::Secret> secrets);
    ~SessionRecorder() override;
    SessionRecorder(const SessionRecorder &) = delete;
    SessionRecorder &operator=(const SessionRecorder &) = delete;

    wire::RecordingState state() const { return _state.load(); }
    // The id of the part being written (of the last one once stopped).
    std::string currentId() const;
    uint64_t droppedBytes() const { return _dropped.load(); }
    // Ends the recording: what is queued is written, the part is closed. Idempotent.
    void stop();

    // SessionTap
    void output(std::string_view bytes) override;
    bool wantsInput() const override { return _typedInput && _state.load() == wire::RecordingState::On; }
    void input(std::string_view bytes) override;
    void resized(uint16_t cols, uint16_t rows) override;
    void ended() override;

private:
    // One read or resize; its bytes follow the previous item's in the queue's buffer.
    struct Item {
        BlockKind kind;
        uint64_t atMs; // from the recording's start
        size_t size;
    };
    struct Batch {
        std::vector<Item> items;
        std::string bytes;
    };
    void push(BlockKind kind, std::string_view bytes);
    void run();
    // Seals `message` into the part; starts a new part or stops at the limit as needed.
    void writeMessage(std::string &message, bool final);
    void openPart(uint32_t part);
    void closePart(bool failed);
    void finishWith(wire::RecordingState state);
    uint64_t elapsedMs() const;

    const std::shared_ptr<RecordingStore> _store;
    const wire::RecordingStart _start;
    const bool _typedInput;
    const std::chrono::steady_clock::time_point _began;
    Redactor _outputRedactor;
    Redactor _inputRedactor;

    std::atomic<wire::RecordingState> _state{wire::RecordingState::On};
    std::atomic<uint64_t> _dropped{0};

    std::mutex _queueMutex;
    std::condition_variable _queueReady;
    Batch _queue;
    bool _stopping = false;

    // The writer thread's own (and the constructor's, before it starts).
    mutable std::mutex _metaMutex;
    RecordingMeta _meta;
    uint64_t _partStartMs = 0;
    uint16_t _cols;
    uint16_t _rows;
    std::unique_ptr<RecordingFileWriter> _writer;
    std::chrono::steady_clock::time_point _indexedAt;

    std::mutex _joinMutex;
    std::thread _thread;
};

} // namespace zelvik::recording
