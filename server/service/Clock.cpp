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
    const auto row = db.one("SELECT (SELECT value FROM server_meta WHERE name = 'test_clock_offset_ms'), "
                            "(SELECT value FROM server_meta WHERE name = 'test_clock_held_ms')");
    if (!row) return now;
    if (!row->isNull(1)) return std::stoll(row->text(1));
    return row->isNull(0) ? now : now + std::stoll(row->text(0));
}

void Clock::setOffset(store::Database &db, int64_t offsetMs, bool held) const
{
    db.execute("INSERT INTO server_meta (name, value) VALUES ('test_clock_offset_ms', $1) "
               "ON CONFLICT (name) DO UPDATE SET value = excluded.value",
               {std::to_string(offsetMs)});
    if (held)
        db.execute("INSERT INTO server_meta (name, value) VALUES ('test_clock_held_ms', $1) "
                   "ON CONFLICT (name) DO UPDATE SET value = excluded.value",
                   {std::to_string(systemNowMs() + offsetMs)});
    else db.execute("DELETE FROM server_meta WHERE name = 'test_clock_held_ms'");
}

} // namespace qvsync
