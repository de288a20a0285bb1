#pragma once

namespace forms {

// The forms' part of the app: the host and group forms in the hosts page's inspector, editing
// through a ServerEdit.
void joinForms();

} // namespace forms
