#pragma once

#include <QGlyphRun>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QRgb>
#include <QString>

#include <array>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

class QTextLayout;

namespace terminal {

struct TerminalFont;

// One shaped glyph of a paragraph: its font (an id of the cache's font list), its index in that
// font and its position relative to the paragraph's top left.
struct PlacedGlyph {
    int font = 0;
    quint32 index = 0;
    QPointF position;
};

// The coverage of one glyph as the painter draws it alone, at one device pixel ratio and one
// quarter-pixel horizontal phase; `left` and `top` place its first pixel relative to the glyph's
// origin in device pixels. A colour glyph (emoji) has no single coverage and is drawn by the
// painter instead.
// A glyph's pixels in one colour over one uniform background pixel, made by the row painter's
// own blend: a glyph that lands on background nothing else has drawn on is copied from here
// instead of blended, with exactly the pixels the blend would give. Laid out as its mask
// (width × height, only each line's covered span filled).
struct GlyphTile {
    QRgb colour = 0; // premultiplied
    QRgb under = 0;
    std::vector<QRgb> pixels;
};

// What a tile is made of: a glyph at a phase, the colour it is drawn in and the pixel under it.
struct GlyphTileKey {
    int font = 0;
    quint32 index = 0;
    int phase = 0;
    QRgb colour = 0;
    QRgb under = 0;
};

struct GlyphMask {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<uchar> coverage;
    std::vector<std::pair<quint16, quint16>> spans; // per line: the columns [first, end) with coverage
    bool coloured = false;
    // Its tiles, a few colours each. Added only while no helper thread paints (see
    // ParagraphCache::addTile), so that helpers may read them.
    mutable std::vector<GlyphTile> tiles;
    mutable size_t nextTile = 0;

    const GlyphTile *tile(QRgb colour, QRgb under) const
    {
        for (const GlyphTile &t : tiles)
            if (t.colour == colour && t.under == under) return &t;
        return nullptr;
    }
};

// One laid-out line of text, its shaped glyphs and its measures.
struct Paragraph {
    std::shared_ptr<QTextLayout> layout;
    // The glyphs by font (fallback fonts give runs of their own), positioned relative to the
    // paragraph's top left with the baseline at `ascent`; `placed` holds the same glyphs flat.
    std::vector<QGlyphRun> glyphs;
    std::vector<PlacedGlyph> placed;
    // Drawn from a colour (emoji) font, and the box its glyphs cover relative to the top left.
    bool colour = false;
    QRectF ink;
    // Colour glyphs resized to fit a box (see RowPainter), kept for the box they were fitted to.
    mutable std::vector<QGlyphRun> fitted;
    mutable QRectF fittedInk;
    mutable QSizeF fittedBox;
    mutable double fittedRatio = 0;
    double width = 0; // natural (maximum intrinsic) width
    double height = 0;
    double ascent = 0; // alphabetic baseline from the top
};

// Laid-out one-line texts by (text, bold, italic), most recently used last, at most `capacity`
// of them. Text layout is the expensive step of painting a row; every distinct text is shaped
// once and its glyphs replayed in whatever colour a run asks for (the painter's pen colours a
// glyph run, so the colour is no part of the key). Each cell is laid out on its own, so no
// ligature or contextual alternate ever forms across cells.
class ParagraphCache final {
public:
    static constexpr size_t defaultCapacity = 6000;

    explicit ParagraphCache(size_t capacity = defaultCapacity);
    ParagraphCache(const ParagraphCache &) = delete;
    ParagraphCache &operator=(const ParagraphCache &) = delete;

    const Paragraph &get(const TerminalFont &font, const QString &text, bool bold, bool italic);
    // Lookups that change nothing (not even the recency order), so that several threads may
    // make them at once while no thread calls a non-const member; null when not cached.
    const Paragraph *find(const QString &text, bool bold, bool italic) const;
    const GlyphMask *findMask(int font, quint32 index, int phase, double ratio) const;
    bool contains(const QString &text, bool bold, bool italic) const;
    size_t size() const { return _entries.size(); }
    void clear();

    // The font of a PlacedGlyph.
    const QRawFont &font(int id) const { return _fonts[size_t(id)]; }
    // The coverage of a glyph at a device pixel ratio and a phase of 0 to 3 quarter pixels.
    const GlyphMask &mask(int font, quint32 index, int phase, double ratio);
    // A new tile of a mask for a colour over a pixel, to be filled: it may take the place of
    // another tile of the mask, or of every tile when there are many.
    GlyphTile &addTile(const GlyphMask &mask, QRgb colour, QRgb under);
    size_t tileCount() const { return _tileCount; }

private:
    struct Key {
        QString text;
        bool bold;
        bool italic;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key &k) const;
    };
    using Entry = std::pair<Key, Paragraph>;
    using Entries = std::list<Entry>;

    static int asciiSlot(const QString &text, bool bold, bool italic);
    static quint64 maskKey(int font, quint32 index, int phase)
    {
        return quint64(font) << 34 | quint64(index) << 2 | quint64(phase & 3);
    }
    int fontId(const QRawFont &font, quint32 sample);
    const Paragraph &touch(Entries::iterator it);

    size_t _capacity;
    Entries _entries; // least recently used first
    std::unordered_map<Key, Entries::iterator, KeyHash> _index;
    // Most cells hold one ASCII character: those entries are found without hashing.
    std::array<Entries::iterator, 4 * 128> _ascii;
    std::vector<QRawFont> _fonts; // the few fonts that glyphs came from, compared once per layout
    std::vector<bool> _colourFonts;
    std::unordered_map<quint64, GlyphMask> _masks;
    size_t _tileCount = 0;
    double _maskRatio = 0;
};

} // namespace terminal
