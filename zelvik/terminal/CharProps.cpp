#include "zelvik/terminal/CharProps.h"

#include <utf8proc.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace zelvik::term {

uint8_t CharProps::compute(uint32_t cp)
{
    const auto c = static_cast<utf8proc_int32_t>(cp);
    const int width = std::clamp(utf8proc_charwidth(c), 0, 2);
    const int boundclass = utf8proc_get_property(c)->boundclass;
    uint8_t props = static_cast<uint8_t>(width);
    if (boundclass == UTF8PROC_BOUNDCLASS_PREPEND) props |= kPrevPrepend;
    if (boundclass == UTF8PROC_BOUNDCLASS_L) props |= kPrevL;
    if (boundclass == UTF8PROC_BOUNDCLASS_ZWJ) props |= kPrevZwj;
    // Which previous classes could keep this character in their cluster (bit 0 Prepend,
    // bit 1 L, bit 2 ZWJ), from rules GB6-GB9b and GB11 of UAX #29.
    uint8_t joiners;
    switch (boundclass) {
    case UTF8PROC_BOUNDCLASS_OTHER:
        joiners = 0x1;
        break;
    case UTF8PROC_BOUNDCLASS_LV:
    case UTF8PROC_BOUNDCLASS_LVT:
        joiners = 0x1 | 0x2;
        break;
    case UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC:
        joiners = 0x1 | 0x4;
        break;
    default:
        joiners = 0x7;
        break;
    }
    return static_cast<uint8_t>(props | (joiners << kBreakShift));
}

void CharProps::prepare()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static const std::unique_ptr<uint8_t[]> table = [] {
            auto t = std::make_unique<uint8_t[]>(kCached);
            for (uint32_t cp = 0; cp < kCached; ++cp) t[cp] = compute(cp);
            return t;
        }();
        s_table = table.get();
    });
}

} // namespace zelvik::term
