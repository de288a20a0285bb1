#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace workspace {

// The texts of the side panel and its pages, the new-tab page and the server picker in the app's
// four languages; English for other languages and missing keys, the key when English lacks it.
class PanelTexts final {
public:
    explicit PanelTexts(const QString &language);
    const QString &language() const { return _language; }
    QString t(const QString &key, l10n::TextTable::Pairs values = {}) const;

private:
    QString _language;
};

} // namespace workspace
