// Drives one emulator with arbitrary output and user actions, and checks the shape of every
// frame it encodes. Memory errors and undefined behaviour are the sanitizers' to find; a frame
// that does not hold together aborts.
#include "zelvik/term/Emulator.h"
#include "zelvik/term/FrameEncoder.h"
#include "zelvik/term/TerminalEvents.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace zelvik::term;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bad frame: %s\n", what);
    std::abort();
}

class FrameCheck {
public:
    explicit FrameCheck(const std::vector<uint8_t> &bytes)
        : _bytes(bytes)
    {
    }

    // Walks the frame as the app reads it; every byte must belong to a field.
    void run(uint32_t expectedSeq)
    {
        const uint32_t kind = u8();
        const uint32_t cols = u16(), rows = u16(), cursorCol = u16();
        const int16_t cursorRow = int16_t(u16());
        u8();
        u32();
        const uint32_t offset = u32(), scrollback = u32();
        const uint32_t rowCount = u16();
        if (kind == 2)
            u32();
        if (cols == 0 || rows == 0 || cursorCol >= cols || cursorRow >= int(rows) || offset > scrollback)
            fail("header");
        for (uint32_t r = 0; r < rowCount; ++r) {
            const uint32_t index = u16();
            if (index >= rows && index != 65535)
                fail("row index");
            const uint32_t runs = u16();
            uint32_t next = 0;
            for (uint32_t i = 0; i < runs; ++i) {
                uint32_t col = u16();
                const uint32_t cells = u16();
                if (col < next || cells == 0)
                    fail("run order");
                u32();
                u32();
                u32();
                u16();
                for (uint32_t c = 0; c < cells; ++c) {
                    const uint32_t width = u8();
                    const uint32_t length = u8();
                    skip(length);
                    if (width < 1 || width > 2 || col + width > cols)
                        fail("cell outside the row");
                    col += width;
                }
                next = col;
            }
        }
        const uint32_t marks = u16();
        for (uint32_t i = 0; i < marks; ++i) {
            if (u16() >= rows || u8() > 3)
                fail("mark");
        }
        if (u8() == 1)
            skip(6);
        if (u32() != expectedSeq || expectedSeq == 0)
            fail("sequence");
        if (_at != _bytes.size())
            fail("trailing bytes");
    }

private:
    void need(size_t count)
    {
        if (_bytes.size() - _at < count)
            fail("truncated");
    }
    uint32_t u8()
    {
        need(1);
        return _bytes[_at++];
    }
    uint32_t u16()
    {
        const uint32_t low = u8();
        return low | u8() << 8;
    }
    uint32_t u32()
    {
        const uint32_t low = u16();
        return low | u16() << 16;
    }
    void skip(size_t count)
    {
        need(count);
        _at += count;
    }

    const std::vector<uint8_t> &_bytes;
    size_t _at = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    TerminalEvents events;
    Emulator emulator(input.ConsumeIntegralInRange(1, 60), input.ConsumeIntegralInRange(1, 20), events,
                      input.ConsumeIntegralInRange(0, 50));
    FrameEncoder encoder;
    while (input.remaining_bytes() > 0) {
        Screen &screen = emulator.screen();
        switch (input.ConsumeIntegralInRange(0, 9)) {
        case 0:
            emulator.resize(input.ConsumeIntegralInRange(1, 60), input.ConsumeIntegralInRange(1, 20));
            break;
        case 1:
            screen.scrollView(input.ConsumeIntegralInRange(-30, 30));
            break;
        case 2:
            screen.selectStart(input.ConsumeIntegralInRange(-2, 62), input.ConsumeIntegralInRange(-2, 22),
                               input.ConsumeBool(), SelectionMode(input.ConsumeIntegralInRange(0, 3)));
            break;
        case 3:
            screen.selectUpdate(input.ConsumeIntegralInRange(-2, 62), input.ConsumeIntegralInRange(-2, 22),
                                input.ConsumeBool());
            (void)screen.selectionText();
            break;
        case 4:
            input.ConsumeBool() ? screen.selectAll() : screen.selectClear();
            break;
        case 5:
            screen.setHistoryLimit(input.ConsumeIntegralInRange(0, 50));
            break;
        default:
            emulator.feed(input.ConsumeRandomLengthString(256));
            break;
        }
        if (input.ConsumeBool()) {
            const std::vector<uint8_t> frame = encoder.encodeFull(emulator);
            FrameCheck(frame).run(encoder.sequence());
        } else if (const std::optional<std::vector<uint8_t>> frame = encoder.encodeChanges(emulator)) {
            FrameCheck(*frame).run(encoder.sequence());
        }
        (void)emulator.shellIntegration().typedCommand();
    }
    return 0;
}
