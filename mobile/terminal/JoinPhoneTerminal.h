#pragma once

namespace mobile::term {

// The phone terminal's part of the app: the other screens' way to open a tab's terminal page.
void joinPhoneTerminal();

} // namespace mobile::term
