#pragma once

#include "data/vault/VaultEnums.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace l10n {
class P4;
}

namespace forms {

// The wording and parsing of connection settings that the desktop and phone host and group
// forms share: labels of choices and inherited on/off values, the port typed into a field, and
// the two serial-port operations, which the serial fields and the serial opener call through so
// that tests and platforms without serial lines can put their own in place.
class ConnectionFields final {
public:
    using SerialPort = std::pair<QString, QString>; // path, description (may be empty)
    using SerialAvailable = std::function<bool()>;
    using ListSerialPorts = std::function<QCoro::Task<std::vector<SerialPort>>()>;

    // "require" and "classic" name their choice; anything else, none included, is the default.
    static QString kexName(const l10n::P4 &texts, const std::optional<QString> &stored);
    static QString proxyKindName(const QString &language, vault::ProxyKind kind);
    static QString onOff(const QString &language, std::optional<bool> value);
    // An inherited on/off value with "From group: " in front; without one, the fallback alone.
    static QString followLabel(const QString &language, std::optional<bool> inherited, bool fallback = false);
    static QString moshPredictName(const QString &language, const std::optional<QString> &value);

    // The port in a port field: none for blank text; the number for plain decimal digits (blanks
    // around them allowed) from 1 to 65535; 0 for anything else, which the save checks refuse.
    // Signs, hexadecimal, blanks inside and other digits are not ports.
    static std::optional<int> portFromText(const QString &text);
    // Whether the text may stand in a port field: blank, or a port.
    static bool validPortText(const QString &text);

    static SerialAvailable &serialAvailable();
    // The line speeds the core offers; none when it cannot tell.
    static std::vector<int> coreBaudRates();
    static ListSerialPorts &listSerialPorts();
    // Puts the core's operations back in place.
    static void resetSerialOperations();
};

} // namespace forms
