#include "terminal/ParagraphCache.h"

#include "terminal/TerminalFont.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace terminal {

size_t ParagraphCache::KeyHash::operator()(const Key &k) const
{
    return qHash(k.text) ^ (k.bold ? 1231 : 1237) ^ (k.italic ? 0x9e3779b9 : 0);
}

ParagraphCache::ParagraphCache(size_t capacity) : _capacity(capacity) { _ascii.fill(_entries.end()); }

int ParagraphCache::asciiSlot(const QString &text, bool bold, bool italic)
{
    if (text.size() != 1 || text.front().unicode() >= 128) return -1;
    return (int(bold) | int(italic) << 1) * 128 + text.front().unicode();
}

const Paragraph &ParagraphCache::touch(Entries::iterator it)
{
    _entries.splice(_entries.end(), _entries, it);
    return it->second;
}

const Paragraph &ParagraphCache::get(const TerminalFont &font, const QString &text, bool bold, bool italic)
{
    const int slot = asciiSlot(text, bold, italic);
    if (slot >= 0 && _ascii[size_t(slot)] != _entries.end()) return touch(_ascii[size_t(slot)]);
    Key key{text, bold, italic};
    if (slot < 0) {
        if (auto it = _index.find(key); it != _index.end()) return touch(it->second);
    }
    Paragraph p;
    p.layout = std::make_shared<QTextLayout>(text, font.qfont(bold, italic, text.contains(QChar(0xFE0F))));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    p.layout->setTextOption(option);
    p.layout->setCacheEnabled(true);
    p.layout->beginLayout();
    QTextLine line = p.layout->createLine();
    if (line.isValid()) line.setLeadingIncluded(false);
    p.layout->endLayout();
    if (line.isValid()) {
        line.setPosition(QPointF(0, 0));
        p.width = line.naturalTextWidth();
        p.height = line.height();
        p.ascent = line.ascent();
        for (const QGlyphRun &run : p.layout->glyphRuns()) {
            if (!run.rawFont().isValid() || run.glyphIndexes().isEmpty()) continue;
            p.glyphs.push_back(run);
            const int font = fontId(run.rawFont(), run.glyphIndexes().front());
            p.colour = p.colour || _colourFonts[size_t(font)];
            p.ink = p.ink.united(run.boundingRect());
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < std::min(indexes.size(), positions.size()); ++i)
                p.placed.push_back(PlacedGlyph{font, indexes[i], positions[i]});
        }
    }
    _entries.emplace_back(key, std::move(p));
    const auto added = std::prev(_entries.end());
    _index.emplace(std::move(key), added);
    if (slot >= 0) _ascii[size_t(slot)] = added;
    if (_entries.size() > _capacity) {
        const Key &oldest = _entries.front().first;
        if (const int s = asciiSlot(oldest.text, oldest.bold, oldest.italic); s >= 0)
            _ascii[size_t(s)] = _entries.end();
        _index.erase(oldest);
        _entries.pop_front();
    }
    return added->second;
}

namespace {

// A colour font draws in its own colours, whatever the pen: a glyph drawn in pure blue shows
// other colours.
bool isColourFont(const QRawFont &font, quint32 glyph)
{
    const QRectF bounds = font.boundingRect(glyph);
    const int w = std::clamp(int(std::ceil(bounds.width())) + 2, 1, 256);
    const int h = std::clamp(int(std::ceil(bounds.height())) + 2, 1, 256);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setPen(QColor(0, 0, 255));
        QGlyphRun run;
        run.setRawFont(font);
        const QPointF origin(1 - bounds.left(), 1 - bounds.top());
        run.setRawData(&glyph, &origin, 1);
        p.drawGlyphRun(QPointF(0, 0), run);
    }
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (qRed(line[x]) != 0 || qGreen(line[x]) != 0) return true;
    }
    return false;
}

} // namespace

int ParagraphCache::fontId(const QRawFont &font, quint32 sample)
{
    const auto it = std::find(_fonts.begin(), _fonts.end(), font);
    if (it != _fonts.end()) return int(it - _fonts.begin());
    _fonts.push_back(font);
    _colourFonts.push_back(isColourFont(font, sample));
    return int(_fonts.size() - 1);
}

