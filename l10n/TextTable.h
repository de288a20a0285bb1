#pragma once

#include <QHash>
#include <QString>

#include <array>
#include <initializer_list>
#include <span>
#include <utility>

namespace l10n {

// One key of a text table with its text in each of the app's languages; a null or empty text
// means the language lacks the key.
struct TextRow {
    const char *key, *en, *es, *fr, *it;
};

// A text several tables show, written once with its translations in the "[Shared]" table of
// l10n/texts (generated into l10n/gen/Shared.h as l10n::shared::<name>).
struct SharedText {
    const char *en, *es, *fr, *it;
};

// The row of a table that shows a shared text under the table's own key.
constexpr TextRow rowOf(const char *key, const SharedText &text) { return {key, text.en, text.es, text.fr, text.it}; }

// A table of texts in the app's four languages ("en", "es", "fr", "it") with "{name}"
// placeholders. A language that lacks a key gives the English text, and a key English lacks
// too gives the key itself.
class TextTable final {
public:
    using Pairs = std::initializer_list<std::pair<QString, QString>>;

    explicit TextTable(std::span<const TextRow> rows);

    // The language of a code or locale tag ("es_MX", "fr-CA") when it is one of the app's, else
    // "en". Every lookup below reads a tag the same way.
    static QString language(const QString &code);
    // The language part of a locale tag ("es_MX", "fr-CA"), or "en" when it is none of ours.
    static QString languageOfTag(const QString &tag);
    // 0 to 3 for "en", "es", "fr", "it"; -1 for any other code.
    static int languageIndex(const QString &code);

    bool has(const QString &key) const { return _texts.contains(key); }
    // Whether the language has a text of its own for the key (no fallback).
    bool hasIn(const QString &language, const QString &key) const;
    QString text(const QString &language, const QString &key) const;
    QString text(const QString &language, const QString &key, const QHash<QString, QString> &values) const;
    QString text(const QString &language, const QString &key, Pairs values) const;

private:
    QHash<QString, std::array<QString, 4>> _texts;
};

} // namespace l10n
