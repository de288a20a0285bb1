#pragma once

namespace forms {

// Makes the hosts page open its hosts and groups in a ServerEdit. A group the model does not
// hold yet is a new one.
void joinServerEditToPage();

} // namespace forms
