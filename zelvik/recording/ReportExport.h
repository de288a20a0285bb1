#pragma once

// Exported recordings. A report is a zip (libzip) of four members:
//   recording.qvb   the recording's blocks unsealed: "QVBLK1\n\0", then blocks as in a part's
//                   messages (kind u8, time u64, length u32, bytes; little-endian);
//   recording.txt   its text, one line per finished screen line with the time it ended;
//   manifest.json   what the recording states (times, hiding, typed lines, output not kept, the
//                   server only when asked) and the files cut into blocks of `blockSize` bytes,
//                   whose SHA-256 hashes are chained: h(i) = SHA-256(h(i-1) || block), with
//                   h(-1) = SHA-256("quorvane-report-1"), in file order;
//   manifest.sig    the Ed25519 signature (64 bytes) of manifest.json's bytes by the device key
//                   named in the manifest.
// The check re-hashes every block, so one changed byte names the first block that does not fit,
// and the signature covers the chain; who signed is the manifest's key, trusted only as far as
// this device knows it. With a password, the zip (or the player page's data) is sealed for a
// browser's WebCrypto: PBKDF2-SHA-256 with 600,000 iterations and AES-256-GCM (OpenSSL).

#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/recording/DeviceSigner.h"
#include "zelvik/recording/RecordingFile.h"
#include "zelvik/recording/RecordingStore.h"

#include "core_api/wire/records/RecordingRecords.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::recording {

struct ExportRequest {
    std::string id;
    std::filesystem::path path;
    bool showServer = false;
    std::string appVersion;
    std::optional<std::string> password;
    std::string labels; // JSON object of the page texts
    std::string language;
    std::string reportName; // the zip's name inside a password page
};

constexpr uint32_t kPasswordIterations = 600000;
constexpr size_t kReportBlockSize = 64 * 1024;
constexpr const char *kBlocksMagic = "QVBLK1\n";

// The members' bytes.
std::string blocksFileOf(const std::vector<Block> &blocks);
std::string textFileOf(const std::vector<Block> &blocks);
// Reads recording.qvb back; false when it is not one.
bool readBlocksFile(std::string_view bytes, std::vector<Block> &blocks);

// The zip's bytes for a recording.
std::string reportZip(const RecordingMeta &meta, const std::vector<Block> &blocks, const ExportRequest &request,
                      const DeviceSigner &signer);
// The name of the account's device that holds a signing key, none for a key no item names.
using KnownSigners = std::function<std::optional<std::string>(std::span<const uint8_t> publicKey)>;
// Checks a report's bytes; `here` is this device's public key. A report signed by a key neither
// this device's nor one `known` names carries the problem "unknown_signer": whole as far as its
// own key shows, which says nothing of who made it.
wire::ReportCheck checkReport(std::string_view zipBytes, std::span<const uint8_t> here, const KnownSigners &known = {});

// One member of a zip, whole; none when it is missing or does not read.
std::optional<std::string> zipMember(std::string_view zipBytes, const char *name);

// PBKDF2-HMAC-SHA-256 of one 32-byte block, as WebCrypto derives an AES-256 key. The keyed HMAC
// state is made once and copied for each iteration, so a derivation allocates nothing.
void pbkdf2Sha256(std::string_view password, std::string_view salt, uint32_t iterations, uint8_t out[32]);

// Seals bytes under a password: the JSON object {"kdf","iterations","salt","iv","data"} with
// base64 fields, data being AES-256-GCM's ciphertext followed by its 16-byte tag.
std::string sealForBrowser(std::string_view plain, std::string_view password, uint32_t iterations);
// The reverse, for tests and the check; none for a wrong password or damaged data.
std::optional<std::string> openFromBrowser(std::string_view sealedJson, std::string_view password);

// The two export operations and the check on a file.
void exportReport(const RecordingStore &store, const ExportRequest &request);
void exportPlayer(const RecordingStore &store, const ExportRequest &request);
wire::ReportCheck verifyReportFile(const RecordingStore &store, const std::filesystem::path &file);

// Writes the bytes to `path` atomically, owner-only.
void writeFileAtomically(const std::filesystem::path &path, std::string_view bytes);

} // namespace zelvik::recording
