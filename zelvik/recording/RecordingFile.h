#pragma once

// One part of a recording on disk: a libsodium secretstream (XChaCha20-Poly1305) under the
// store's stream key, each message bound to the recording's id, so that a part can be neither
// read without the key nor moved under another recording unnoticed, nor cut, reordered or
// changed: the reader stops at the first message that does not open and says so.
//
// Layout: the magic "QVREC1\n\0", the 24-byte stream header, then messages of a u32 length
// (little-endian) and that many sealed bytes. A message holds whole blocks; the last one carries
// the stream's final tag. A block: kind (u8), time in ms from the part's start (u64), length
// (u32), bytes; all integers little-endian.

#include "zelvik/crypto/SecureBytes.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zelvik::recording {

enum class BlockKind : uint8_t {
    Output = 1,
    Input = 2,
    Resize = 3, // u16 columns, u16 rows
};

struct Block {
    BlockKind kind = BlockKind::Output;
    uint64_t atMs = 0;
    std::string bytes;
};

// Appends one block to a message under construction.
void appendBlock(std::string &message, BlockKind kind, uint64_t atMs, std::string_view bytes);

class RecordingFileWriter final {
public:
    // Creates the file (owner-only; it must not exist). Throws with a message.
    RecordingFileWriter(const std::filesystem::path &file, const crypto::SecureBytes &key, std::string recordingId);
    ~RecordingFileWriter();
    RecordingFileWriter(const RecordingFileWriter &) = delete;
    RecordingFileWriter &operator=(const RecordingFileWriter &) = delete;

    // Seals and writes one message of blocks; `final` ends the stream. Throws on a write error.
    void write(std::string_view message, bool final = false);
    // Writes the final message (empty) when none was written, syncs and closes.
    void finish();
    uint64_t bytesWritten() const { return _written; }

private:
    int _fd = -1;
    std::string _id;
    uint8_t _state[64]; // crypto_secretstream_xchacha20poly1305_state, opaque
    uint64_t _written = 0;
    bool _finished = false;
    std::string _sealed;
};

// Reads a part message by message; stops at its end, at the first message that does not open or
// at a cut. `intact()` tells whether the stream was whole and ended with its final tag.
class RecordingFileReader final {
public:
    RecordingFileReader(const std::filesystem::path &file, const crypto::SecureBytes &key, std::string recordingId);
    // Calls `each` for every block in order; `each` returns false to stop early.
    void read(const std::function<bool(const Block &)> &each);
    bool intact() const { return _intact; }
    // Whether the stream ended before its final message with nothing damaged: the file was cut
    // (a writer that died), at a message's end or inside the last one, and was not altered.
    bool endedEarly() const { return _endedEarly; }
    // Index, from 0, of the message that did not open, when one did not.
    std::optional<uint64_t> firstBadMessage() const { return _firstBad; }

private:
    std::filesystem::path _file;
    const crypto::SecureBytes &_key;
    std::string _id;
    bool _intact = false;
    bool _endedEarly = false;
    std::optional<uint64_t> _firstBad;
};

} // namespace zelvik::recording
