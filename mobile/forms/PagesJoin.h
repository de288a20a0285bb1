#pragma once

namespace mobile::forms {

// Puts the pickers and settings pages of this area into the phone host form's hooks
// (FormPages) and the group form into the servers page's hooks. Run once by the composition root.
void joinFormPages();

} // namespace mobile::forms
