#pragma once

#include <QString>

namespace vaults {

// The texts of the vault views (trash, conflicts, notices) in the app's four languages; a key
// a language lacks gives the English text.
class VaultViewTexts final {
public:
    explicit VaultViewTexts(QString language);

    const QString &language() const { return _language; }
    QString t(const char *key) const;
    // "{n}" of a text replaced by the count.
    QString t(const char *key, int count) const;
    // "Today", "1 day", else the count and "days": zero and one before the plural rule.
    QString daysLeft(int days) const;

private:
    QString _language;
};

} // namespace vaults