const GlyphMask &ParagraphCache::mask(int font, quint32 index, int phase, double ratio)
{
    if (ratio != _maskRatio) {
        _masks.clear();
        _tileCount = 0;
        _maskRatio = ratio;
    }
    const quint64 key = maskKey(font, index, phase);
    if (auto it = _masks.find(key); it != _masks.end()) return it->second;
    // Output that walks a whole script would otherwise keep every glyph's coverage for good;
    // callers use a mask before asking for the next, so starting afresh is safe.
    constexpr size_t maxMasks = 16384;
    if (_masks.size() >= maxMasks) {
        _masks.clear();
        _tileCount = 0;
    }
    GlyphMask &m = _masks[key];
    const QRawFont &raw = _fonts[size_t(font)];
    // Drawn by the painter itself, white on transparent, so that the coverage is exactly what
    // it would have drawn; the margin takes antialiasing and hinting beyond the outline.
    const QRectF bounds = raw.boundingRect(index);
    constexpr int margin = 3;
    const int left = int(std::floor(bounds.left() * ratio)) - margin;
    const int top = int(std::floor(bounds.top() * ratio)) - margin;
    const int width = int(std::ceil(bounds.right() * ratio)) - left + margin + 1;
    const int height = int(std::ceil(bounds.bottom() * ratio)) - top + margin;
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return m;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setPen(Qt::white);
        QGlyphRun run;
        run.setRawFont(raw);
        const quint32 glyph = index;
        const QPointF origin((-left + phase / 4.0) / ratio, -top / ratio);
        run.setRawData(&glyph, &origin, 1);
        p.drawGlyphRun(QPointF(0, 0), run);
    }
    // Only the part with coverage is kept: most of the box around a glyph is empty.
    int minX = width, maxX = -1, minY = height, maxY = -1;
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb px = line[x];
            const int a = qAlpha(px);
            if (qRed(px) != a || qGreen(px) != a || qBlue(px) != a) m.coloured = true;
            if (a == 0) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0) return m;
    m.left = left + minX;
    m.top = top + minY;
    m.width = maxX - minX + 1;
    m.height = maxY - minY + 1;
    m.coverage.resize(size_t(m.width) * size_t(m.height));
    for (int y = 0; y < m.height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(minY + y)) + minX;
        int first = m.width, end = 0;
        for (int x = 0; x < m.width; ++x) {
            const uchar a = uchar(qAlpha(line[x]));
            m.coverage[size_t(y) * size_t(m.width) + size_t(x)] = a;
            if (a == 0) continue;
            first = std::min(first, x);
            end = x + 1;
        }
        m.spans.emplace_back(quint16(first), quint16(end));
    }
    if (m.coloured) {
        m.coverage.clear();
        m.spans.clear();
    }
    return m;
}

const Paragraph *ParagraphCache::find(const QString &text, bool bold, bool italic) const
{
    const int slot = asciiSlot(text, bold, italic);
    if (slot >= 0) return _ascii[size_t(slot)] != _entries.end() ? &_ascii[size_t(slot)]->second : nullptr;
    const auto it = _index.find(Key{text, bold, italic});
    return it == _index.end() ? nullptr : &it->second->second;
}

const GlyphMask *ParagraphCache::findMask(int font, quint32 index, int phase, double ratio) const
{
    if (ratio != _maskRatio) return nullptr;
    const auto it = _masks.find(maskKey(font, index, phase));
    return it == _masks.end() ? nullptr : &it->second;
}

GlyphTile &ParagraphCache::addTile(const GlyphMask &mask, QRgb colour, QRgb under)
{
    // Output in many colours (true colour) would otherwise keep tiles for good; a tile is made
    // again from its mask in a moment, so starting afresh is cheap. The glyphs of one font at one
    // pixel ratio are of about one size, so a count scaled by this one's keeps the tiles of each
    // renderer (one a session) to about 8 MB, at any font size or ratio.
    constexpr size_t maxTileBytes = 8u << 20, maxTilesOfAGlyph = 16;
    const size_t tileBytes = std::max<size_t>(size_t(mask.width) * size_t(mask.height) * sizeof(QRgb), 1);
    const size_t maxTiles = std::clamp<size_t>(maxTileBytes / tileBytes, 256, 16384);
    if (_tileCount >= maxTiles) {
        for (auto &[key, m] : _masks) {
            m.tiles.clear();
            m.nextTile = 0;
        }
        _tileCount = 0;
    }
    GlyphTile *tile;
    if (mask.tiles.size() < maxTilesOfAGlyph) {
        tile = &mask.tiles.emplace_back();
        ++_tileCount;
    } else {
        tile = &mask.tiles[mask.nextTile];
        mask.nextTile = (mask.nextTile + 1) % maxTilesOfAGlyph;
    }
    tile->colour = colour;
    tile->under = under;
    tile->pixels.clear();
    return *tile;
}

bool ParagraphCache::contains(const QString &text, bool bold, bool italic) const
{
    return _index.count(Key{text, bold, italic}) > 0;
}

void ParagraphCache::clear()
{
    _index.clear();
    _entries.clear();
    _ascii.fill(_entries.end());
    _fonts.clear();
    _colourFonts.clear();
    _masks.clear();
    _tileCount = 0;
}

} // namespace terminal
