#include "app/sessions/Notifier.h"

namespace app {

Notifier::~Notifier() = default;

PaneFocus::~PaneFocus() = default;

} // namespace app
