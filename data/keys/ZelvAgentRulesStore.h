#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace keys {

// Where the SSH agent choices are read from: the core library keeps the file and tells whether
// another program changed it (status "tampered").
class ZelvAgentRulesStore {
public:
    virtual ~ZelvAgentRulesStore() = default;
    // The saved JSON text, if any, and the core's status.
    virtual QCoro::Task<std::pair<std::optional<QString>, QString>> load(QString path);
};

} // namespace keys
