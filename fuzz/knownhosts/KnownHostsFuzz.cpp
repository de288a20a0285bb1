// libFuzzer entry: arbitrary bytes read as a known_hosts file, hashed names matched against the
// hosts of a client configuration. The input is cut at the first NUL: the configuration before
// it, the known_hosts text after. The reader either gives entries whose host is fit to be shown
// or refuses the whole file with a KnownHostsError fit to be shown; it never crashes or reads out of bounds.
#include "fuzz/ShownText.h"
#include "zelvik/knownhosts/KnownHostsFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const size_t cut = bytes.find('\0');
    const std::string_view config = cut == std::string_view::npos ? std::string_view() : bytes.substr(0, cut);
    const std::string_view text = cut == std::string_view::npos ? bytes : bytes.substr(cut + 1);
    using namespace zelvik::knownhosts;
    try {
        const KnownHostsRead read = readKnownHosts(text, configuredHosts(config));
        for (const auto &entry : read.entries) {
            qv_fuzz::expectShown("host", entry.host);
            qv_fuzz::expectShown("algorithm", entry.algorithm);
            qv_fuzz::expectShown("fingerprint", entry.fingerprint);
        }
    } catch (const KnownHostsError &e) {
        qv_fuzz::expectShown("error", e.what());
    }
    return 0;
}
