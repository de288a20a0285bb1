#pragma once

#include "core_api/wire/FrameFormat.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>

// Writes terminal frames piece by piece, so that decoder tests state exactly what arrives on the
// wire: the header and run records by the shared frame format, anything else byte by byte
// (little-endian).
class FrameBuilder {
public:
    FrameBuilder &u8(uint8_t v)
    {
        _bytes.append(char(v));
        return *this;
    }
    FrameBuilder &u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    FrameBuilder &i16(int16_t v) { return u16(uint16_t(v)); }
    FrameBuilder &u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    FrameBuilder &i32(int32_t v) { return u32(uint32_t(v)); }
    FrameBuilder &raw(std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes) u8(b);
        return *this;
    }

    // kind, cols, rows, cursor, style, modes, scroll offset, scrollback, row count.
    FrameBuilder &header(uint8_t kind, uint16_t cols, uint16_t rows, uint16_t rowCount, uint16_t cursorCol = 0,
                         int16_t cursorRow = 0, uint8_t style = 0, uint32_t modes = wire::frame::mode::kCursorVisible,
                         uint32_t offset = 0, uint32_t scrollback = 0)
    {
        // A scroll frame's shift is written by the caller (i32), right after.
        const wire::frame::Header h{.kind = kind,
                                    .cols = cols,
                                    .rows = rows,
                                    .cursorCol = cursorCol,
                                    .cursorRow = cursorRow,
                                    .cursorStyle = style,
                                    .modes = modes,
                                    .scrollOffset = offset,
                                    .scrollback = scrollback,
                                    .rowCount = rowCount};
        return put(wire::frame::kHeaderSize, [&](uint8_t *p) { wire::frame::writeHeader(p, h); });
    }
    FrameBuilder &row(uint16_t index, uint16_t runs) { return u16(index).u16(runs); }
    FrameBuilder &run(uint16_t col, uint16_t cells, uint32_t fg = 0, uint32_t bg = 0, uint32_t line = 0,
                      uint16_t attrs = 0)
    {
        const wire::frame::RunHeader r{
            .col = col, .cellCount = cells, .fg = fg, .bg = bg, .lineColour = line, .attrs = attrs};
        return put(wire::frame::kRunHeaderSize, [&](uint8_t *p) { wire::frame::writeRunHeader(p, r); });
    }
    // A cell whose text is sent as UTF-8 (or as one raw byte when it is one Latin-1 byte).
    FrameBuilder &cell(const QString &text, uint8_t width = 1)
    {
        const QByteArray utf8 = text.toUtf8();
        u8(width).u8(uint8_t(utf8.size()));
        _bytes.append(utf8);
        return *this;
    }
    FrameBuilder &cellBytes(std::initializer_list<uint8_t> bytes, uint8_t width = 1)
    {
        u8(width).u8(uint8_t(bytes.size()));
        return raw(bytes);
    }

    QByteArray bytes() const { return _bytes; }

private:
    template<class Write> FrameBuilder &put(size_t size, Write write)
    {
        // writeHeader writes `scrolled` only for kind 2, which the caller appends itself.
        uint8_t buffer[wire::frame::kScrollHeaderSize] = {};
        write(buffer);
        _bytes.append(reinterpret_cast<const char *>(buffer), qsizetype(size));
        return *this;
    }

    QByteArray _bytes;
};
