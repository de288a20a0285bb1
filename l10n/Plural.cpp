#include "l10n/Plural.h"

namespace l10n {

PluralCategory pluralCategory(const QString &language, qint64 n)
{
    const quint64 i = n < 0 ? quint64(0) - quint64(n) : quint64(n);
    if (language == QLatin1String("fr")) return i <= 1 ? PluralCategory::One : PluralCategory::Other;
    return i == 1 ? PluralCategory::One : PluralCategory::Other;
}

QString pluralText(const TextTable &table, const QString &language, const char *key,
                   std::span<const PluralForms, 4> forms, qint64 n, TextTable::Pairs values)
{
    const QString code = TextTable::language(language);
    const PluralForms &own = forms[std::size_t(TextTable::languageIndex(code))];
    const char *form = ".other";
    if (n == 0 && own.zero) form = ".zero";
    else if (own.one && pluralCategory(code, n) == PluralCategory::One) form = ".one";
    QString text = table.text(code, QLatin1String(key) + QLatin1String(form),
                              {{QStringLiteral("n"), QString::number(n)}});
    for (const auto &[name, value] : values) text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    return text;
}

} // namespace l10n
