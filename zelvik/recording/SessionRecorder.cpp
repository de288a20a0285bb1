#include "zelvik/recording/SessionRecorder.h"

#include "zelvik/recording/RecordingFile.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>

namespace zelvik::recording {

namespace {

// A block's kind, time and length before its bytes.
constexpr size_t kBlockHead = 1 + 8 + 4;

int64_t wallClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string sizeBlock(uint16_t cols, uint16_t rows)
{
    std::string bytes;
    bytes.push_back(static_cast<char>(cols & 0xff));
    bytes.push_back(static_cast<char>(cols >> 8));
    bytes.push_back(static_cast<char>(rows & 0xff));
    bytes.push_back(static_cast<char>(rows >> 8));
    return bytes;
}

// The head that appendBlock writes before a block's bytes, written in place.
void writeBlockHead(char *at, BlockKind kind, uint64_t atMs, size_t length)
{
    at[0] = static_cast<char>(kind);
    for (size_t i = 0; i < 8; ++i) at[1 + i] = static_cast<char>((atMs >> (8 * i)) & 0xff);
    for (size_t i = 0; i < 4; ++i) at[9 + i] = static_cast<char>((uint64_t(length) >> (8 * i)) & 0xff);
}

// Room for `more` bytes; a text that must move to a larger block wipes the old one first.
void makeRoom(std::string &text, size_t more)
{
    if (text.size() + more <= text.capacity()) return;
    std::string larger;
    larger.reserve(std::max(text.capacity() * 2, text.size() + more));
    larger.append(text);
    crypto::wipe(text);
    text.swap(larger);
}

std::vector<Redactor::Secret> copies(const std::vector<Redactor::Secret> &secrets)
{
    std::vector<Redactor::Secret> out;
    for (const auto &s : secrets) out.push_back({s.value.clone(), s.label});
    return out;
}

} // namespace

SessionRecorder::SessionRecorder(std::shared_ptr<RecordingStore> store, const wire::RecordingStart &start,
                                 std::vector<Redactor::Secret> secrets)
    : _store(std::move(store)), _start(start), _typedInput(start.typedInput), _began(std::chrono::steady_clock::now()),
      _outputRedactor(copies(secrets), start.redact), _inputRedactor(std::move(secrets), start.redact),
      _cols(start.cols ? start.cols : 80), _rows(start.rows ? start.rows : 24)
{
    if (_start.partBytes < 4096) throw std::runtime_error("a recording part must hold at least 4 KiB");
    openPart(1);
    _thread = std::thread([this] { run(); });
}

SessionRecorder::~SessionRecorder() { stop(); }

std::string SessionRecorder::currentId() const
{
    std::lock_guard lock(_metaMutex);
    return _meta.id;
}

uint64_t SessionRecorder::elapsedMs() const
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - _began).count());
}

void SessionRecorder::push(BlockKind kind, std::string_view bytes)
{
    if (bytes.empty() || _state.load() != wire::RecordingState::On) return;
    const uint64_t at = elapsedMs();
    bool wake = false;
    {
        std::lock_guard lock(_queueMutex);
        if (_stopping) return;
        if (_queue.bytes.size() + bytes.size() > kQueueLimit) {
            _dropped.fetch_add(bytes.size());
            return;
        }
        // The buffer may hold a secret not yet redacted: a move to a larger block wipes the old.
        // The writer waits for the first bytes, then for a batch.
        wake = _queue.items.empty();
        crypto::appendWiping(_queue.bytes, bytes);
        _queue.items.push_back({kind, at, bytes.size()});
        wake = wake || _queue.bytes.size() >= kWakeBytes;
    }
    if (wake) _queueReady.notify_one();
}

void SessionRecorder::output(std::string_view bytes) { push(BlockKind::Output, bytes); }
void SessionRecorder::input(std::string_view bytes) { push(BlockKind::Input, bytes); }
void SessionRecorder::resized(uint16_t cols, uint16_t rows) { push(BlockKind::Resize, sizeBlock(cols, rows)); }

