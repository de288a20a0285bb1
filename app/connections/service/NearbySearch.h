#pragma once

#include "app/connections/service/NearbyDevice.h"

#include <QObject>

#include <optional>
#include <vector>

namespace connections {

// The state both nearby screens show: a scan running, or the devices the last one found. A
// screen draws itself again on changed(); a scan that ended emits scanned() after that.
class NearbySearch final : public QObject {
    Q_OBJECT

public:
    explicit NearbySearch(Nearby::Scanner scanner, QObject *parent = nullptr);

    // None while a scan runs.
    const std::optional<std::vector<NearbyDevice>> &devices() const { return _devices; }
    bool scanning() const { return !_devices; }
    // Starts a scan; a scan still running is left to end unheard.
    void start();
    // Starts a scan unless one runs.
    void scanAgain();

Q_SIGNALS:
    void changed();
    void scanned();

private:
    QCoro::Task<void> run();

    Nearby::Scanner _scanner;
    std::optional<std::vector<NearbyDevice>> _devices;
    int _generation = 0;
};

} // namespace connections
