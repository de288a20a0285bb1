#pragma once

#include <QString>

#include <initializer_list>
#include <utility>

class QLocale;

namespace terminal {

// Texts of the connection, key, banner, link and suggestion screens in the app's four
// languages, with "{name}" placeholders. A key missing in a language falls back to English,
// then to the key itself.
class CT final {
public:
    // "en", "es", "fr" or "it"; any other language gives English.
    static CT of(const QString &language);
    static CT of(const QLocale &locale);

    const QString &language() const { return _language; }
    QString t(const QString &key, std::initializer_list<std::pair<QString, QString>> values = {}) const;

private:
    explicit CT(QString language) : _language(std::move(language)) { }
    QString _language;
};

} // namespace terminal
