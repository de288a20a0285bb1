// libFuzzer entry: the readers of recordings on arbitrary bytes. The first byte chooses one:
//   0  the bytes as the plain text of one sealed message of a part (sealed here under a fixed key,
//      so that the reader's block parsing sees them), read back block by block;
//   1  the bytes as a whole part file (its framing: magic, header, lengths, a cut);
//   2  the bytes as an exported report's recording member (recording.qvb);
//   3  the bytes as a report zip, checked as the report check does.
// Each reader either reads what fits or stops and says so; none crashes, reads out of bounds or
// claims a damaged report intact.
#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/recording/RecordingFile.h"
#include "zelvik/recording/ReportExport.h"

#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

const zelvik::crypto::SecureBytes &key()
{
    static const zelvik::crypto::SecureBytes k = [] {
        zelvik::crypto::SecureBytes bytes(32);
        for (size_t i = 0; i < bytes.size(); ++i) bytes.data()[i] = uint8_t(i * 7 + 1);
        return bytes;
    }();
    return k;
}

std::filesystem::path partPath()
{
    static const std::filesystem::path path = std::filesystem::temp_directory_path() /
        ("qv-recording-fuzz-" + std::to_string(::getpid()) + ".qvr");
    return path;
}

void readPart(const std::filesystem::path &file)
{
    zelvik::recording::RecordingFileReader reader(file, key(), "fuzz");
    uint64_t blocks = 0;
    reader.read([&](const zelvik::recording::Block &b) {
        if (b.bytes.size() > (64u << 20)) std::abort();
        return ++blocks < 100000;
    });
    if (reader.intact() && reader.firstBadMessage()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    using namespace zelvik::recording;
    switch (data[0] % 4) {
    case 0: {
        std::filesystem::remove(partPath());
        {
            RecordingFileWriter writer(partPath(), key(), "fuzz");
            writer.write(bytes, true);
            writer.finish();
        }
        readPart(partPath());
        break;
    }
    case 1: {
        std::ofstream(partPath(), std::ios::binary | std::ios::trunc)
            .write(bytes.data(), std::streamsize(bytes.size()));
        readPart(partPath());
        break;
    }
    case 2: {
        std::vector<Block> blocks;
        if (readBlocksFile(bytes, blocks) && blocksFileOf(blocks) != bytes)
            std::abort(); // read whole, writes back the same
        break;
    }
    default: {
        static const std::array<uint8_t, 32> here{};
        const wire::ReportCheck check = checkReport(bytes, here);
        // Whole means no problem but, at most, a signer this device does not know.
        const bool onlyUnknownSigner = check.problems.empty() ||
            (check.problems.size() == 1 && check.problems.front() == "unknown_signer");
        if (check.intact && (!onlyUnknownSigner || check.firstBadBlock)) std::abort();
        break;
    }
    }
    return 0;
}
