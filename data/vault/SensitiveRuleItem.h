#pragma once

#include "data/vault/Models.h"

#include <QString>

namespace vault {

// A rule for hiding sensitive text, kept as a vault item.
class SensitiveRuleItem final {
public:
    QString id = Models::newId();
    QString rule; // never empty
};

} // namespace vault
