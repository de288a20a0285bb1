#pragma once

// Cuts the streamed output of a server loop into blocks, one per marker ("QV-STATS-END" and the
// like), however the output is split into pieces on the way: the last marker-length − 1
// characters are kept as a tail, so a marker split across two pieces is still found, and the
// search never looks back at all that is held. One stream lives as long as one run.

#include <QString>
#include <QStringList>

namespace stats {

class MarkedStream final {
public:
    explicit MarkedStream(QString marker);

    // The blocks `piece` completes, oldest first. With `first`, at most one block is returned and
    // the rest of the piece is held unread (for a later switchTo).
    QStringList add(const QString &piece, bool first = false);
    // Starts over with a new marker, reading what is held under it.
    QStringList switchTo(const QString &marker);

    // Characters of the unfinished block; owners compare it with their cap after each add.
    qsizetype heldLength() const { return _heldLength; }
    const QString &marker() const { return _marker; }

private:
    void hold(const QString &text);
    QString takeHeld();

    QString _marker;
    QStringList _held;
    qsizetype _heldLength = 0;
    QString _tail;
};

} // namespace stats
