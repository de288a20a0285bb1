#pragma once

// The texts of the phone recordings pages that the desktop screens do not show, in the app's four
// languages; the shared ones are recordingText and exportText.

#include <QString>

namespace mobile::recordings {

QString phoneText(const QString &language, const char *key);
// The text with "{time}" replaced.
QString phoneText(const QString &language, const char *key, const QString &time);

} // namespace mobile::recordings
