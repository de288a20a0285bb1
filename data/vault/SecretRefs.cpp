#include "data/vault/SecretRefs.h"

#include "core_api/modules/Secrets.h"

#include <exception>

namespace vault {

const QString &SecretRefs::marker()
{
    static const QString text = QStringLiteral("\x01qvsec:");
    return text;
}

QString SecretRefs::reveal(const QString &value)
{
    if (!isSecretRef(value)) return value;
    try {
        if (const auto secret = core::secrets::secretReveal(value.toStdString()))
            return QString::fromStdString(*secret);
    } catch (const std::exception &) {
        // The core is not loaded, or the reference is stale: the field shows an empty text.
    }
    return {};
}

const QString &SecretRefs::mask()
{
    static const QString bullets(8, QChar(0x2022));
    return bullets;
}

} // namespace vault
