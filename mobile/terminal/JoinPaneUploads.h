#pragma once

namespace mobile::term {

// Files dropped on a phone terminal page, or shared into the app while it is in front, go up
// into the pane's server as the desktop's drops onto a terminal do.
void joinPaneUploads();

} // namespace mobile::term
