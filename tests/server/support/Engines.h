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

    // False (with the reason) when PostgreSQL is not available.
    bool make(Engine e, std::string &whyNot)
    {
        engine = e;
        if (e == Engine::Postgres) {
            auto *pg = TestPostgres::instance();
            if (!pg) {
                if (TestPostgres::failedToStart())
                    throw std::runtime_error("the test PostgreSQL cluster did not start");
                whyNot = TestPostgres::missingReason();
                return false;
            }
            conninfo = pg->newDatabase();
            return true;
        }
        char templ[] = "/tmp/qv-sync-XXXXXX";
        folder = mkdtemp(templ);
        sqlitePath = folder + "/sync.db";
        return true;
    }
    ~TestStore()
    {
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

} // namespace qvsync::test
