#pragma once

// The update check's answer: for each image reference, whether its registry now gives a digest
// the server has not recorded. Pure; never throws: a cut-off piece is skipped.

#include <QString>

#include <map>

namespace containers {

enum class ImageUpdate { available, upToDate, builtHere, unknown };

std::map<QString, ImageUpdate> parseUpdates(const QString &text);

} // namespace containers
