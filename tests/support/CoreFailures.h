#pragma once

// What the bridge hands the app for an error reply's text, for test doubles that stand in for
// the core: a core::Refusal when the text carries one, else the core's plain message.

#include "core_api/CoreErrors.h"
#include "core_api/Refusal.h"

#include <string>
#include <utility>

namespace testing_support {

inline core::Failure replyFailure(const std::string &text)
{
    return core::Failure{QString::fromStdString(text), core::Refusal::fromReply(text)};
}

[[noreturn]] inline void throwReply(const std::string &text)
{
    if (auto refusal = core::Refusal::fromReply(text)) throw std::move(*refusal);
    throw core::CoreMessage(text);
}

} // namespace testing_support
