#pragma once

namespace mobile {

// Gives the phone and tablet terminal page its panel: the page's panel action opens the panel
// sheet of its tab, which pastes and runs commands through the page.
void joinTerminalPanel();

} // namespace mobile
