#pragma once

#include "data/vault/AutoSaver.h"

#include <optional>

class QWidget;

namespace kit {

// The Qt side of the auto-saver's focus watch. The focused text field is the application's focus
// widget when it is a line edit or a text edit, or lies inside one that has the focus. Its text
// holder (the controller) is that editor, its focus node the focus widget; it is secret when the
// editor hides its text or lies inside an AutoSaveSecret.
std::optional<vault::FocusedField> focusedTextField();
std::optional<vault::FocusedField> textFieldOf(QWidget *focusWidget);

// Tells the auto-saver of every move of the application's focus for as long as it lives.
void watchFocus(vault::AutoSaver *saver);

} // namespace kit
