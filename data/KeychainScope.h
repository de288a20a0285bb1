#pragma once

#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace appdata {

// The keychain scope gives a test or development copy of the app an application-support folder
// of its own. The host supplies it (from its environment); since the scope is appended to a
// path, a text holding "/" or ".." (or a control character) is refused and no scope applies.
class KeychainScope final {
public:
    // Asks the host for the scope (channel quorvane/applock, method "keychainScope").
    using AskHost = std::function<QCoro::Task<QVariant>()>;

    // The scope when it is safe to append to a folder path; none otherwise.
    static std::optional<QString> checked(const QString &scope);
    // Reads the scope and, when there is an acceptable one, scopes the application-support
    // folder for the whole process. Gives the scope applied.
    static QCoro::Task<std::optional<QString>> applyKeychainScope(AskHost ask);
};

} // namespace appdata
