#include "data/keys/FingerprintCheck.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace keys {

QStringList fingerprintGroups(const QString &fingerprint)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return fingerprint.trimmed().split(blanks, Qt::SkipEmptyParts);
}

QString normalisedFingerprint(const QString &typed)
{
    QString out;
    for (QChar c : typed.toUpper())
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            out.append(c);
    return out;
}

QStringList typedFingerprintGroups(const QString &typed, int size)
{
    const QString text = normalisedFingerprint(typed);
    QStringList out;
    for (qsizetype at = 0; at < text.size() && size > 0; at += size) out << text.mid(at, size);
    return out;
}

FingerprintVerdict compareFingerprint(const QString &fingerprint, const QString &pasted)
{
    const QStringList real = fingerprintGroups(fingerprint);
    const QStringList typed = typedFingerprintGroups(pasted);
    for (qsizetype i = 0; i < std::min(real.size(), typed.size()); ++i) {
        const bool whole = typed[i].size() >= real[i].size();
        if (whole ? typed[i] != real[i] : !real[i].startsWith(typed[i])) return {int(i) + 1, false};
    }
    if (typed.size() > real.size()) return {int(real.size()) + 1, false};
    const bool match = typed.size() == real.size() && !real.isEmpty() && typed.last().size() == real.last().size();
    return {std::nullopt, match};
}

std::array<int, 3> pickAskedGroups()
{
    std::array<int, 8> numbers{};
    std::iota(numbers.begin(), numbers.end(), 1);
    // Fisher-Yates with the system's secure generator.
    QRandomGenerator *random = QRandomGenerator::system();
    for (int i = int(numbers.size()) - 1; i > 0; --i)
        std::swap(numbers[std::size_t(i)], numbers[random->bounded(quint32(i + 1))]);
    std::array<int, 3> asked{numbers[0], numbers[1], numbers[2]};
    std::sort(asked.begin(), asked.end());
    return asked;
}

FingerprintVerdict checkAskedGroups(const QString &fingerprint, const std::array<int, 3> &asked,
                                    const QMap<int, QString> &typed, const std::optional<QString> &pasted)
{
    if (pasted) {
        const FingerprintVerdict whole = compareFingerprint(fingerprint, *pasted);
        return {whole.differs, whole.match && !whole.differs};
    }
    const QStringList groups = fingerprintGroups(fingerprint);
    bool match = true;
    for (int n : asked) {
        if (n < 1 || n > groups.size()) return {std::nullopt, false};
        const QString &expected = groups[n - 1];
        const QStringList pieces = typedFingerprintGroups(typed.value(n), int(expected.size()));
        const QString piece = pieces.isEmpty() ? QString() : pieces.first();
        const bool ok = piece.size() == expected.size() ? piece == expected : expected.startsWith(piece);
        if (!ok) return {n, false};
        if (piece.size() < expected.size()) match = false;
    }
    return {std::nullopt, match};
}

} // namespace keys
