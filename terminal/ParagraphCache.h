#pragma once

#include <QColor>
#include <QString>

#include <list>
#include <memory>
#include <unordered_map>

class QTextLayout;

namespace terminal {

struct TerminalFont;

// One laid-out line of text and its measures.
struct Paragraph {
    std::shared_ptr<QTextLayout> layout;
    double width = 0;    // natural (maximum intrinsic) width
    double height = 0;
    double ascent = 0;   // alphabetic baseline from the top
};

// Laid-out one-line texts by (text, colour, bold, italic), most recently used last, at most
// `capacity` of them. Text layout is the expensive step of painting a row; every distinct text
// is shaped once and replayed. Each cell is laid out on its own, so no ligature or contextual
// alternate ever forms across cells.
class ParagraphCache final {
public:
    static constexpr size_t defaultCapacity = 6000;

    explicit ParagraphCache(size_t capacity = defaultCapacity) : _capacity(capacity) {}
    ParagraphCache(const ParagraphCache &) = delete;
    ParagraphCache &operator=(const ParagraphCache &) = delete;

    const Paragraph &get(const TerminalFont &font, const QString &text, const QColor &colour, bool bold, bool italic);
    bool contains(const QString &text, const QColor &colour, bool bold, bool italic) const;
    size_t size() const { return _entries.size(); }
    void clear();

private:
    struct Key {
        QString text;
        QRgb color;
        bool bold;
        bool italic;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key &k) const;
    };
    using Entry = std::pair<Key, Paragraph>;

    size_t _capacity;
    std::list<Entry> _entries; // least recently used first
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> _index;
};

} // namespace terminal
