#pragma once

#include <QHash>
#include <QString>

#include <chrono>

namespace app {

// SA: the texts of session alerts and of the keep-session notices in the app's four languages,
// with {name} placeholders. English for other languages and missing keys, the key itself when
// English lacks it too.
class AlertTexts final {
public:
    // The language part of a locale tag ("fr-CA", "fr_FR"); English when there is no table.
    explicit AlertTexts(const QString &localeTag = QStringLiteral("en"));
    const QString &language() const { return _language; }
    QString t(const QString &key, const QHash<QString, QString> &values = {}) const;
    // A short duration: "45 s", "12 min", "2 h 5 min".
    QString took(std::chrono::milliseconds duration) const;

private:
    QString _language;
};

} // namespace app
