#pragma once

namespace stats {

// The server statistics: the side panel's server page.
void joinStats();

} // namespace stats
