#include "zelvik/recording/ReportExport.h"

#include "zelvik/crypto/Sodium.h"
#include "zelvik/recording/DeviceKeys.h"
#include "zelvik/recording/ExportPages.h"
#include "zelvik/recording/RecordingText.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <sodium.h>
#include <zip.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace zelvik::recording {

namespace {

using nlohmann::json;

constexpr const char *kFormat = "quorvane-report";
constexpr const char *kChainSeed = "quorvane-report-1";
constexpr const char *kBlocksMember = "recording.qvb";
constexpr const char *kTextMember = "recording.txt";
constexpr const char *kManifestMember = "manifest.json";
constexpr const char *kSignatureMember = "manifest.sig";
// The check reads no member larger than this, whatever the manifest says.
constexpr uint64_t kLargestMember = 4ull << 30;

using Hash = std::array<uint8_t, crypto_hash_sha256_BYTES>;

Hash sha256(std::string_view a, std::string_view b = {})
{
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    crypto_hash_sha256_update(&state, reinterpret_cast<const uint8_t *>(a.data()), a.size());
    crypto_hash_sha256_update(&state, reinterpret_cast<const uint8_t *>(b.data()), b.size());
    Hash out{};
    crypto_hash_sha256_final(&state, out.data());
    return out;
}

std::string_view view(const Hash &h) { return {reinterpret_cast<const char *>(h.data()), h.size()}; }

// The chained hashes of one member's blocks, going on from `prev`.
void chainBlocks(std::string_view bytes, size_t blockSize, Hash &prev, std::vector<std::string> &out)
{
    for (size_t at = 0; at < bytes.size(); at += blockSize) {
        prev = sha256(view(prev), bytes.substr(at, blockSize));
        out.push_back(crypto::Sodium::hex(prev));
    }
}

size_t blocksIn(uint64_t size, size_t blockSize) { return size_t((size + blockSize - 1) / blockSize); }

std::string base64(std::string_view bytes)
{
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::optional<std::string> unbase64(std::string_view text)
{
    std::string out(text.size(), '\0');
    size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<uint8_t *>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    out.resize(length);
    return out;
}

std::optional<std::vector<uint8_t>> unhex(std::string_view text)
{
    std::vector<uint8_t> out(text.size() / 2);
    size_t length = 0;
    if (text.size() % 2 ||
        sodium_hex2bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr) != 0 ||
        length != out.size())
        return std::nullopt;
    return out;
}

struct ZipError {
    zip_error_t error;
    ZipError() { zip_error_init(&error); }
    ~ZipError() { zip_error_fini(&error); }
    std::string text() { return zip_error_strerror(&error); }
};

// A zip made in memory from named members.
std::string zipOf(const std::vector<std::pair<std::string, const std::string *>> &members)
{
    ZipError err;
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &err.error);
    if (!buffer) throw std::runtime_error("cannot make the report: " + err.text());
    zip_source_keep(buffer);
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> keep(buffer, zip_source_free);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &err.error);
    if (!archive) throw std::runtime_error("cannot make the report: " + err.text());
    for (const auto &[name, bytes] : members) {
        zip_source_t *member = zip_source_buffer(archive, bytes->data(), bytes->size(), 0);
        const zip_int64_t index = member ? zip_file_add(archive, name.c_str(), member, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (member) zip_source_free(member);
            const std::string why = zip_strerror(archive);
            zip_discard(archive);
            throw std::runtime_error("cannot make the report: " + why);
        }
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
    }
    if (zip_close(archive) != 0) {
        const std::string why = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("cannot make the report: " + why);
    }
    std::string out;
    if (zip_source_open(buffer) != 0) throw std::runtime_error("cannot make the report");
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    out.resize(size_t(std::max<zip_int64_t>(size, 0)));
    const zip_int64_t read = out.empty() ? 0 : zip_source_read(buffer, out.data(), out.size());
    zip_source_close(buffer);
    if (read != zip_int64_t(out.size())) throw std::runtime_error("cannot make the report");
    return out;
}

