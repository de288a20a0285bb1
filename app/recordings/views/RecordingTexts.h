#pragma once

// The texts of the recordings screens, in the app's four languages.

#include <QString>

namespace recordings {

QString recordingText(const QString &language, const char *key);

} // namespace recordings
