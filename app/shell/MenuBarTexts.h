#pragma once

#include <QString>

namespace shell {

// The texts of the menu bar, the detached windows and their close question in the app's four
// languages ("en", "es", "fr", "it"); another code gives English.
class MenuBarTexts final {
public:
    explicit MenuBarTexts(const QString &language = QStringLiteral("en"));
    const QString &language() const { return _language; }
    QString t(const char *key) const;
    // "1 session is open here. …" or "{n} sessions are open here. …".
    QString closeWindowMessage(int sessions) const;

private:
    QString _language;
};

} // namespace shell
