#pragma once

#include "l10n/TextTable.h"

#include <QDateTime>
#include <QString>

namespace app {
class OpenVault;
}

namespace connhistory {

// The history screens' texts in the app's four languages.
class HistoryTexts final {
public:
    explicit HistoryTexts(const QString &language) : _language(language) { }
    QString t(const char *key, l10n::TextTable::Pairs values = {}) const;
    // The key's ".one" or ".other" form by the language's plural rules, with {n}.
    QString count(const char *key, qint64 n) const;
    const QString &language() const { return _language; }

private:
    QString _language;
};

// "Local terminal" for "local", else the host's title while it exists, else the stored label.
QString historyServerName(app::OpenVault &vault, const HistoryTexts &texts, const QString &serverId,
                          const QString &label);
// An entry's time as the history lists show it: short date and time of day.
QString historyWhen(const QString &language, const QDateTime &time);

} // namespace connhistory