// An opened zip in memory for the check.
class ZipReader {
public:
    explicit ZipReader(std::string_view bytes)
    {
        zip_source_t *source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &_err.error);
        if (!source) return;
        _archive = zip_open_from_source(source, ZIP_RDONLY, &_err.error);
        if (!_archive) zip_source_free(source);
    }
    ~ZipReader()
    {
        if (_archive) zip_discard(_archive);
    }
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;
    bool open() const { return _archive != nullptr; }
    zip_int64_t count() const { return _archive ? zip_get_num_entries(_archive, 0) : 0; }
    std::string nameAt(zip_int64_t i) const
    {
        const char *name = zip_get_name(_archive, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        return name ? name : "";
    }
    // At most `limit` bytes of a member; none when it is missing. `whole` tells whether it read
    // to its end without a fault (a damaged deflate stream or a wrong CRC reads short).
    std::optional<std::string> read(const char *name, uint64_t limit, bool *whole = nullptr) const
    {
        if (whole) *whole = false;
        const zip_int64_t index = zip_name_locate(_archive, name, 0);
        if (index < 0) return std::nullopt;
        zip_file_t *file = zip_fopen_index(_archive, zip_uint64_t(index), 0);
        if (!file) return std::string();
        std::string out;
        char chunk[64 * 1024];
        bool ok = true;
        while (out.size() <= limit) {
            const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0) break;
            out.append(chunk, size_t(n));
        }
        zip_fclose(file);
        if (out.size() > limit) {
            out.resize(limit);
            ok = false;
        }
        if (whole) *whole = ok;
        return out;
    }

private:
    ZipError _err;
    zip_t *_archive = nullptr;
};

uint64_t getLe(std::string_view in, size_t at, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(uint8_t(in[at + size_t(i)])) << (8 * i);
    return v;
}

std::string clock(uint64_t ms)
{
    const uint64_t s = ms / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", (unsigned long long)(s / 3600),
                  (unsigned long long)(s / 60 % 60), (unsigned long long)(s % 60));
    return text;
}

std::vector<Block> blocksOfStore(const RecordingStore &store, const std::string &id)
{
    std::vector<Block> blocks;
    store.readBlocks(id, [&](const Block &b) {
        blocks.push_back(b);
        return true;
    });
    return blocks;
}

RecordingMeta finishedMeta(const RecordingStore &store, const std::string &id)
{
    const auto meta = store.find(id);
    if (!meta) throw std::runtime_error("there is no such recording");
    if (meta->active) throw std::runtime_error("the recording is still being made; stop it first");
    return *meta;
}

} // namespace

std::string blocksFileOf(const std::vector<Block> &blocks)
{
    std::string out(kBlocksMagic, 8); // with its NUL
    for (const auto &b : blocks) appendBlock(out, b.kind, b.atMs, b.bytes);
    return out;
}

bool readBlocksFile(std::string_view bytes, std::vector<Block> &blocks)
{
    if (bytes.size() < 8 || bytes.substr(0, 8) != std::string_view(kBlocksMagic, 8)) return false;
    size_t at = 8;
    while (at < bytes.size()) {
        if (bytes.size() - at < 13) return false;
        Block b;
        const uint8_t kind = uint8_t(bytes[at]);
        if (kind < 1 || kind > 3) return false;
        b.kind = BlockKind(kind);
        b.atMs = getLe(bytes, at + 1, 8);
        const uint64_t length = getLe(bytes, at + 9, 4);
        at += 13;
        if (bytes.size() - at < length) return false;
        b.bytes.assign(bytes.substr(at, length));
        at += length;
        blocks.push_back(std::move(b));
    }
    return true;
}

std::string textFileOf(const std::vector<Block> &blocks)
{
    std::string out;
    RecordingText text([&](uint64_t atMs, char mark, std::string_view line) {
        if (mark) return;
        out += "[" + clock(atMs) + "] ";
        out.append(line);
        out.push_back('\n');
    });
    uint64_t last = 0;
    for (const auto &b : blocks) {
        last = b.atMs;
        if (b.kind == BlockKind::Output) text.feed(b.atMs, b.bytes);
    }
    text.finish(last);
    return out;
}

