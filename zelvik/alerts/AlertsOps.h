#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::alerts {

// Installs alerts.terminalRunsTmux and alerts.terminalAgentScreen.
void implementAlertsOperations(Dispatcher &dispatcher);

} // namespace zelvik::alerts
