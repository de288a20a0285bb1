#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace tunnels {

// The texts of the tunnels (manager, desktop page, inspector, wizard) in the app's four languages.
class TunnelTexts final {
public:
    explicit TunnelTexts(const QString &language) : _language(language) { }
    QString t(const char *key, l10n::TextTable::Pairs values = {}) const;
    const QString &language() const { return _language; }

private:
    QString _language;
};

} // namespace tunnels
