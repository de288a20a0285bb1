#include "data/stats/MarkedStream.h"

namespace stats {

MarkedStream::MarkedStream(QString marker) : _marker(std::move(marker)) { }

void MarkedStream::hold(const QString &text)
{
    if (text.isEmpty()) return;
    _held.append(text);
    _heldLength += text.size();
}

QString MarkedStream::takeHeld()
{
    QString joined;
    joined.reserve(_heldLength);
    for (const QString &piece : std::as_const(_held)) joined += piece;
    _held.clear();
    _heldLength = 0;
    _tail.clear();
    return joined;
}

QStringList MarkedStream::add(const QString &input, bool first)
{
    QStringList blocks;
    QString piece = input;
    // An empty marker would match everywhere; such a stream only holds.
    if (_marker.isEmpty()) {
        hold(piece);
        return blocks;
    }
    while (!piece.isEmpty()) {
        const QString text = _tail + piece;
        const qsizetype found = text.indexOf(_marker);
        if (found < 0) {
            hold(piece);
            const qsizetype keep = _marker.size() - 1;
            _tail = text.size() <= keep ? text : text.right(keep);
            return blocks;
        }
        const qsizetype inPiece = found - _tail.size();
        if (inPiece > 0) hold(piece.left(inPiece));
        QString block = takeHeld();
        if (inPiece < 0) block.chop(-inPiece);
        blocks.append(block);
        piece = text.mid(found + _marker.size());
        if (first) {
            hold(piece);
            return blocks;
        }
    }
    return blocks;
}

QStringList MarkedStream::switchTo(const QString &marker)
{
    const QString held = takeHeld();
    _marker = marker;
    return add(held);
}

} // namespace stats
