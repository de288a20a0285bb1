#pragma once

#include "mobile/terminal/KeyboardSettingsPage.h"

namespace mobile {

// The keyboard settings form of this device: the touch form while the phone form factor is in
// use, else (the desktop and the tablet, whose terminals have no key bar) the desktop form.
term::KeyboardForm keyboardFormHere();

// Makes the settings group "Keyboard" the page of the phone's Profile tab, the tablet's settings
// sheet and the desktop settings window.
void joinKeyboardSettings();

} // namespace mobile
