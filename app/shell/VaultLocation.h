#pragma once

#include "data/enrolment/DeviceTraces.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace shell {

// Where this device's vault lives, for the whole run of the process.
struct VaultLocation {
    // "<application support>/vault.db".
    QString databasePath;
    // The local key reference of the system keyring (the core's vault.keychainLocalKeyRef).
    std::function<QCoro::Task<std::vector<uint8_t>>()> localKeyRef;
    // The traces of the vault's use beside it and in the app's temporary folder.
    enrolment::DeviceTraces traces;

    // Something is at the vault's name, as the core sees it: a link there (which it refuses to
    // follow, naming it) counts, so that the app never offers to make a vault over it.
    bool exists() const;
    // The application-support folder (made owner-only when missing) and the vault in it.
    // Throws when there is no such folder or it cannot be made.
    static VaultLocation system();
    // A location in `folder`, with the core's local key reference.
    static VaultLocation in(const QString &folder);
};

} // namespace shell
