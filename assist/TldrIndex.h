#pragma once

#include "assist/TldrExample.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace assist {

// A page or text asset that does not read: not gzip, not UTF-8 JSON, or of the wrong shape.
class AssetError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Gunzips a whole gzip stream; throws AssetError on a truncated or damaged one.
QByteArray gunzip(const QByteArray &bytes);

// One page of the example collection: a program on a platform and its examples.
struct TldrPage {
    QString name;
    QString platform;
    QString description;
    std::vector<std::pair<QString, QString>> examples; // description, command
    QString language;
    int rank = 0;
};

// The example index: answers a request in plain words with example command lines from the pages
// the app carries, in the user's language and English. Built once per language off the event
// loop, then only read.
class TldrIndex final {
public:
    // Keys: a language ("en") for a page file, "text-" and a language for a translation file.
    static TldrIndex fromGzip(const std::map<QString, QByteArray> &files);
    static std::vector<TldrPage> parsePages(const QByteArray &json, const QString &language);

    static bool isBase(const QString &name);
    static QString stemOf(const QString &word);
    static QStringList commandWords(const QString &command);
    static std::vector<QStringList> queryGroups(const QString &request);
    static QStringList platformsFor(const QString &platform);

    // At most 8 examples, best first. `known` raises or lowers pages by their first word.
    std::vector<TldrExample> search(const QString &request, const QString &language, const QString &platform,
                                    const std::function<bool(const QString &page)> &known = {}) const;
    std::vector<TldrExample> page(const QString &name, const QString &platform, const QString &language = "en") const;
    const TldrPage *pageOf(const QString &name, const QString &language, const QString &platform) const;
    // A page text in the user's language where the translations have it.
    QString say(const QString &text, const QString &pageLanguage, const QString &userLanguage) const;

    int languages() const { return int(_index.size()); }

private:
    struct WordIndex;
    const WordIndex *indexOf(const QString &language) const;
    const QSet<QString> &specificFor(const QString &platform) const;

    std::vector<std::pair<QString, std::shared_ptr<WordIndex>>> _index;
    std::map<QString, QHash<QString, QString>> _translations;
    mutable std::map<QString, QSet<QString>> _specific;
};

} // namespace assist
