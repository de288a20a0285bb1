#pragma once

#include "server/store/Database.h"
#include "support/AccountClient.h"
#include "support/Engines.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qvsync::test {

// A server process on the store of the engine under test, started in test mode, and the store
// opened beside it as anyone who can read it would.
class ServerFixture : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        std::string whyNot;
        if (!_store.make(GetParam(), whyNot)) GTEST_SKIP() << "PostgreSQL cases skipped: " << whyNot;
        _server = startServer({"--test-mode"});
        ASSERT_NE(_server->port(), 0) << _server->banner();
    }

    // The request threads of each server the fixture starts.
    virtual int threads() const { return 2; }

    std::unique_ptr<ServerProcess> startServer(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--listen", "127.0.0.1:0", "--threads", std::to_string(threads())});
        std::map<std::string, std::string> env;
        if (GetParam() == Engine::Postgres) {
            env["QUORVANE_SYNC_POSTGRES"] = _store.conninfo;
            env["QUORVANE_SYNC_KEYS"] = _store.keysPath;
        } else {
            args.insert(args.end(), {"--data", _store.sqlitePath});
        }
        return std::make_unique<ServerProcess>(args, env);
    }

    // Two devices of one account, and the server process the second one talks to: on PostgreSQL a
    // second process on the same database, on SQLite this one.
    struct TwoDevices {
        std::string laptop, desktop, vault;
        std::unique_ptr<ServerProcess> other;
        const ServerProcess *second = nullptr;
    };
    void twoDevices(Client &client, const std::string &email, TwoDevices &out) const
    {
        out.laptop = client.signUp(email);
        const auto signedIn = client.signIn(email);
        ASSERT_EQ(signedIn.status, 200) << signedIn.body;
        out.desktop = signedIn.json()["session"]["token"];
        out.vault = signedIn.json()["vaults"][0]["id"];
        if (GetParam() == Engine::Postgres) {
            out.other = startServer({"--test-mode"});
            ASSERT_NE(out.other->port(), 0) << out.other->banner();
        }
        out.second = out.other ? out.other.get() : _server.get();
    }

    std::unique_ptr<store::Database> open() const
    {
        return GetParam() == Engine::Postgres ? store::openPostgres(_store.conninfo)
                                              : store::openSqlite(_store.sqlitePath);
    }

    int64_t count(const std::string &table) const { return open()->one("SELECT COUNT(*) FROM " + table)->integer(0); }

    // Every value of every table, as text.
    std::string everything() const
    {
        auto db = open();
        const auto tables = GetParam() == Engine::Postgres
            ? db->query("SELECT tablename FROM pg_tables WHERE schemaname = 'public'")
            : db->query("SELECT name FROM sqlite_master WHERE type = 'table'");
        std::string all;
        for (const auto &t : tables) {
            for (const auto &row : db->query("SELECT * FROM " + t.text(0))) {
                for (size_t i = 0; i < row.size(); ++i) all += row.optText(i).value_or("") + "\n";
            }
        }
        return all;
    }

    TestStore _store;
    std::unique_ptr<ServerProcess> _server;
};

} // namespace qvsync::test
