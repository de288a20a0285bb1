#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::lines {

// protocols.openTelnet.
void implementTelnetOperations(Dispatcher &dispatcher);
// serial.openSerial, serial.serialPorts, serial.serialBaudRates, serial.serialSupported.
void implementSerialOperations(Dispatcher &dispatcher);

} // namespace zelvik::lines
