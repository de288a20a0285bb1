#include "data/containers/DockerUpdates.h"

#include <QRegularExpression>
#include <QSet>

namespace containers {

std::map<QString, ImageUpdate> parseUpdates(const QString &text)
{
    static const QRegularExpression digest(QStringLiteral("sha256:[0-9a-f]{64}"));
    const QString remoteMark = QStringLiteral("QV-REMOTE");
    std::map<QString, ImageUpdate> out;
    QStringList pieces = text.split(QStringLiteral("QV-IMG "));
    if (!pieces.isEmpty()) pieces.removeFirst();
    for (const QString &piece : pieces) {
        const qsizetype feed = piece.indexOf(QLatin1Char('\n'));
        if (feed < 0) continue;
        const QString ref = piece.left(feed).trimmed();
        const qsizetype remoteAt = piece.indexOf(remoteMark, feed);
        const QString local = remoteAt < 0 ? piece.mid(feed) : piece.mid(feed, remoteAt - feed);
        const QString remote = remoteAt < 0 ? QString() : piece.mid(remoteAt + remoteMark.size());
        QSet<QString> recorded;
        for (auto it = digest.globalMatch(local); it.hasNext();) recorded.insert(it.next().captured());
        const auto found = digest.match(remote);
        ImageUpdate state;
        if (recorded.isEmpty()) state = ImageUpdate::builtHere;
        else if (!found.hasMatch() || remote.contains(QLatin1String("QV-NO-TOOL"))) state = ImageUpdate::unknown;
        else if (recorded.contains(found.captured())) state = ImageUpdate::upToDate;
        else state = ImageUpdate::available;
        out[ref] = state;
    }
    return out;
}

} // namespace containers