void SessionRecorder::ended()
{
    // Called on the session's transport thread: the writer finishes by itself.
    {
        std::lock_guard lock(_queueMutex);
        _stopping = true;
    }
    _queueReady.notify_one();
}

void SessionRecorder::stop()
{
    ended();
    std::lock_guard join(_joinMutex);
    if (_thread.joinable()) _thread.join();
}

void SessionRecorder::openPart(uint32_t part)
{
    RecordingMeta meta;
    meta.hostId = _start.hostId;
    meta.title = _start.title;
    meta.redacted = _start.redact;
    meta.typedInput = _start.typedInput;
    meta.appVersion = _start.appVersion;
    meta.part = part;
    meta.cols = _cols;
    meta.rows = _rows;
    meta.active = true;
    meta.startedAt = wallClockMs();
    {
        std::lock_guard lock(_metaMutex);
        meta.firstPart = _meta.firstPart;
    }
    meta = _store->create(std::move(meta));
    try {
        _writer = std::make_unique<RecordingFileWriter>(_store->partFile(meta.id), _store->streamKey(), meta.id);
        std::string first;
        appendBlock(first, BlockKind::Resize, 0, sizeBlock(_cols, _rows));
        _writer->write(first);
    } catch (...) {
        meta.active = false;
        _store->update(meta);
        throw;
    }
    meta.sizeBytes = _writer->bytesWritten();
    _store->noteProgress(meta.id, meta.sizeBytes, 0);
    _partStartMs = elapsedMs();
    _indexedAt = std::chrono::steady_clock::now();
    std::lock_guard lock(_metaMutex);
    _meta = std::move(meta);
}

void SessionRecorder::closePart(bool failed)
{
    std::lock_guard lock(_metaMutex);
    if (_writer) {
        try {
            _writer->finish();
        } catch (const std::exception &) {
            failed = true;
        }
        _meta.sizeBytes = _writer->bytesWritten();
        _writer.reset();
    }
    (void)failed;
    _meta.active = false;
    _meta.durationMs = elapsedMs() - _partStartMs;
    _meta.endedAt = _meta.startedAt + int64_t(_meta.durationMs);
    _meta.droppedBytes = _dropped.load();
    _meta.hiddenCount = _outputRedactor.hiddenCount() + _inputRedactor.hiddenCount();
    _meta.hiddenKinds = _outputRedactor.hiddenKinds();
    for (const auto &[kind, count] : _inputRedactor.hiddenKinds()) _meta.hiddenKinds[kind] += count;
    try {
        _store->update(_meta);
    } catch (const std::exception &) {
        // The part file stays whole; the next opening of the store ends its row.
    }
}

void SessionRecorder::finishWith(wire::RecordingState state)
{
    closePart(state == wire::RecordingState::Failed);
    _state.store(state);
}

void SessionRecorder::writeMessage(std::string &message, bool final)
{
    if (!_writer) return;
    // A full part gives way to the next one when more comes, so that no part is left empty.
    if (!final && _writer->bytesWritten() >= _start.partBytes) {
        closePart(false);
        uint32_t next = 0;
        {
            std::lock_guard lock(_metaMutex);
            next = _meta.part + 1;
        }
        openPart(next);
    }
    _writer->write(message, final);
    uint64_t size = _writer->bytesWritten();
    const std::string id = currentId();
    _store->noteProgress(id, size, elapsedMs() - _partStartMs);
    {
        std::lock_guard lock(_metaMutex);
        _meta.sizeBytes = size;
        _meta.durationMs = elapsedMs() - _partStartMs;
    }
    if (std::chrono::steady_clock::now() - _indexedAt >= kIndexEvery) {
        std::lock_guard lock(_metaMutex);
        _meta.droppedBytes = _dropped.load();
        _meta.hiddenCount = _outputRedactor.hiddenCount() + _inputRedactor.hiddenCount();
        _store->update(_meta);
        _indexedAt = std::chrono::steady_clock::now();
    }
    if (final) return;
    if (_store->usedBytes() > _start.limitBytes) {
        if (_start.deleteOldest) _store->enforceLimit(_start.limitBytes);
        if (_store->usedBytes() > _start.limitBytes) {
            finishWith(wire::RecordingState::Full);
            return;
        }
    }
}

