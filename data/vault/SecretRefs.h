#pragma once

#include <QString>

#include <optional>

namespace vault {

// Secret references: texts that stand in the model for secrets the core keeps. Each begins with
// the core's marker; the app hands them back in place of the secret.
class SecretRefs final {
public:
    static const QString &marker();
    static bool isSecretRef(const std::optional<QString> &value) { return value && value->startsWith(marker()); }
    // The secret a reference stands for, asked of the core; "" when the core gives nothing or
    // cannot be asked. A plain value comes back unchanged.
    static QString reveal(const QString &value);
    // What a secret field shows for a saved reference until it is revealed: eight bullets.
    static const QString &mask();
};

} // namespace vault
