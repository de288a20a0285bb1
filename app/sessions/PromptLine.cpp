#include "app/sessions/PromptLine.h"

#include <QRegularExpression>

namespace app {

bool looksLikeShellPrompt(const QString &line)
{
    QString text = line;
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    if (text.isEmpty()) return false;
    static const QString ends = QStringLiteral("$#%>\u276F\u279C");
    if (!ends.contains(text.back())) return false;
    const QString trimmed = text.trimmed();
    // Python and the continuation prompts of shells and REPLs.
    if (trimmed.endsWith(QLatin1String(">>>")) || trimmed == QLatin1String("...") || trimmed == QLatin1String(">"))
        return false;
    // "mysql>", "sqlite>", "redis-cli>", "irb(main):001:0>", "db=>", "db->", and psql's "db=#".
    static const QRegularExpression program(
        QStringLiteral("^[A-Za-z][\\w.\\-]*(\\([^)\\s]*\\))?(:\\d+)*([=\\-]?>|[=\\-]#)$"));
    // MariaDB's "MariaDB [(none)]>" names the database in brackets.
    static const QRegularExpression database(QStringLiteral("^[A-Za-z][\\w.\\-]* \\[[^\\]]*\\]>$"));
    return !program.match(trimmed).hasMatch() && !database.match(trimmed).hasMatch();
}

} // namespace app
