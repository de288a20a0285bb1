#pragma once

#include "tests/e2e/DeviceProcess.h"

#include "server/store/Database.h"
#include "support/Engines.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qv::e2e {

// quorvane-sync on loopback in test mode over `store` (SQLite or PostgreSQL), with `extra`
// arguments after the usual ones.
std::unique_ptr<qvsync::test::ServerProcess>
startSyncServer(const qvsync::test::TestStore &store, const std::vector<std::string> &extra = {}, int threads = 4);

// The server's database, opened directly as a thief with a copy of it would.
std::unique_ptr<qvsync::store::Database> openStore(const qvsync::test::TestStore &store);

// Every value of every table, as text, one a line.
std::string storedText(qvsync::store::Database &db, qvsync::test::Engine engine);

// The names of the store's tables.
std::vector<std::string> storeTables(qvsync::store::Database &db, qvsync::test::Engine engine);

// Device processes against one server, on each engine: the server started, the test's folder
// made, and both gone after the test.
class DeviceWorld : public ::testing::TestWithParam<qvsync::test::Engine> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Arguments the scenario's server is started with besides the usual ones.
    virtual std::vector<std::string> serverArguments() const { return {}; }

    // A new device; `port` is a relay's instead of the server's when given.
    DeviceProcess &startDevice(const std::string &name, int port = 0);

    std::unique_ptr<qvsync::store::Database> database() const { return openStore(_store); }
    std::string everything() const { return storedText(*database(), GetParam()); }

    // The six-digit code of the last mail to `to`; empty when none came.
    std::string mailedCode(const std::string &to) const;

    // An account made from the device's vault with a code from the server's outbox.
    void registerAccount(DeviceProcess &device, const std::string &email, const std::string &password);
    // A new vault on the device and an account made from it: the device's answer to making the
    // vault (its Secret Key and recovery code).
    nlohmann::json makeAccount(DeviceProcess &device, const std::string &email, const std::string &password);

    qvsync::test::TestStore _store;
    std::unique_ptr<qvsync::test::ServerProcess> server;
    std::filesystem::path root;
    std::vector<std::unique_ptr<DeviceProcess>> devices;
};

} // namespace qv::e2e
