#pragma once

// The texts of the server statistics views in the app's four languages, by key, with "{name}"
// placeholders, and the way a time span is written ("2 d 3 h", "1 h 5 min", "0 min").

#include <QString>

#include <initializer_list>
#include <utility>
#include <vector>

namespace stats {

class Sst final {
public:
    // The language part of a code ("fr-CA" is French) when the table has it, else English.
    explicit Sst(const QString &code);
    // From a locale name; old language subtags are replaced first ("iw" is "he", "in" is "id").
    static Sst ofLocale(const QString &localeName);

    const QString &language() const { return _language; }
    QString t(const QString &key, std::initializer_list<std::pair<QString, QString>> params = {}) const;
    QString duration(qint64 seconds) const;

private:
    QString _language;
};

// Every key of the table, for the tests that check each language has each one.
std::vector<QString> sstKeys();
bool sstHas(const QString &language, const QString &key);

} // namespace stats
