// Not compiled: theme names and colour texts read a second time.
#include <QRegularExpression>
#include <QStringList>

namespace custom_theme {

// fault:
QString uniqueThemeName(const QString &name, const QStringList &existing)
{
    return existing.contains(name) ? name + QStringLiteral(" 2") : name;
}

bool isColour(const QString &text)
{
    // fault:
    static const QRegularExpression pattern(QStringLiteral("^#?([0-9a-fA-F]{6}|[0-9a-fA-F]{3})$"));
    return pattern.match(text).hasMatch();
}

// Fine: the one form called, an identifier pattern.
QString copyName(const QString &name, const QStringList &taken)
{
    return vault::CustomTheme::uniqueThemeName(name, taken);
}
bool isId(const QString &text)
{
    static const QRegularExpression id(QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}$"));
    return id.match(text).hasMatch();
}

} // namespace custom_theme
