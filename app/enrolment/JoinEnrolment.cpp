#include "app/enrolment/JoinEnrolment.h"

#include "app/enrolment/SecretClipboard.h"

namespace enrolment {

void joinEnrolment(app::HostContext host) { SecretClipboard::setMessenger(host.messenger); }

} // namespace enrolment
