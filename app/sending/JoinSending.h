#pragma once

namespace sending {

// Joins sending copies to people to the app: the hosts lists' "Send a copy…", the hosts page's
// waiting bar and the phone servers page's waiting row, the rail's and the phone drawer's
// entries to the sent and received copies, and the security settings' section of people's keys.
void joinSending();

} // namespace sending
