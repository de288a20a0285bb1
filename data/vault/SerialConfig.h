#pragma once

#include "data/vault/JsonFields.h"
#include "data/vault/VaultEnums.h"

#include <QString>

namespace vault {

// Serial-line settings of a serial host; kept in the vault as this item JSON ("sv_serial").
class SerialConfig final {
public:
    int baudRate = 9600;
    int dataBits = 8; // 5 to 8
    SerialParity parity = SerialParity::none;
    int stopBits = 1; // 1 or 2
    SerialFlow flowControl = SerialFlow::none;
    SerialLineEnding lineEnding = SerialLineEnding::cr;
    bool localEcho = false;

    // "9600 8N1" for the defaults.
    QString summary() const;
    Json toJson() const;
    // A null map gives the defaults; data bits are clamped to 5..8, stop bits are 2 only for 2.
    static SerialConfig fromJson(const Json &map);
    SerialConfig copy() const;

    bool operator==(const SerialConfig &) const = default;
};

} // namespace vault
