#pragma once

#include "app/AppEntry.h"

namespace enrolment {

// The first open's part of the app: the secret clipboard on the host's channel. The recovery kit
// view it shows is the root's (after a vault is made).
void joinEnrolment(app::HostContext host);

} // namespace enrolment
