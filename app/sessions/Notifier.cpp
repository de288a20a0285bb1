#include "app/sessions/Notifier.h"

namespace app {

Notifier::~Notifier() = default;

} // namespace app
