#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvik {

// The core's own failure reports: while the app has given a folder, every panic reply (a handler
// that threw, an operation that cannot fail failing) leaves one small JSON file there for the
// app's crash reports to collect at its next start. Bounded, so a panic in a loop cannot fill the
// disk; a report that cannot be written is dropped without a word.
class PanicReports final {
public:
    static constexpr int kMaxFiles = 20;

    static void setFolder(std::optional<std::string> folder);
    static void setVersion(std::string version);
    // `place` says where, `message` what; the version is the one the app last told.
    static void record(std::string_view place, std::string_view message);
};

} // namespace zelvik
