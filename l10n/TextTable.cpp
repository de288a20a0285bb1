#include "l10n/TextTable.h"

#include <algorithm>

namespace l10n {

namespace {

constexpr std::array<const char *, 4> languages = {"en", "es", "fr", "it"};

// A language code, or a tag whose language comes before its first "-" or "_" ("fr-CA", "pt_BR").
int indexOf(const QString &language)
{
    qsizetype cut = language.size();
    for (qsizetype i = 0; i < language.size(); ++i)
        if (language[i] == QLatin1Char('-') || language[i] == QLatin1Char('_')) {
            cut = i;
            break;
        }
    const QStringView code = QStringView(language).left(cut);
    for (int i = 0; i < int(languages.size()); ++i)
        if (code == QLatin1String(languages[i])) return i;
    return -1;
}

void fill(QString &text, const QString &name, const QString &value)
{
    text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
}

} // namespace

TextTable::TextTable(std::span<const TextRow> rows)
{
    _texts.reserve(qsizetype(rows.size()));
    const auto read = [](const char *text) { return text ? QString::fromUtf8(text) : QString(); };
    for (const TextRow &row : rows)
        _texts.insert(read(row.key), {read(row.en), read(row.es), read(row.fr), read(row.it)});
}

int TextTable::languageIndex(const QString &code) { return indexOf(code); }

bool TextTable::hasIn(const QString &language, const QString &key) const
{
    const int index = indexOf(language);
    const auto row = _texts.constFind(key);
    return index >= 0 && row != _texts.constEnd() && !(*row)[index].isEmpty();
}

QString TextTable::language(const QString &code)
{
    const int index = indexOf(code);
    return QLatin1String(languages[size_t(std::max(index, 0))]);
}

QString TextTable::languageOfTag(const QString &tag) { return language(tag); }

QString TextTable::text(const QString &language, const QString &key) const
{
    const auto row = _texts.constFind(key);
    if (row == _texts.constEnd()) return key;
    const QString &own = (*row)[std::max(indexOf(language), 0)];
    if (!own.isEmpty()) return own;
    return (*row)[0].isEmpty() ? key : (*row)[0];
}

QString TextTable::text(const QString &language, const QString &key, const QHash<QString, QString> &values) const
{
    QString out = text(language, key);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) fill(out, it.key(), it.value());
    return out;
}

QString TextTable::text(const QString &language, const QString &key, Pairs values) const
{
    QString out = text(language, key);
    for (const auto &[name, value] : values) fill(out, name, value);
    return out;
}

} // namespace l10n
