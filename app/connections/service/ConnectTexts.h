#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace connections {

// The texts of the connect screens, the connection prompts and the connection log results in the
// app's four languages; English for other languages and missing keys.
class ConnectTexts final {
public:
    explicit ConnectTexts(const QString &language);
    const QString &language() const { return _language; }
    QString t(const QString &key, l10n::TextTable::Pairs values = {}) const;

private:
    QString _language;
};

} // namespace connections
