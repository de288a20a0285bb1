#pragma once

// The texts of sending a copy to a person (the send dialog and sheet, the sends lists, the accept
// screens, the rail's and drawer's entries and the account activity), and the texts of checking a
// person's key fingerprint, in the app's four languages, with the helpers that build counts,
// dates, statuses and activity lines from them.

#include "data/sending/SendPackage.h"
#include "l10n/TextTable.h"

#include <QString>

#include <optional>

namespace sending {

class ST final {
public:
    // The language when the table has it, else English.
    static ST forCode(const QString &code) { return ST(code); }
    const QString &languageCode() const { return _language; }

    // The key's text with its placeholders filled; a key no language has comes back as the key.
    QString t(const QString &key, l10n::TextTable::Pairs values = {}) const;
    QString servers(int n) const;
    QString groups(int n) const;
    QString data(int servers, int groups = 0) const;
    // Month name and day of the moment (milliseconds since 1970), in local time.
    QString date(qint64 ms) const;
    QString status(const QString &status) const;
    // An account activity line about a send, none for other kinds.
    std::optional<QString> activity(const QString &kind, std::optional<int> servers) const;
    // The sentence of what an import turned off.
    QString turnedOff(TurnedOff what) const;

private:
    explicit ST(const QString &code);
    QString _language;
};

// The fingerprint check's texts.
class VT final {
public:
    static VT forCode(const QString &code) { return VT(code); }
    const QString &languageCode() const { return _language; }
    QString t(const QString &key, l10n::TextTable::Pairs values = {}) const;

private:
    explicit VT(const QString &code);
    QString _language;
};

} // namespace sending
