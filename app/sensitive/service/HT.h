#pragma once

#include "l10n/TextTable.h"

#include <QString>

class QWidget;

namespace sensitive {

// The texts of hiding sensitive data in terminals, in the app's four languages; English for
// other languages and missing keys, the key itself when English lacks it too.
class HT final {
public:
    explicit HT(const QString &language);
    // The language of the widget's locale.
    static HT of(const QWidget *context);
    const QString &language() const { return _language; }
    QString t(const QString &key, l10n::TextTable::Pairs values = {}) const;
    // A rule's label: "Values of {name}", "Not hidden: column {name}"… by kind ("label",
    // "column", "prefix", anything else an exact value) and whether it hides.
    QString rule(bool hides, const QString &kind, const QString &name) const;

private:
    QString _language;
};

} // namespace sensitive
