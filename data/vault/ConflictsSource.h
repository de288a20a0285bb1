#pragma once

#include "core_api/wire/records/ConflictsRecords.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <string>
#include <vector>

namespace vault {

// The conflict and duplicate operations the vault views call; each passes its arguments and
// result through and lets failures reach the caller. `current()` calls the loaded core; tests
// replace the fields.
struct ConflictsSource {
    std::function<QCoro::Task<std::vector<wire::ConflictPairItem>>()> pairs;
    std::function<QCoro::Task<void>(std::string conflictId, std::string choice)> resolve;
    std::function<QCoro::Task<std::vector<wire::DuplicateItem>>()> duplicates;
    std::function<QCoro::Task<void>(std::string firstId, std::string secondId)> merge;
    std::function<QCoro::Task<void>(std::string firstId, std::string secondId)> dismiss;

    static ConflictsSource &current();
};

} // namespace vault
