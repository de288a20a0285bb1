#include "app/sessions/LockClosers.h"

#include "app/sessions/SessionTabs.h"
#include "app/sessions/VaultPart.h"

#include <algorithm>

namespace app {

LockClosers &LockClosers::of(SessionTabs &tabs)
{
    return vaultPart<LockClosers>(tabs.lifetime(), [] { return new LockClosers; });
}

int LockClosers::add(std::function<void()> closer)
{
    const int id = _next++;
    _closers.emplace_back(id, std::move(closer));
    return id;
}

void LockClosers::remove(int id)
{
    std::erase_if(_closers, [id](const auto &entry) { return entry.first == id; });
}

void LockClosers::closeAll()
{
    const auto copy = _closers;
    for (const auto &[id, closer] : copy)
        if (closer) closer();
}

} // namespace app
