#pragma once

#include <QHash>
#include <QString>

namespace appdata {

// KT: the texts of kept sessions (tmux sessions that outlive the connection) in the app's four
// languages, with {name} placeholders; English for other languages and missing keys, the key
// itself when English lacks it too.
class KeptTexts final {
public:
    // The language part of a locale tag ("es_MX", "fr-CA"); English when there is no table.
    explicit KeptTexts(const QString &localeTag);
    const QString &language() const { return _language; }
    QString t(const QString &key, const QHash<QString, QString> &values = {}) const;

private:
    QString _language;
};

} // namespace appdata
