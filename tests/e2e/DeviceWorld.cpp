#include "tests/e2e/DeviceWorld.h"

#include <sodium.h>

#include <regex>
#include <stdlib.h>

namespace qv::e2e {

using qvsync::test::Engine;

std::unique_ptr<qvsync::test::ServerProcess> startSyncServer(const qvsync::test::TestStore &store,
                                                             const std::vector<std::string> &extra, int threads)
{
    std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--threads", std::to_string(threads), "--test-mode"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::map<std::string, std::string> env;
    if (store.engine == Engine::Postgres) {
        env["QUORVANE_SYNC_POSTGRES"] = store.conninfo;
        env["QUORVANE_SYNC_KEYS"] = store.keysPath;
    } else args.insert(args.end(), {"--data", store.sqlitePath});
    return std::make_unique<qvsync::test::ServerProcess>(args, env);
}

std::unique_ptr<qvsync::store::Database> openStore(const qvsync::test::TestStore &store)
{
    return store.engine == Engine::Postgres ? qvsync::store::openPostgres(store.conninfo)
                                            : qvsync::store::openSqlite(store.sqlitePath);
}

std::vector<std::string> storeTables(qvsync::store::Database &db, Engine engine)
{
    const auto rows = engine == Engine::Postgres
        ? db.query("SELECT tablename FROM pg_tables WHERE schemaname = 'public'")
        : db.query("SELECT name FROM sqlite_master WHERE type = 'table'");
    std::vector<std::string> names;
    for (const auto &row : rows) names.push_back(row.text(0));
    return names;
}

std::string storedText(qvsync::store::Database &db, Engine engine)
{
    std::string all;
    for (const auto &table : storeTables(db, engine))
        for (const auto &row : db.query("SELECT * FROM " + table))
            for (size_t i = 0; i < row.size(); ++i) all += row.optText(i).value_or("") + "\n";
    return all;
}

void DeviceWorld::SetUp()
{
    ASSERT_GE(sodium_init(), 0);
    std::string whyNot;
    if (!_store.make(GetParam(), whyNot)) GTEST_SKIP() << "PostgreSQL cases skipped: " << whyNot;
    server = startSyncServer(_store, serverArguments());
    ASSERT_NE(server->port(), 0) << server->banner();
    char pattern[] = "/tmp/qv-e2e.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
}

void DeviceWorld::TearDown()
{
    devices.clear();
    server.reset();
    std::error_code ec;
    if (!root.empty()) std::filesystem::remove_all(root, ec);
}

DeviceProcess &DeviceWorld::startDevice(const std::string &name, int port)
{
    devices.push_back(std::make_unique<DeviceProcess>(root, name, port ? port : server->port()));
    return *devices.back();
}

std::string DeviceWorld::mailedCode(const std::string &to) const
{
    const auto mails = server->get("/test/v1/outbox?to=" + to).json()["mails"];
    if (mails.empty()) return {};
    std::smatch m;
    const std::string body = mails.back()["body"];
    return std::regex_search(body, m, std::regex(R"(\b(\d{6})\b)")) ? m[1].str() : std::string();
}

void DeviceWorld::registerAccount(DeviceProcess &device, const std::string &email, const std::string &password)
{
    device.ok({{"cmd", "sendCode"}, {"email", email}});
    const std::string code = mailedCode(email);
    EXPECT_EQ(code.size(), 6u) << "no code was mailed to " << email;
    device.ok({{"cmd", "register"}, {"email", email}, {"code", code}, {"password", password}, {"name", device.name()}});
}

nlohmann::json DeviceWorld::makeAccount(DeviceProcess &device, const std::string &email, const std::string &password)
{
    const nlohmann::json made = device.ok({{"cmd", "create"}, {"password", password}});
    registerAccount(device, email, password);
    return made;
}

} // namespace qv::e2e