void SessionRecorder::run()
{
    Batch batch;
    std::string message;
    std::string redacted;
    message.reserve(kMessageBytes + kWakeBytes);
    // Plain bytes are wiped once sealed or redacted; only the bytes in use, not the whole block.
    const auto wipeUsed = [](std::string &text) {
        if (!text.empty()) sodium_memzero(text.data(), text.size());
        text.clear();
    };
    // When the message being gathered got its first bytes.
    std::chrono::steady_clock::time_point messageSince;
    const auto seal = [&](bool final) {
        writeMessage(message, final);
        wipeUsed(message);
    };
    try {
        for (;;) {
            bool last = false;
            bool quiet = false;
            {
                std::unique_lock lock(_queueMutex);
                const auto batchReady = [&] { return _queue.bytes.size() >= kWakeBytes || _stopping; };
                if (!batchReady()) {
                    if (_queue.items.empty() && message.empty())
                        _queueReady.wait(lock, [&] { return !_queue.items.empty() || _stopping; });
                    // Something waits: it goes out when a batch gathers or after a short wait.
                    quiet = !_queueReady.wait_for(lock, kFlushAfter, batchReady);
                }
                std::swap(batch, _queue);
                last = _stopping;
            }
            size_t offset = 0;
            for (const Item &item : batch.items) {
                if (_state.load() != wire::RecordingState::On) break;
                const std::string_view bytes(batch.bytes.data() + offset, item.size);
                offset += item.size;
                if (item.kind == BlockKind::Resize && item.size == 4) {
                    _cols = static_cast<uint16_t>(uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8);
                    _rows = static_cast<uint16_t>(uint8_t(bytes[2]) | uint8_t(bytes[3]) << 8);
                }
                // The redactor writes straight into the message after a block head filled in
                // once its length is known; a token held back from the last read comes out now.
                makeRoom(message, kBlockHead + bytes.size() + Redactor::kLongestHeldToken);
                if (message.empty()) messageSince = std::chrono::steady_clock::now();
                const size_t head = message.size();
                message.append(kBlockHead, '\0');
                if (item.kind == BlockKind::Output) _outputRedactor.feed(bytes, message);
                else if (item.kind == BlockKind::Input) _inputRedactor.feed(bytes, message);
                else message.append(bytes);
                const size_t length = message.size() - head - kBlockHead;
                if (length == 0) message.resize(head);
                else
                    writeBlockHead(message.data() + head, item.kind,
                                   item.atMs > _partStartMs ? item.atMs - _partStartMs : 0, length);
                if (message.size() >= kMessageBytes) seal(false);
            }
            wipeUsed(batch.bytes);
            batch.items.clear();
            if (_state.load() != wire::RecordingState::On) {
                crypto::wipe(message);
                return;
            }
            if (last) {
                const uint64_t at = elapsedMs() - _partStartMs;
                _outputRedactor.finish(redacted);
                if (!redacted.empty()) appendBlock(message, BlockKind::Output, at, redacted);
                wipeUsed(redacted);
                _inputRedactor.finish(redacted);
                if (!redacted.empty()) appendBlock(message, BlockKind::Input, at, redacted);
                wipeUsed(redacted);
                seal(true);
                finishWith(wire::RecordingState::Off);
                return;
            }
            if (!message.empty() && (quiet || std::chrono::steady_clock::now() - messageSince >= kSealAfter))
                seal(false);
        }
    } catch (const std::exception &) {
        crypto::wipe(message);
        crypto::wipe(redacted);
        crypto::wipe(batch.bytes);
        finishWith(wire::RecordingState::Failed);
    }
}

} // namespace zelvik::recording
