#pragma once

namespace mobile::forms {

// Lends the phone host form the pickers and settings pages of this area, and the servers page the
// host and group forms. Run once by the composition root.
void joinFormPages();

} // namespace mobile::forms
