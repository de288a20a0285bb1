#pragma once

namespace recordings {

// The recordings area: the section page, the tab menu's and the notice's recording commands, and
// the start of recordings the settings want when a session for a server is made.
void joinRecordings();

} // namespace recordings
