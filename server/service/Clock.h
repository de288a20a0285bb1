#pragma once

#include "server/store/Database.h"

namespace qvsync {

// The server's time in milliseconds since the Unix epoch. In test mode a test may move it, and
// hold it still (kept in the store, so that every server process on it agrees).
class Clock {
public:
    explicit Clock(bool testMode) : _testMode(testMode) { }
    int64_t nowMs(store::Database &db) const;
    // The time without a test's offset: what nowMs answers outside test mode, without the store.
    static int64_t systemNowMs();
    // Held, the time stands at the system's time plus the offset as it is set, until set again:
    // what a test derives from that time (a one-time code) does not expire while it runs.
    void setOffset(store::Database &db, int64_t offsetMs, bool held = false) const;

private:
    bool _testMode;
};

} // namespace qvsync
