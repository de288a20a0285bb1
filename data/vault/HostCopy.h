#pragma once

#include "data/vault/AppData.h"

#include <QString>
#include <functional>

namespace vault {

// Duplicating a host, with a copy of its own login.
class HostCopy final {
public:
    using Naming = std::function<QString(const QString &label)>;
    // The copy is not added to the model; the caller adds it and calls changed(). A private
    // login of the source is copied and added to the identities.
    static std::shared_ptr<Host> duplicateHost(AppData &data, const Host &host, const Naming &name);
};

} // namespace vault
