#include "app/sessions/service/AgentReading.h"

#include "terminal/agent/AgentState.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace app::agentreading {

namespace {

const QRegularExpression &statusLine()
{
    // One glyph, a word, "for" and an elapsed time, such as "✻ Cooked for 1m 12s".
    static const QRegularExpression re(QStringLiteral(R"(^\S\s+\S+ for (\d+h\s*)?(\d+m\s*)?\d+s\b)"));
    return re;
}

bool startsWithAny(const QString &text, std::initializer_list<const char16_t *> starts)
{
    for (const char16_t *s : starts)
        if (text.startsWith(QString::fromUtf16(s))) return true;
    return false;
}

} // namespace

QString shorten(const QString &text, int max)
{
    QString flat = text.simplified();
    if (flat.size() <= max) return flat;
    QString cut = flat.left(std::max(max - 1, 0));
    while (!cut.isEmpty() && cut.back().isSpace()) cut.chop(1);
    return cut + QStringLiteral("…");
}

QString markOf(const QString &waitKind, const QString &question, const QString &detail)
{
    const QByteArray text = (waitKind + QLatin1Char('\n') + question + QLatin1Char('\n') + detail).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(12));
}

std::optional<QString> agentLastReply(const QStringList &rawRows)
{
    QStringList rows;
    rows.reserve(rawRows.size());
    for (const QString &row : rawRows) rows << row.trimmed();
    int end = int(rows.size()) - 1;
    while (end >= 0 && rows[end].isEmpty()) --end;
    if (end < 0) return std::nullopt;

    // The agent's input prompt, with the top border of its box above it.
    for (int p = end; p >= std::max(end - 11, 0); --p) {
        if (startsWithAny(rows[p], {u"❯", u">", u"│ >"})) {
            end = (p >= 1 && startsWithAny(rows[p - 1], {u"─", u"╭"})) ? p - 2 : p - 1;
            break;
        }
    }
    while (end >= 0 && rows[end].isEmpty()) --end;
    if (end < 0) return std::nullopt;
    if (statusLine().match(rows[end]).hasMatch()) --end;
    if (end < 0) return std::nullopt;

    static const QRegularExpression toolCall(QStringLiteral(R"(^[A-Z][A-Za-z]+\()"));
    static const QRegularExpression paragraphs(QStringLiteral(R"(\n\s*\n)"));
    QStringList collected;
    for (int row = end; row >= std::max(end - 40, 0); --row) {
        const QString &text = rows[row];
        if (startsWithAny(text, {u"● ", u"⏺ "})) {
            const QString first = text.mid(2).trimmed();
            if (toolCall.match(first).hasMatch()) return std::nullopt;
            collected.prepend(first);
            QStringList kept;
            for (const QString &paragraph : collected.join(QLatin1Char('\n')).split(paragraphs)) {
                const QString flat = paragraph.simplified();
                if (!flat.isEmpty()) kept << flat;
            }
            const QString reply = kept.join(QLatin1Char('\n'));
            if (reply.isEmpty()) return std::nullopt;
            return reply;
        }
        if (startsWithAny(text, {u"❯", u">", u"⎿", u"│", u"─", u"╭"}) || statusLine().match(text).hasMatch())
            return std::nullopt;
        collected.prepend(text);
    }
    return std::nullopt;
}

std::optional<QString> questionIn(const QString &reply)
{
    const QString trimmed = reply.trimmed();
    const QString last = trimmed.section(QLatin1Char('\n'), -1).trimmed();
    if (!last.endsWith(QLatin1Char('?'))) return std::nullopt;
    static const QRegularExpression sentenceGap(QStringLiteral(R"((?<=[.!:])\s+)"));
    const QStringList sentences = last.split(sentenceGap, Qt::SkipEmptyParts);
    if (sentences.isEmpty()) return std::nullopt;
    return sentences.back().trimmed();
}

std::optional<QString> agentToolIn(const QString &commandLine) { return terminal::agentToolIn(commandLine); }

} // namespace app::agentreading
