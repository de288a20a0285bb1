// Not compiled: the second forms of a refusal that tools/check-refusal-text.py refuses, each on
// the line after its `// fault:` comment, beside the forms it leaves alone.
#include "core_api/Refusal.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace planted {

QString codeOf(const QString &line)
{
    // fault: the field-count rule of a reader that takes the text apart
    const QStringList fields = line.split(QLatin1Char('|'));
    return fields.size() >= 2 ? fields.at(1) : QString();
}

QString detailOf(const std::exception &error)
{
    // fault: the same with a plain character
    return QString::fromUtf8(error.what()).split('|').value(2);
}

QString lastOf(const QString &line)
{
    // fault: a string literal
    return line.split(QStringLiteral("|")).last();
}

QString sectionOf(const QString &line)
{
    // fault: a section is a split too
    return line.section(QChar(u'|'), 1, 1);
}

[[noreturn]] void refuse()
{
    // fault: a refusal written by hand instead of thrown as one
    throw std::runtime_error("0|internal|No vault switch in this app|ref=QV-4001");
}

// Left alone: reading the fields, a "|" in a comment ("0|code|detail", .split('|')), and texts
// that hold a bar but are no refusal.
QString fine(const std::exception &error)
{
    const core::Refusal *refusal = core::refusalOf(error);
    const QString alternatives = QStringList{QStringLiteral("a"), QStringLiteral("b")}.join(QLatin1Char('|'));
    const QString hashed = QStringLiteral("|1|salt|hash");
    return refusal ? refusal->codeText() : alternatives + hashed + QStringLiteral("a|b").left(1);
}

} // namespace planted
