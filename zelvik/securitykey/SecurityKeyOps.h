#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::securitykey {

void implementSecurityKeyOperations(Dispatcher &d);

} // namespace zelvik::securitykey
