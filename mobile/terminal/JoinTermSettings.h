#pragma once

namespace mobile {

// Gives the settings groups Terminal and Sessions their pages, wherever the settings show them:
// the phone's Profile tab, the tablet sheet and the desktop settings window.
void joinTermSettings();

} // namespace mobile
