#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <list>
#include <optional>

namespace vaults {

// The search rule of the phone's vault lists: every word of the query (trimmed, lower case,
// split at white space) occurs in the item's fields joined by blanks; no word, every item.
bool listMatches(const QString &query, const QStringList &fields);

// "SHA256:" and the first 12 characters of the unpadded Base64 SHA-256 of a public-key line's
// key, and "…"; none for a line without a key or with one that is not Base64.
std::optional<QString> computeShortKeyFingerprint(const QString &keyLine);

// The short fingerprints already worked out, at most `capacity` of them: the one used longest
// ago goes first, so a long run over many keys keeps a bounded cache.
class FingerprintCache final {
public:
    explicit FingerprintCache(size_t capacity) : _capacity(capacity) { }
    std::optional<QString> get(const QString &keyLine);
    size_t size() const { return _order.size(); }
    size_t computed() const { return _computed; }

private:
    struct Entry {
        QString line;
        std::optional<QString> fingerprint;
    };
    size_t _capacity;
    size_t _computed = 0;
    std::list<Entry> _order;
    QHash<QString, std::list<Entry>::iterator> _index;
};

// The app's cache of 512 lines.
std::optional<QString> shortKeyFingerprint(const QString &keyLine);

} // namespace vaults
