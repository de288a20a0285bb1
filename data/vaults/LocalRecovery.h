#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace vaults {

// What the core reports of a repair of this device's vault from a recent copy.
struct RecoveryReport {
    bool nothingLost = false;
};

// Takes the core's report of a repair, once: the core forgets it when it hands it over. A
// failure is none (the notice is only a report). Tests replace the source.
struct LocalRecoverySource {
    std::function<QCoro::Task<std::optional<RecoveryReport>>()> take;
    static LocalRecoverySource &current();
};
QCoro::Task<std::optional<RecoveryReport>> takeLocalRecovery();

} // namespace vaults