std::string reportZip(const RecordingMeta &meta, const std::vector<Block> &blocks, const ExportRequest &request,
                      const DeviceSigner &signer)
{
    const std::string blocksFile = blocksFileOf(blocks);
    const std::string textFile = textFileOf(blocks);
    Hash prev = sha256(kChainSeed);
    std::vector<std::string> chain;
    json files = json::array();
    for (const auto &[name, bytes] : {std::pair{kBlocksMember, &blocksFile}, std::pair{kTextMember, &textFile}}) {
        chainBlocks(*bytes, kReportBlockSize, prev, chain);
        files.push_back(
            {{"name", name}, {"size", bytes->size()}, {"blocks", blocksIn(bytes->size(), kReportBlockSize)}});
    }
    json recording = {{"startedAt", meta.startedAt},
                      {"endedAt", std::max(meta.endedAt, meta.startedAt + int64_t(meta.durationMs))},
                      {"durationMs", meta.durationMs},
                      {"hiding", meta.redacted},
                      {"hiddenPlaces", meta.hiddenCount},
                      {"typedLines", meta.typedInput},
                      {"notKept", meta.droppedBytes},
                      {"part", meta.part},
                      {"cols", meta.cols},
                      {"rows", meta.rows},
                      {"recordedBy", meta.appVersion},
                      {"exportedBy", request.appVersion}};
    if (request.showServer) recording["server"] = meta.title;
    const json manifest = {
        {"format", kFormat},
        {"version", 1},
        {"recording", recording},
        {"blockSize", kReportBlockSize},
        {"files", files},
        {"chain", chain},
        {"signer",
         {{"name", DeviceSigner::nameOf(signer.publicKey)}, {"publicKey", crypto::Sodium::hex(signer.publicKey)}}}};
    const std::string manifestText = manifest.dump(1, ' ', false, json::error_handler_t::replace);
    const auto signature = crypto::Sodium::signEd25519(crypto::Sodium::asBytes(manifestText), signer.secretKey);
    const std::string signatureText(signature.begin(), signature.end());
    return zipOf({{kManifestMember, &manifestText},
                  {kSignatureMember, &signatureText},
                  {kBlocksMember, &blocksFile},
                  {kTextMember, &textFile}});
}

wire::ReportCheck checkReport(std::string_view zipBytes, std::span<const uint8_t> here, const KnownSigners &known)
{
    wire::ReportCheck check;
    ZipReader zip(zipBytes);
    const auto manifestText = zip.open() ? zip.read(kManifestMember, 64ull << 20) : std::nullopt;
    const auto signature = zip.open() ? zip.read(kSignatureMember, 1024) : std::nullopt;
    if (!manifestText || !signature) {
        check.problems.push_back("not_a_report");
        return check;
    }
    json manifest;
    std::vector<uint8_t> publicKey;
    size_t blockSize = 0;
    std::vector<std::string> chain;
    struct Member {
        std::string name;
        uint64_t size;
    };
    std::vector<Member> members;
    try {
        manifest = json::parse(*manifestText);
        if (manifest.at("format").get<std::string>() != kFormat || manifest.at("version").get<int>() != 1)
            throw std::runtime_error("format");
        blockSize = manifest.at("blockSize").get<size_t>();
        if (blockSize < 512 || blockSize > (64u << 20)) throw std::runtime_error("block size");
        chain = manifest.at("chain").get<std::vector<std::string>>();
        for (const auto &f : manifest.at("files")) members.push_back({f.at("name"), f.at("size")});
        const auto key = unhex(manifest.at("signer").at("publicKey").get<std::string>());
        if (!key || key->size() != crypto_sign_PUBLICKEYBYTES) throw std::runtime_error("key");
        publicKey = *key;
    } catch (const std::exception &) {
        check.problems.push_back("bad_manifest");
        return check;
    }
    check.blocksChecked = chain.size();
    const json &recording = manifest.value("recording", json::object());
    const auto field = [&](const char *key) -> const json * {
        const auto it = recording.find(key);
        return it == recording.end() ? nullptr : &*it;
    };
    if (const json *v = field("server"); v && v->is_string()) check.server = v->get<std::string>();
    if (const json *v = field("startedAt"); v && v->is_number_integer()) {
        check.startedMs = v->get<int64_t>();
        const json *end = field("endedAt");
        check.endedMs = end && end->is_number_integer() ? end->get<int64_t>() : *check.startedMs;
    }
    if (const json *v = field("hiding"); v && v->is_boolean()) {
        check.hiding = v->get<bool>();
        if (*check.hiding) {
            const json *n = field("hiddenPlaces");
            check.hiddenCount = n && n->is_number_unsigned() ? n->get<uint64_t>() : 0;
        }
    }
    if (const json *v = field("typedLines"); v && v->is_boolean()) check.typedLines = v->get<bool>();
    if (const json *v = field("notKept"); v && v->is_number_unsigned()) check.notKept = v->get<uint64_t>();
    check.signedBy = DeviceSigner::nameOf(publicKey);
    check.signedHere = here.size() == publicKey.size() && std::equal(here.begin(), here.end(), publicKey.begin());
    bool signerKnown = check.signedHere;
    if (!signerKnown && known) {
        if (const auto device = known(publicKey)) {
            check.signedBy = *device + " (" + *check.signedBy + ")";
            signerKnown = true;
        }
    }

    const bool signedWell = signature->size() == crypto_sign_BYTES &&
        crypto_sign_verify_detached(reinterpret_cast<const uint8_t *>(signature->data()),
                                    reinterpret_cast<const uint8_t *>(manifestText->data()), manifestText->size(),
                                    publicKey.data()) == 0;
    if (!signedWell) check.problems.push_back("bad_signature");

    // Every member the manifest names, block by block along the chain.
    Hash prev = sha256(kChainSeed);
    size_t index = 0;
    bool chainFits = true;
    const auto bad = [&](size_t at) {
        if (!check.firstBadBlock) check.firstBadBlock = at;
        chainFits = false;
    };
    size_t stated = 0;
    for (const auto &m : members) stated += blocksIn(m.size, blockSize);
    if (stated != chain.size()) check.problems.push_back("bad_chain");
    for (const auto &m : members) {
        const size_t count = blocksIn(m.size, blockSize);
        bool whole = false;
        const auto bytes = m.size <= kLargestMember ? zip.read(m.name.c_str(), m.size + 1, &whole) : std::nullopt;
        if (!bytes) {
            check.problems.push_back("missing_file");
            if (index < chain.size()) bad(index);
            index += count;
            continue;
        }
        if (!whole || bytes->size() != m.size) check.problems.push_back("changed_file");
        for (size_t b = 0; b < count; ++b, ++index) {
            const size_t at = b * blockSize;
            const std::string_view block = at < bytes->size() ? std::string_view(*bytes).substr(at, blockSize) : "";
            const Hash h = sha256(view(prev), block);
            if (index >= chain.size() || chain[index] != crypto::Sodium::hex(h)) bad(std::min(index, chain.size()));
            // Follow the stated chain, so that the blocks after a changed one are judged on their own.
            if (index < chain.size()) {
                const auto stated = unhex(chain[index]);
                if (stated && stated->size() == prev.size()) std::copy(stated->begin(), stated->end(), prev.begin());
            }
        }
        if (bytes->size() > m.size && !check.firstBadBlock) bad(index ? index - 1 : 0);
    }
    for (zip_int64_t i = 0; i < zip.count(); ++i) {
        const std::string name = zip.nameAt(i);
        const bool known = name == kManifestMember || name == kSignatureMember ||
            std::any_of(members.begin(), members.end(), [&](const Member &m) { return m.name == name; });
        if (!known) {
            check.problems.push_back("extra_file");
            break;
        }
    }
    check.intact = signedWell && chainFits && check.problems.empty();
    // Told apart from the changes above: the report is whole, only its maker is not known here.
    if (!signerKnown) check.problems.push_back("unknown_signer");
    return check;
}

