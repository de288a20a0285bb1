#pragma once

#include <QHash>
#include <QString>

namespace agents {

// AT: the texts of every agent screen (the agents page, the agent view, the phone strip and page,
// the marks) in the app's four languages, with {name} placeholders. English for other languages
// and for missing keys; the key itself when English lacks it too.
class AT final {
public:
    // The language part of a locale tag ("fr-CA", "fr_FR"); English when there is no table.
    explicit AT(const QString &localeTag = QStringLiteral("en"));
    const QString &language() const { return _language; }
    QString t(const QString &key, const QHash<QString, QString> &values = {}) const;
    // A duration in whole seconds: "59 s", "1 min 0 s", "1 h 0 min".
    QString took(qint64 seconds) const;
    // "Waiting for you", "Working", "Done", "Error", and "Ready" for any other phase.
    QString phaseLabel(const QString &phase) const;

private:
    QString _language;
};

} // namespace agents
