#pragma once

// The texts of the export dialog and the report check in the app's four languages, and the labels
// the exported pages show, handed to the core as one compact JSON object.

#include <QString>

namespace recordings {

QString exportText(const QString &language, const char *key);
// The 22 page texts in their fixed order, in the language.
QString exportPageLabels(const QString &language);

} // namespace recordings
