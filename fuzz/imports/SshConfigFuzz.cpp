// libFuzzer entry: arbitrary bytes read as an OpenSSH client configuration with the files it
// includes. The input is cut at NUL bytes into ~/.ssh/config and up to three more files
// (~/.ssh/inc1 … inc3) of a private home, so that Include lines, globs, nesting and loops between
// the files are reached. The reader returns hosts fit to be shown or refuses with ImportError, and
// never runs what a line names.
#include "fuzz/imports/ImportCheck.h"
#include "zelvik/imports/ImportText.h"
#include "zelvik/imports/SshConfig.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

const std::filesystem::path &fuzzHome()
{
    static const std::filesystem::path home = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qv-ssh-config-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        std::filesystem::create_directories(std::filesystem::path(pattern) / ".ssh");
        return std::filesystem::path(pattern);
    }();
    return home;
}

void writeFile(const std::filesystem::path &path, std::string_view text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view rest(reinterpret_cast<const char *>(data), size);
    const std::filesystem::path ssh = fuzzHome() / ".ssh";
    static const char *const names[] = {"config", "inc1", "inc2", "inc3"};
    for (const char *name : names) {
        const size_t cut = rest.find('\0');
        writeFile(ssh / name, rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    using namespace zelvik::imports;
    try {
        const ConfigContext context{fuzzHome().string(), "u", "h", "0"};
        qv_fuzz::expectShownImport(importSshConfig(ssh / "config", context));
    } catch (const ImportError &e) {
        qv_fuzz::expectShown("error", shownText(e.what()));
    }
    return 0;
}
