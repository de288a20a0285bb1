#pragma once

#include "app/AppEntry.h"

namespace enrolment {

// "Secure my account" for the account page and the activity's "Wasn't you?": the page over the
// core's run, the owner's check before it, the keys page for the servers' next step and a new
// recovery kit for the first one; and the account page's recovery kit page.
void joinSecureAccount(app::HostContext host);

} // namespace enrolment
