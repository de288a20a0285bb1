#pragma once

#include <QGlyphRun>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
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
struct GlyphMask {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<uchar> coverage;
    std::vector<std::pair<quint16, quint16>> spans; // per line: the columns [first, end) with coverage
    bool coloured = false;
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
    double _maskRatio = 0;
};

} // namespace terminal
