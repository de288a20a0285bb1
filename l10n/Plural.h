#pragma once

#include "l10n/TextTable.h"

#include <QString>

#include <span>

namespace l10n {

// The CLDR plural categories the app's languages use for whole counts. Spanish, French and
// Italian also have "many" (large round numbers) in newer CLDR data; the texts word only
// singular and plural, so such counts take the plural form.
enum class PluralCategory { One, Other };

// CLDR rules for integers: English, Spanish and Italian call 1 singular; French calls 0 and 1
// singular. The sign does not count. Any other language follows English.
PluralCategory pluralCategory(const QString &language, qint64 n);

// Which plural forms a language words apart for one text ("other" it always has).
struct PluralForms {
    bool zero, one;
};

// The text of key ".zero" (for 0, when the language has it), ".one" (when the count is singular
// and the language has it) or ".other", with {n} the count and the other placeholders filled.
QString pluralText(const TextTable &table, const QString &language, const char *key,
                   std::span<const PluralForms, 4> forms, qint64 n, TextTable::Pairs values);

} // namespace l10n
