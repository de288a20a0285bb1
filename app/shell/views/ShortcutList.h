#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace shell {

// The keyboard shortcuts the keyboard settings page lists, in order: the keys as shown (the
// same in every language) and the action in the language of the code. The keys are the Linux
// chords: Ctrl+Shift where plain Ctrl belongs to the terminal.
std::vector<std::pair<QString, QString>> shortcutList(const QString &language);

} // namespace shell
