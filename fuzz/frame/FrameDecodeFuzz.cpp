// libFuzzer entry: arbitrary bytes as a screen frame. The parser must never read past the end,
// and the app's decoder must answer a frame or a reason, never crash or throw. Both must agree
// on which inputs are frames.
#include "core_api/wire/FrameFormat.h"

#ifdef QV_FUZZ_TERM_FRAME
#include "terminal/TermFrame.h"
#endif

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Touches everything the parser hands out, so that the sanitizers see every read.
struct Walk {
    uint64_t sum = 0;
    void header(const wire::frame::Header &h) { sum += h.cols + h.rows + h.modes; }
    void row(uint16_t index, uint16_t runs) { sum += index + runs; }
    void run(const wire::frame::RunHeader &r) { sum += r.col + r.fg + r.attrs; }
    void cell(int col, uint8_t width, const uint8_t *text, uint8_t length)
    {
        sum += uint64_t(col) + width;
        for (uint8_t i = 0; i < length; ++i) sum += text[i];
    }
    void endRow() { ++sum; }
    void mark(uint16_t row, wire::frame::MarkState state) { sum += row + uint8_t(state); }
    void inputSpan(const wire::frame::InputSpan &s) { sum += uint16_t(s.startRow) + s.startCol; }
    void seq(uint32_t value) { sum += value; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Walk walk;
    const wire::frame::ParseResult parsed = wire::frame::parse(data, size, walk);
    if (parsed.offset > size) std::abort();
#ifdef QV_FUZZ_TERM_FRAME
    QString error;
    const auto frame = terminal::TermFrame::decode(
        QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), &error);
    if (frame.has_value() != parsed.ok()) std::abort();
    if (!frame && error.isEmpty()) std::abort();
#endif
    return walk.sum == 1 ? 1 : 0;
}
