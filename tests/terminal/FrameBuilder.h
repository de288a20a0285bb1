#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>

// Writes terminal frames byte by byte (little-endian), so that decoder tests state exactly what
// arrives on the wire.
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
                         int16_t cursorRow = 0, uint8_t style = 0, uint32_t modes = 0x800, uint32_t offset = 0,
                         uint32_t scrollback = 0)
    {
        return u8(kind)
            .u16(cols)
            .u16(rows)
            .u16(cursorCol)
            .i16(cursorRow)
            .u8(style)
            .u32(modes)
            .u32(offset)
            .u32(scrollback)
            .u16(rowCount);
    }
    FrameBuilder &row(uint16_t index, uint16_t runs) { return u16(index).u16(runs); }
    FrameBuilder &run(uint16_t col, uint16_t cells, uint32_t fg = 0, uint32_t bg = 0, uint32_t line = 0,
                      uint16_t attrs = 0)
    {
        return u16(col).u16(cells).u32(fg).u32(bg).u32(line).u16(attrs);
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
    QByteArray _bytes;
};
