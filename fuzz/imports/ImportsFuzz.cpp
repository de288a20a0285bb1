// libFuzzer entry: arbitrary bytes read as CSV text, a PuTTY registry export and an OpenSSH client
// configuration. A reader either returns records or refuses the input with ImportError; it never
// crashes, reads out of bounds or runs anything.
#include "zelvik/imports/CsvImport.h"
#include "zelvik/imports/ImportText.h"
#include "zelvik/imports/PuttyImport.h"
#include "zelvik/imports/SshConfig.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    using namespace zelvik::imports;
    try {
        importCsv(bytes);
    } catch (const ImportError &) { }
    try {
        importPuttyReg(bytes);
    } catch (const ImportError &) { }
    // Include lines are taken from the text; a home folder that does not exist keeps relative
    // ones from reading the machine's files.
    try {
        SshConfig config = SshConfig::parse(bytes, "config", ConfigContext{"/nonexistent-home", "u", "h", "0"});
        config.importAll();
    } catch (const ImportError &) { }
    return 0;
}
