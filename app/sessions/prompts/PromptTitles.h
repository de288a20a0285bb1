#pragma once

#include <QString>

namespace app {

// The title of a login question that names who asks (the server or a jump host), and the
// server's own text, in the app's four languages.
QString promptTitle(const QString &language, const QString &fallback, const QString &origin, bool viaJump);
QString promptServerText(const QString &language, const QString &name);

} // namespace app
