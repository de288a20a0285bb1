#pragma once

namespace forms {

// Fills the hosts page's editors point: its hosts and groups open in a ServerEdit. A group the
// model does not hold yet is a new one.
void joinServerEditToPage();

} // namespace forms
