#include "app/diagnostics/JoinDiagnostics.h"

#include "app/diagnostics/LocalNotify.h"

namespace diagnostics {

void joinDiagnostics(app::HostContext host) { LocalNotify::setMessenger(host.messenger); }

} // namespace diagnostics
