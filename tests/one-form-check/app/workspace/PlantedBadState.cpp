// Not compiled: a prefix that nothing writes.
#include <QString>

QString cleaned(QString text)
{
    // fault:
    const QString badState = QStringLiteral("Bad state: ");
    if (text.startsWith(badState)) text = text.mid(badState.size());
    return text;
}
