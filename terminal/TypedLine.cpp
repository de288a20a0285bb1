#include "terminal/TypedLine.h"

#include <QHash>
#include <QRegularExpression>

namespace terminal {

TypedLine TypedLine::of(const Input &line, uint64_t sessionId)
{
    TypedLine t;
    t.text = line.text.trimmed();
    t.exact = line.exact;
    t.command = line.exact ? t.text : withoutPrompt(line.text);
    t.sessionId = sessionId;
    return t;
}

QString TypedLine::withoutPrompt(const QString &line)
{
    static const QRegularExpression prompt(QString::fromUtf8("^.*?[$#%>❯]\\s+"));
    const auto m = prompt.match(line);
    return (m.hasMatch() ? line.mid(m.capturedEnd(0)) : line).trimmed();
}

std::optional<QString> TypedLine::risk(const CommandCheck &check) const
{
    if (exact) {
        if (command.isEmpty()) return std::nullopt;
        return check(sessionId, command);
    }
    int tried = 0;
    for (qsizetype i = 0; i < text.size() && tried < maxWordStarts; ++i) {
        if (text.at(i).isSpace() || (i > 0 && !text.at(i - 1).isSpace())) continue;
        ++tried;
        if (auto warning = check(sessionId, text.mid(i))) return warning;
    }
    return std::nullopt;
}

size_t qHash(const TypedLine &line, size_t seed) { return ::qHash(line.text, seed) ^ (line.exact ? 1231 : 1237); }

} // namespace terminal
