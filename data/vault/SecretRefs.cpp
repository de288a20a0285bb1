#include "data/vault/SecretRefs.h"

namespace vault {

const QString &SecretRefs::marker()
{
    static const QString text = QStringLiteral("\x01qvsec:");
    return text;
}

} // namespace vault
