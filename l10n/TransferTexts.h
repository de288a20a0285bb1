#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace files {

// The transfer and permission screens' own texts in the app's four languages: the name-conflict
// question, the refusal while locked, the dialogs' common buttons and the permissions title. The
// texts shared with other file screens are the P4, PT and DT tables'.
class TransferTexts final {
public:
    // A language code or locale tag; a language the app lacks reads as English.
    explicit TransferTexts(const QString &language);
    QString t(const char *key, l10n::TextTable::Pairs values = {}) const;
    const QString &language() const { return _language; }
    static const l10n::TextTable &table();

    // "Quorvane is locked": why a transfer from this computer is refused while the app is locked.
    QString locked() const { return t("locked"); }
    // The title of the permission screens: the one item's name, else "Permissions for {n} items".
    QString permissionsTitle(const QStringList &names) const;

private:
    QString _language;
};

} // namespace files
