#include "zelvik/recording/SessionRecorder.h"

#include "zelvik/recording/RecordingFile.h"

#include <chrono>

namespace zelvik::recording {

namespace {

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
    {
        std::lock_guard lock(_queueMutex);
        if (_stopping) return;
        if (_queued + bytes.size() > kQueueLimit) {
            _dropped.fetch_add(bytes.size());
            return;
        }
        _queue.push_back({kind, at, std::string(bytes)});
        _queued += bytes.size();
    }
    _queueReady.notify_one();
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
    message.clear();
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
    std::vector<Item> items;
    std::string message;
    std::string redacted;
    try {
        for (;;) {
            bool last = false;
            {
                std::unique_lock lock(_queueMutex);
                _queueReady.wait(lock, [&] { return !_queue.empty() || _stopping; });
                items.swap(_queue);
                _queue.clear();
                _queued = 0;
                last = _stopping;
            }
            for (auto &item : items) {
                if (_state.load() != wire::RecordingState::On) break;
                redacted.clear();
                if (item.kind == BlockKind::Output) _outputRedactor.feed(item.bytes, redacted);
                else if (item.kind == BlockKind::Input) _inputRedactor.feed(item.bytes, redacted);
                else redacted = item.bytes;
                crypto::wipe(item.bytes);
                if (item.kind == BlockKind::Resize && redacted.size() == 4) {
                    _cols = static_cast<uint16_t>(uint8_t(redacted[0]) | uint8_t(redacted[1]) << 8);
                    _rows = static_cast<uint16_t>(uint8_t(redacted[2]) | uint8_t(redacted[3]) << 8);
                }
                if (!redacted.empty())
                    appendBlock(message, item.kind, item.atMs > _partStartMs ? item.atMs - _partStartMs : 0, redacted);
                if (message.size() >= kMessageBytes) writeMessage(message, false);
            }
            items.clear();
            if (_state.load() != wire::RecordingState::On) return;
            if (last) {
                const uint64_t at = elapsedMs() - _partStartMs;
                redacted.clear();
                _outputRedactor.finish(redacted);
                if (!redacted.empty()) appendBlock(message, BlockKind::Output, at, redacted);
                redacted.clear();
                _inputRedactor.finish(redacted);
                if (!redacted.empty()) appendBlock(message, BlockKind::Input, at, redacted);
                writeMessage(message, true);
                finishWith(wire::RecordingState::Off);
                return;
            }
            if (!message.empty()) writeMessage(message, false);
            crypto::wipe(message);
        }
    } catch (const std::exception &) {
        finishWith(wire::RecordingState::Failed);
    }
}

} // namespace zelvik::recording
