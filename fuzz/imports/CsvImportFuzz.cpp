// libFuzzer entry: arbitrary bytes read as a CSV host list. The reader either returns hosts fit to
// be shown or refuses the input with ImportError; it never crashes or reads out of bounds.
#include "fuzz/imports/ImportCheck.h"
#include "zelvik/imports/CsvImport.h"
#include "zelvik/imports/ImportText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    try {
        qv_fuzz::expectShownImport(zelvik::imports::importCsv(bytes));
    } catch (const zelvik::imports::ImportError &e) {
        qv_fuzz::expectShown("error", zelvik::imports::shownText(e.what()));
    }
    return 0;
}
