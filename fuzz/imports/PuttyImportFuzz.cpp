// libFuzzer entry: arbitrary bytes read as a PuTTY registry export (UTF-16 or 8-bit text). The
// reader either returns sessions fit to be shown or refuses the input with ImportError.
#include "fuzz/imports/ImportCheck.h"
#include "zelvik/imports/ImportText.h"
#include "zelvik/imports/PuttyImport.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    try {
        const wire::PuttyImport read = zelvik::imports::importPuttyReg(bytes);
        qv_fuzz::expectShownImport(read.result);
        for (const auto &session : read.keyFileSessions) qv_fuzz::expectShown("key file session", session);
    } catch (const zelvik::imports::ImportError &e) {
        qv_fuzz::expectShown("error", zelvik::imports::shownText(e.what()));
    }
    return 0;
}
