#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace workspace {

// The core's search of a session's screen and scroll-back; tests may put others in place.
struct SearchCore {
    std::function<bool(uint64_t session, const QString &query, bool forward)> search;
    std::function<void(uint64_t session)> clear;
    static SearchCore &current();
};

} // namespace workspace
