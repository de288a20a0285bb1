#include "zelvik/recording/RecordingFile.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace zelvik::recording {

namespace {

constexpr char kMagic[8] = {'Q', 'V', 'R', 'E', 'C', '1', '\n', '\0'};
// A message larger than this is damage, not a message the writer made.
constexpr uint32_t kLargestMessage = 64u << 20;

static_assert(sizeof(crypto_secretstream_xchacha20poly1305_state) <= 64);

void putLe(std::string &out, uint64_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

uint64_t getLe(const char *p, size_t bytes)
{
    uint64_t v = 0;
    for (size_t i = 0; i < bytes; ++i) v |= uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("cannot write the recording: ") + std::strerror(errno));
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

} // namespace

void appendBlock(std::string &message, BlockKind kind, uint64_t atMs, std::string_view bytes)
{
    message.push_back(static_cast<char>(kind));
    putLe(message, atMs, 8);
    putLe(message, bytes.size(), 4);
    message.append(bytes);
}

RecordingFileWriter::RecordingFileWriter(const std::filesystem::path &file, const crypto::SecureBytes &key,
                                         std::string recordingId)
    : _id(std::move(recordingId))
{
    if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
    if (key.size() != crypto_secretstream_xchacha20poly1305_KEYBYTES)
        throw std::runtime_error("the recordings key has the wrong size");
    _fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (_fd < 0) throw std::runtime_error("cannot create " + file.string() + ": " + std::strerror(errno));
    unsigned char header[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
    auto *state = reinterpret_cast<crypto_secretstream_xchacha20poly1305_state *>(_state);
    crypto_secretstream_xchacha20poly1305_init_push(state, header, key.data());
    try {
        writeAll(_fd, kMagic, sizeof kMagic);
        writeAll(_fd, reinterpret_cast<const char *>(header), sizeof header);
    } catch (...) {
        ::close(_fd);
        _fd = -1;
        std::filesystem::remove(file);
        throw;
    }
    _written = sizeof kMagic + sizeof header;
}

RecordingFileWriter::~RecordingFileWriter()
{
    if (_fd >= 0) ::close(_fd);
    sodium_memzero(_state, sizeof _state);
}

void RecordingFileWriter::write(std::string_view message, bool final)
{
    if (_finished) throw std::runtime_error("the recording part is closed");
    auto *state = reinterpret_cast<crypto_secretstream_xchacha20poly1305_state *>(_state);
    _sealed.resize(4 + message.size() + crypto_secretstream_xchacha20poly1305_ABYTES);
    unsigned long long sealedSize = 0;
    crypto_secretstream_xchacha20poly1305_push(
        state, reinterpret_cast<unsigned char *>(_sealed.data() + 4), &sealedSize,
        reinterpret_cast<const unsigned char *>(message.data()), message.size(),
        reinterpret_cast<const unsigned char *>(_id.data()), _id.size(),
        final ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    for (size_t i = 0; i < 4; ++i) _sealed[i] = static_cast<char>((sealedSize >> (8 * i)) & 0xff);
    writeAll(_fd, _sealed.data(), 4 + sealedSize);
    _written += 4 + sealedSize;
    if (final) _finished = true;
}

void RecordingFileWriter::finish()
{
    if (_fd < 0) return;
    if (!_finished) write({}, true);
    ::fsync(_fd);
    ::close(_fd);
    _fd = -1;
}

RecordingFileReader::RecordingFileReader(const std::filesystem::path &file, const crypto::SecureBytes &key,
                                         std::string recordingId)
    : _file(file), _key(key), _id(std::move(recordingId))
{ }

void RecordingFileReader::read(const std::function<bool(const Block &)> &each)
{
    _intact = false;
    _endedEarly = false;
    _firstBad.reset();
    if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
    std::ifstream in(_file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + _file.string());
    char magic[sizeof kMagic];
    unsigned char header[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
    if (!in.read(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0 ||
        !in.read(reinterpret_cast<char *>(header), sizeof header)) {
        _firstBad = 0;
        return;
    }
    crypto_secretstream_xchacha20poly1305_state state;
    if (crypto_secretstream_xchacha20poly1305_init_pull(&state, header, _key.data()) != 0) {
        _firstBad = 0;
        return;
    }
    std::string sealed;
    std::string plain;
    Block block;
    for (uint64_t index = 0;; ++index) {
        char size[4];
        if (!in.read(size, 4)) {
            // A part cut off after a whole message: what was there reads; it is not intact.
            if (in.gcount() != 0) _firstBad = index;
            _endedEarly = true;
            break;
        }
        const uint32_t length = static_cast<uint32_t>(getLe(size, 4));
        if (length < crypto_secretstream_xchacha20poly1305_ABYTES || length > kLargestMessage) {
            _firstBad = index;
            break;
        }
        sealed.resize(length);
        if (!in.read(sealed.data(), length)) {
            _firstBad = index;
            _endedEarly = true;
            break;
        }
        plain.resize(length - crypto_secretstream_xchacha20poly1305_ABYTES);
        unsigned long long plainSize = 0;
        unsigned char tag = 0;
        if (crypto_secretstream_xchacha20poly1305_pull(
                &state, reinterpret_cast<unsigned char *>(plain.data()), &plainSize, &tag,
                reinterpret_cast<const unsigned char *>(sealed.data()), length,
                reinterpret_cast<const unsigned char *>(_id.data()), _id.size()) != 0) {
            _firstBad = index;
            break;
        }
        size_t at = 0;
        while (at + 13 <= plainSize) {
            block.kind = static_cast<BlockKind>(plain[at]);
            block.atMs = getLe(plain.data() + at + 1, 8);
            const uint32_t n = static_cast<uint32_t>(getLe(plain.data() + at + 9, 4));
            at += 13;
            if (at + n > plainSize) break;
            block.bytes.assign(plain.data() + at, n);
            at += n;
            if (!each(block)) {
                sodium_memzero(plain.data(), plain.size());
                return;
            }
        }
        if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
            // Bytes after the final message are damage too.
            _intact = in.peek() == std::char_traits<char>::eof();
            if (!_intact) _firstBad = index + 1;
            break;
        }
    }
    sodium_memzero(plain.data(), plain.size());
}

} // namespace zelvik::recording
