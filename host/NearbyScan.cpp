#include "host/NearbyScan.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace host {

quint64 NearbyScan::start(Completion done)
{
    const QVariantList sofar = results();
    std::optional<Completion> old = std::exchange(_pending, std::move(done));
    _found.clear();
    _order.clear();
    _services = 0;
    ++_generation;
    if (old) (*old)(sofar);
    return _generation;
}

bool NearbyScan::finish(quint64 generation)
{
    if (generation != _generation || !_pending) return false;
    Completion done = std::move(*_pending);
    _pending.reset();
    done(results());
    return true;
}

bool NearbyScan::takeService()
{
    if (!_pending || _services >= kMaxServices) return false;
    ++_services;
    return true;
}

QVariantList NearbyScan::results() const
{
    QVariantList list;
    for (const QString &key : _order) {
        const Entry &entry = _found[key];
        list.append(QVariantMap{{QStringLiteral("name"), entry.name},
                                {QStringLiteral("host"), entry.host},
                                {QStringLiteral("port"), entry.port},
                                {QStringLiteral("types"), entry.types}});
    }
    return list;
}

std::optional<QString> NearbyScan::checkedHost(const QString &host)
{
    QString name = host;
    if (name.endsWith(QLatin1Char('.'))) name.chop(1);
    if (name.isEmpty() || name.toUtf8().size() > 253 || name.startsWith(QLatin1Char('-')) ||
        name.startsWith(QLatin1Char('.')))
        return std::nullopt;
    for (const char32_t scalar : name.toUcs4()) {
        if (scalar == U'-' || scalar == U'.' || scalar == U'_') continue;
        // ICU's properties: Qt's letter test leaves out alphabetic marks (Devanagari vowel signs,
        // Hebrew points) and letter numbers.
        const auto c = UChar32(scalar);
        if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) == U_NT_DECIMAL)
            continue;
        return std::nullopt;
    }
    return name;
}

QString NearbyScan::cleanedName(const QString &name)
{
    QString cleaned;
    for (const char32_t scalar : name.toUcs4()) {
        if (scalar != 0x200D) {
            const auto category = QChar::category(scalar);
            if (category == QChar::Separator_Line || category == QChar::Separator_Paragraph ||
                category == QChar::Other_Control || category == QChar::Other_Format)
                continue;
        }
        cleaned += QString::fromUcs4(&scalar, 1);
    }
    cleaned = cleaned.trimmed();
    // Whole characters as the reader sees them go: a flag or a joined emoji is never split.
    while (cleaned.toUtf8().size() > 63) {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, cleaned);
        graphemes.toEnd();
        cleaned.truncate(std::max<qsizetype>(0, graphemes.toPreviousBoundary()));
    }
    return cleaned;
}

void NearbyScan::add(const QString &serviceName, const QString &hostName, int port, bool sftp)
{
    if (!_pending || port < 1 || port > 65535) return;
    const auto host = checkedHost(hostName);
    if (!host) return;
    const QString key = *host + QLatin1Char(':') + QString::number(port);
    const bool isNew = !_found.contains(key);
    if (isNew && _found.size() >= kMaxEntries) return;
    const QString name = cleanedName(serviceName);
    Entry entry = isNew ? Entry{name.isEmpty() ? *host : name, *host, port, {}} : _found.value(key);
    const QString type = sftp ? QStringLiteral("sftp") : QStringLiteral("ssh");
    if (!entry.types.contains(type)) entry.types.append(type);
    // The SSH announcement names the machine, whichever came first.
    if (!sftp && !name.isEmpty()) entry.name = name;
    if (isNew) _order.append(key);
    _found.insert(key, entry);
}

} // namespace host
