#include "data/vaults/ListParts.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace vaults {

bool listMatches(const QString &query, const QStringList &fields)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = query.trimmed().toLower().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty()) return true;
    QStringList present;
    for (const QString &field : fields)
        if (!field.isNull()) present << field;
    const QString haystack = present.join(QLatin1Char(' ')).toLower();
    for (const QString &word : words)
        if (!haystack.contains(word)) return false;
    return true;
}

std::optional<QString> computeShortKeyFingerprint(const QString &keyLine)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = keyLine.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (parts.size() < 2) return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(parts[1].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const QByteArray digest = QCryptographicHash::hash(*decoded, QCryptographicHash::Sha256);
    const QString text = QString::fromLatin1(digest.toBase64()).remove(QLatin1Char('='));
    return QStringLiteral("SHA256:") + text.left(12) + QChar(0x2026);
}

std::optional<QString> FingerprintCache::get(const QString &keyLine)
{
    if (const auto found = _index.constFind(keyLine); found != _index.constEnd()) {
        _order.splice(_order.begin(), _order, *found);
        return (*found)->fingerprint;
    }
    ++_computed;
    _order.push_front({keyLine, computeShortKeyFingerprint(keyLine)});
    _index.insert(keyLine, _order.begin());
    while (_order.size() > _capacity) {
        _index.remove(_order.back().line);
        _order.pop_back();
    }
    return _order.front().fingerprint;
}

std::optional<QString> shortKeyFingerprint(const QString &keyLine)
{
    static FingerprintCache cache(512);
    return cache.get(keyLine);
}

} // namespace vaults
