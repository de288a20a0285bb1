#include "data/KeychainScope.h"

#include "data/AppFolders.h"

#include <QDebug>

namespace appdata {

std::optional<QString> KeychainScope::checked(const QString &scope)
{
    if (scope.isEmpty() || scope.contains(QLatin1Char('/')) || scope.contains(QLatin1String(".."))) return std::nullopt;
    for (const QChar c : scope)
        if (c.unicode() < 32 || c.unicode() == 127) return std::nullopt;
    return scope;
}

QCoro::Task<std::optional<QString>> KeychainScope::applyKeychainScope(AskHost ask)
{
    QString scope;
    try {
        const QVariant answer = co_await ask();
        scope = answer.toString();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Keychain scope not read: ") + QString::fromUtf8(error.what());
        co_return std::nullopt;
    }
    if (scope.isEmpty()) co_return std::nullopt;
    const auto safe = checked(scope);
    if (!safe) {
        qDebug().noquote() << QStringLiteral(
            "Keychain scope not used: it may not hold \"/\", \"..\" or control characters");
        co_return std::nullopt;
    }
    AppFolders::setProvider(std::make_shared<ScopedPathProvider>(AppFolders::provider(), *safe));
    co_return safe;
}

} // namespace appdata
