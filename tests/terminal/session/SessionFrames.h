#pragma once

// Small frames for session and view tests: one row of text, with modes and a sequence number.

#include "tests/terminal/FrameBuilder.h"

#include "core_api/wire/records/CommonRecords.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace session_frames {

struct Spec {
    uint16_t cols = 80;
    uint16_t rows = 24;
    uint32_t modes = wire::frame::mode::kCursorVisible;
    uint32_t seq = 0;
    uint8_t kind = 0; // 0 changed rows, 1 full
    QString text = QStringLiteral("hello");
    uint16_t row = 0;
    uint32_t offset = 0;
    uint32_t scrollback = 0;
    int16_t cursorRow = 0;
    uint16_t cursorCol = 0;
};

inline QByteArray frameBytes(const Spec &s)
{
    FrameBuilder b;
    b.header(s.kind, s.cols, s.rows, 1, s.cursorCol, s.cursorRow, 0, s.modes, s.offset, s.scrollback);
    b.row(s.row, 1).run(0, uint16_t(s.text.size()));
    for (QChar c : s.text) b.cell(QString(c));
    b.u16(0).u8(0).u32(s.seq);
    return b.bytes();
}

inline wire::TerminalEvent frameEvent(const Spec &s)
{
    const QByteArray bytes = frameBytes(s);
    return wire::TerminalEventFrame{std::vector<uint8_t>(bytes.begin(), bytes.end())};
}

inline std::vector<uint8_t> vec(const QByteArray &bytes) { return std::vector<uint8_t>(bytes.begin(), bytes.end()); }

} // namespace session_frames
