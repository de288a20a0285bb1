// libFuzzer entry: the first bytes choose the grid and a few calls between feeds, the rest
// is program output. Any crash, sanitizer report or leak is a finding.
#include "zelvik/terminal/Emulator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using zelvik::term::Emulator;
using zelvik::term::Selection;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4) return 0;
    const int cols = 2 + data[0] % 120;
    const int rows = 1 + data[1] % 40;
    const uint8_t actions = data[2];
    const uint8_t split = data[3];
    data += 4;
    size -= 4;
    Emulator e(cols, rows, 64);
    std::vector<uint8_t> frame;
    const size_t step = 1 + split % 97;
    for (size_t at = 0; at < size; at += step) {
        const size_t n = size - at < step ? size - at : step;
        e.feed(data + at, n);
        const uint8_t pick = data[at];
        if (actions & 0x01) e.scrollView(static_cast<int8_t>(pick) / 8);
        if ((actions & 0x02) && pick % 7 == 0) e.resize(2 + pick % 90, 1 + pick % 30);
        if ((actions & 0x04) && pick % 5 == 0) {
            e.selectStart(pick % e.cols(), pick % e.rows(), pick & 1, static_cast<Selection::Mode>(pick % 4));
            e.selectUpdate((pick * 7) % e.cols(), (pick * 3) % e.rows(), pick & 2);
            (void)e.selectionText();
        }
        if ((actions & 0x08) && pick % 11 == 0) (void)e.search("a", pick & 1);
        if ((actions & 0x10) && pick % 13 == 0) {
            (void)e.linkAt(pick % e.cols(), pick % e.rows());
            (void)e.commandOutputAt(pick % e.rows());
            (void)e.jumpToPrompt(pick & 1);
        }
        e.takeFrame(frame);
    }
    e.fullFrame(frame);
    return 0;
}
