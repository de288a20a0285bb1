#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace l10n {

// The app's languages with their own names, in the order the language choice lists them.
const std::vector<std::pair<QString, QString>> &languageNames();
bool isLanguage(const QString &code);

// The language code of a locale tag ("es_MX", "fr-CA", "iw"): lower case, region and script cut
// off, deprecated codes replaced by their current ones ("iw" is "he", "in" is "id").
QString languageOfTag(const QString &tag);
// The same for a locale; "en" for the C locale.
QString languageOfLocale(const QLocale &locale);

// The app's language for the preferred languages in order (the system's list, or just the
// chosen language): the first one the app has (English, Spanish, French, Italian), else English.
// Calls the resolved-language hook with the answer.
QString resolveLanguage(const QStringList &preferred);

// Called with every language resolveLanguage gives; start-up hands it to the core library so
// its own texts follow the app.
void setOnLanguageResolved(std::function<void(const QString &)> hook);

} // namespace l10n
