#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::enrol {

// Installs the enrolment operations: the QR code of a text, and adding a device with the Secret
// Key of another (DeviceEnrolment.h).
void implementEnrolOperations(Dispatcher &d);

} // namespace zelvik::enrol
