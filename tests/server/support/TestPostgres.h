#pragma once

#include <memory>
#include <string>

namespace qvsync::test {

// A throw-away PostgreSQL cluster on a loopback port, made with initdb and pg_ctl from
// Debian's postgresql package, started once for the whole test program and removed after it.
// Each test takes a fresh database of its own.
class TestPostgres {
public:
    // The one cluster of this program, started on first use; null when the PostgreSQL programs
    // are not installed (`missingReason` says why) or the cluster did not start.
    static TestPostgres *instance();
    static std::string missingReason();
    // True when the programs are there but the cluster did not start: a failure, not a skip.
    static bool failedToStart();
    static void shutdown();

    ~TestPostgres();
    // A new empty database; its libpq connection string.
    std::string newDatabase();
    int port() const { return _port; }

private:
    TestPostgres() = default;
    bool start();

    std::string _bin;
    std::string _dir;
    int _port = 0;
    int _databases = 0;
    bool _running = false;
};

} // namespace qvsync::test
