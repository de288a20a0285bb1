#pragma once

#include "data/vault/AppData.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace vault {

// The tag filter and the text search of the host lists; comparisons ignore case.
class Tags final {
public:
    // Distinct trimmed tags of the hosts in scope, first spelling met, sorted by lower case.
    static QStringList allTags(const AppData &data);
    static bool hasAllTags(const Host &host, const QSet<QString> &wanted);
    // The trimmed text as one piece of the title, the address or a tag.
    static bool hostMatchesText(const Host &host, const QString &text);
};

} // namespace vault
