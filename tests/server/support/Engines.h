#pragma once

#include "support/TestPostgres.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace qvsync::test {

enum class Engine { Sqlite, Postgres };

inline std::string engineName(const ::testing::TestParamInfo<Engine> &info)
{
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

// A store of the engine under test: a file in a folder of its own, or a fresh database in the
// program's PostgreSQL cluster.
struct TestStore {
    Engine engine = Engine::Sqlite;
    std::string folder;
    std::string sqlitePath;
    std::string conninfo;
    // The server's key file: beside the SQLite file, as the server's default puts it, or in the
    // folder of a PostgreSQL store's own.
    std::string keysPath;

    // False (with the reason) when PostgreSQL is not available.
    bool make(Engine e, std::string &whyNot)
    {
        engine = e;
        char templ[] = "/tmp/qv-sync-XXXXXX";
        folder = mkdtemp(templ);
        if (e == Engine::Postgres) {
            auto *pg = TestPostgres::instance();
            if (!pg) {
                if (TestPostgres::failedToStart())
                    throw std::runtime_error("the test PostgreSQL cluster did not start");
                whyNot = TestPostgres::missingReason();
                return false;
            }
            conninfo = pg->newDatabase();
            keysPath = folder + "/server.keys";
            return true;
        }
        sqlitePath = folder + "/sync.db";
        keysPath = sqlitePath + ".keys";
        return true;
    }
    ~TestStore()
    {
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

} // namespace qvsync::test
