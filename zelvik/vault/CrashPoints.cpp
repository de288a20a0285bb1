#include "zelvik/vault/CrashPoints.h"

#include <atomic>

namespace zelvik::vault {

namespace {

std::atomic<CrashPoints::Hook> g_hook{nullptr};

} // namespace

void CrashPoints::setHook(Hook hook) { g_hook.store(hook); }

void CrashPoints::reach(std::string_view point)
{
    if (const Hook hook = g_hook.load()) hook(point);
}

} // namespace zelvik::vault
