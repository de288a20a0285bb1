#include "server/service/Clock.h"

#include <chrono>

namespace qvsync {

int64_t Clock::systemNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t Clock::nowMs(store::Database &db) const
{
    const int64_t now = systemNowMs();
    if (!_testMode) return now;
    const auto row = db.one("SELECT value FROM server_meta WHERE name = 'test_clock_offset_ms'");
    return row ? now + std::stoll(row->text(0)) : now;
}

void Clock::setOffset(store::Database &db, int64_t offsetMs) const
{
    db.execute("INSERT INTO server_meta (name, value) VALUES ('test_clock_offset_ms', $1) "
               "ON CONFLICT (name) DO UPDATE SET value = excluded.value",
               {std::to_string(offsetMs)});
}

} // namespace qvsync
