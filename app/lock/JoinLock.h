#pragma once

namespace applock {

// The password generator behind the forms' generator buttons, desktop and phone.
void joinLock();

} // namespace applock
