#include "terminal/ParagraphCache.h"

#include "terminal/TerminalFont.h"

#include <QHash>
#include <QTextLayout>

namespace terminal {

size_t ParagraphCache::KeyHash::operator()(const Key &k) const
{
    return qHash(k.text) ^ (size_t(k.color) * 31) ^ (k.bold ? 1231 : 1237) ^ (k.italic ? 0x9e3779b9 : 0);
}

const Paragraph &ParagraphCache::get(const TerminalFont &font, const QString &text, const QColor &colour, bool bold,
                                     bool italic)
{
    Key key{text, colour.rgba(), bold, italic};
    if (auto it = _index.find(key); it != _index.end()) {
        _entries.splice(_entries.end(), _entries, it->second);
        return it->second->second;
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
    }
    _entries.emplace_back(key, std::move(p));
    _index.emplace(std::move(key), std::prev(_entries.end()));
    if (_entries.size() > _capacity) {
        _index.erase(_entries.front().first);
        _entries.pop_front();
    }
    return _entries.back().second;
}

bool ParagraphCache::contains(const QString &text, const QColor &colour, bool bold, bool italic) const
{
    return _index.count(Key{text, colour.rgba(), bold, italic}) > 0;
}

void ParagraphCache::clear()
{
    _index.clear();
    _entries.clear();
}

} // namespace terminal
