// An answer cache whose store keeps nothing: every run starts with no cached answers.
#pragma once

#include "assist/AskCache.h"

#include <memory>
#include <optional>
#include <string>

namespace testing_support {

inline std::shared_ptr<assist::AskCache> unstoredAskCache()
{
    assist::AskCacheStore s;
    s.open = [](QString) -> QCoro::Task<void> { co_return; };
    s.load = []() -> QCoro::Task<std::optional<std::string>> { co_return std::nullopt; };
    s.save = [](std::string) -> QCoro::Task<void> { co_return; };
    s.wipe = []() -> QCoro::Task<void> { co_return; };
    return std::make_shared<assist::AskCache>(s, QStringLiteral("/nowhere"));
}

} // namespace testing_support
