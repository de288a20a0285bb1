#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::applock {

// The `applock` operations over AppLockCore::shared().
void implementAppLockOperations(Dispatcher &d);

} // namespace zelvik::applock