std::optional<std::string> zipMember(std::string_view zipBytes, const char *name)
{
    ZipReader zip(zipBytes);
    bool whole = false;
    auto bytes = zip.open() ? zip.read(name, kLargestMember, &whole) : std::nullopt;
    if (!whole) return std::nullopt;
    return bytes;
}

void pbkdf2Sha256(std::string_view password, std::string_view salt, uint32_t iterations, uint8_t out[32])
{
    crypto_auth_hmacsha256_state keyed;
    crypto_auth_hmacsha256_init(&keyed, reinterpret_cast<const unsigned char *>(password.data()), password.size());
    crypto_auth_hmacsha256_state state = keyed;
    uint8_t u[crypto_auth_hmacsha256_BYTES];
    static constexpr uint8_t firstBlock[4] = {0, 0, 0, 1};
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char *>(salt.data()), salt.size());
    crypto_auth_hmacsha256_update(&state, firstBlock, sizeof firstBlock);
    crypto_auth_hmacsha256_final(&state, u);
    std::memcpy(out, u, sizeof u);
    for (uint32_t i = 1; i < iterations; ++i) {
        state = keyed;
        crypto_auth_hmacsha256_update(&state, u, sizeof u);
        crypto_auth_hmacsha256_final(&state, u);
        for (size_t j = 0; j < sizeof u; ++j) out[j] ^= u[j];
    }
    sodium_memzero(u, sizeof u);
    sodium_memzero(&state, sizeof state);
    sodium_memzero(&keyed, sizeof keyed);
}

