#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace workspace {

// The texts of the tab strips, their menus, the rename field and the detached windows' strips in the
// app's four languages ("en", "es", "fr", "it"); another code gives English.
class TabTexts final {
public:
    explicit TabTexts(const QString &language = QStringLiteral("en"));
    const QString &language() const { return _language; }
    QString t(const char *key, l10n::TextTable::Pairs values = {}) const;

private:
    QString _language;
};

} // namespace workspace
