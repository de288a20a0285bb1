#pragma once

#include "server/store/Database.h"

namespace qvsync {

// The server's time in milliseconds since the Unix epoch. In test mode a test may move it
// (kept in the store, so that every server process on it agrees).
class Clock {
public:
    explicit Clock(bool testMode) : _testMode(testMode) { }
    int64_t nowMs(store::Database &db) const;
    // The time without a test's offset: what nowMs answers outside test mode, without the store.
    static int64_t systemNowMs();
    void setOffset(store::Database &db, int64_t offsetMs) const;

private:
    bool _testMode;
};

} // namespace qvsync
