#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::enrol {

// Installs the enrolment operations this build performs (the QR code of a text).
void implementEnrolOperations(Dispatcher &dispatcher);

} // namespace zelvik::enrol
