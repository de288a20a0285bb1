#pragma once

// The texts of the import risk step, shared by the desktop dialog and the phone alert: one
// language chosen when the table is made, "{name}" placeholders filled from the values given.

#include "l10n/TextTable.h"

#include <QString>

namespace vault {

struct ImportRisk;

class IRT final {
public:
    // The table for that language when it has it, else for English.
    static IRT forCode(const QString &code);

    const QString &language() const { return _language; }
    // The text in the table's language, else English, else the key; placeholders filled in order.
    QString t(const QString &key, l10n::TextTable::Pairs values = {}) const;
    // A risk's row title and its detail.
    QString riskTitle(const ImportRisk &risk) const;
    QString riskNote(const ImportRisk &risk) const;

private:
    explicit IRT(QString language) : _language(std::move(language)) { }
    QString _language;
};

} // namespace vault