std::string sealForBrowser(std::string_view plain, std::string_view password, uint32_t iterations)
{
    const auto salt = crypto::Sodium::randomBytes(16);
    const auto iv = crypto::Sodium::randomBytes(12);
    crypto::SecureBytes key(32);
    if (iterations == 0) throw std::runtime_error("cannot derive the password's key");
    pbkdf2Sha256(password, {reinterpret_cast<const char *>(salt.data()), salt.size()}, iterations, key.data());
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    std::string sealed(plain.size() + 16, '\0');
    int length = 0;
    int tail = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), iv.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<uint8_t *>(sealed.data()), &length,
                          reinterpret_cast<const uint8_t *>(plain.data()), int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<uint8_t *>(sealed.data()) + length, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, sealed.data() + plain.size()) != 1)
        throw std::runtime_error("cannot seal the file under its password");
    const json out = {{"kdf", "PBKDF2-SHA-256"},
                      {"iterations", iterations},
                      {"cipher", "AES-256-GCM"},
                      {"salt", base64({reinterpret_cast<const char *>(salt.data()), salt.size()})},
                      {"iv", base64({reinterpret_cast<const char *>(iv.data()), iv.size()})},
                      {"data", base64(sealed)}};
    return out.dump();
}

std::optional<std::string> openFromBrowser(std::string_view sealedJson, std::string_view password)
{
    try {
        const json in = json::parse(sealedJson);
        const auto salt = unbase64(in.at("salt").get<std::string>());
        const auto iv = unbase64(in.at("iv").get<std::string>());
        const auto data = unbase64(in.at("data").get<std::string>());
        const auto iterations = in.at("iterations").get<uint32_t>();
        if (!salt || !iv || !data || iv->size() != 12 || data->size() < 16 || iterations == 0) return std::nullopt;
        crypto::SecureBytes key(32);
        pbkdf2Sha256(password, *salt, iterations, key.data());
        std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
        const size_t plainSize = data->size() - 16;
        std::string plain(plainSize, '\0');
        std::string tag = data->substr(plainSize);
        int length = 0;
        int tail = 0;
        if (!ctx ||
            EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(),
                               reinterpret_cast<const uint8_t *>(iv->data())) != 1 ||
            EVP_DecryptUpdate(ctx.get(), reinterpret_cast<uint8_t *>(plain.data()), &length,
                              reinterpret_cast<const uint8_t *>(data->data()), int(plainSize)) != 1 ||
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, tag.data()) != 1 ||
            EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<uint8_t *>(plain.data()) + length, &tail) != 1)
            return std::nullopt;
        return plain;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

void writeFileAtomically(const std::filesystem::path &path, std::string_view bytes)
{
    if (path.empty() || !path.has_filename()) throw std::runtime_error("no file to write the export to");
    const std::filesystem::path temp = path.string() + ".part";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            throw std::runtime_error("cannot write " + path.string() + ": " + why);
        }
        done += size_t(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(temp.c_str());
        throw std::runtime_error("cannot write " + path.string());
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        throw std::runtime_error("cannot write " + path.string() + ": " + why);
    }
}

void exportReport(const RecordingStore &store, const ExportRequest &request)
{
    // The account's other devices learn the key the report is signed with. A vault that cannot
    // take the item costs the report nothing: its signature holds, others only do not know it.
    publishOwnKeyQuietly(store.signer());
    const RecordingMeta meta = finishedMeta(store, request.id);
    const std::string zip = reportZip(meta, blocksOfStore(store, request.id), request, store.signer());
    if (!request.password) {
        writeFileAtomically(request.path, zip);
        return;
    }
    writeFileAtomically(request.path,
                        reportPasswordPage(sealForBrowser(zip, *request.password, kPasswordIterations), request.labels,
                                           request.language, request.reportName));
}

void exportPlayer(const RecordingStore &store, const ExportRequest &request)
{
    const RecordingMeta meta = finishedMeta(store, request.id);
    const std::string data = playerData(meta, blocksOfStore(store, request.id), store.notes(request.id),
                                        request.showServer);
    const std::optional<std::string> sealed = request.password
        ? std::optional(sealForBrowser(data, *request.password, kPasswordIterations))
        : std::nullopt;
    writeFileAtomically(request.path,
                        playerPage(sealed ? std::string_view() : std::string_view(data),
                                   sealed ? std::string_view(*sealed) : std::string_view(), request.labels,
                                   request.language));
}

wire::ReportCheck verifyReportFile(const RecordingStore &store, const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.filename().string());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return checkReport(bytes, store.signer().publicKey,
                       [](std::span<const uint8_t> key) { return knownDeviceName(key); });
}

} // namespace zelvik::recording
