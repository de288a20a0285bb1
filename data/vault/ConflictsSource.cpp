#include "data/vault/ConflictsSource.h"

#include "core_api/modules/Conflicts.h"

namespace vault {

ConflictsSource &ConflictsSource::current()
{
    static ConflictsSource source{
        []() -> QCoro::Task<std::vector<wire::ConflictPairItem>> {
            co_return co_await core::conflicts::conflictPairs();
        },
        [](std::string id, std::string choice) -> QCoro::Task<void> {
            co_await core::conflicts::conflictResolve(id, choice);
        },
        []() -> QCoro::Task<std::vector<wire::DuplicateItem>> { co_return co_await core::conflicts::duplicatesList(); },
        [](std::string a, std::string b) -> QCoro::Task<void> { co_await core::conflicts::duplicatesMerge(a, b); },
        [](std::string a, std::string b) -> QCoro::Task<void> { co_await core::conflicts::duplicatesDismiss(a, b); },
    };
    return source;
}

} // namespace vault
