#pragma once

// The app's vault store over the real libzelvik.so: a personal vault in a throw-away
// application-support folder on a private keyring (the test runs under
// tests/support/keyring/with-keyring.sh). Every Qt message and everything the process writes to
// standard error while a test runs is kept, so that tests can search them for secrets.

#include "core_api/Zelvik.h"
#include "core_api/modules/Secrets.h"
#include "core_api/modules/Vault.h"
#include "data/vault/AppData.h"
#include "data/vault/SecretRefs.h"
#include "data/vault/VaultStore.h"
#include "data/vault/ZelvikVaultCore.h"
#include "tests/support/AwaitTask.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace real_vault_test {

using testing_support::awaitTask;

// The real core, counting the calls that change what is stored, so that a test can tell that a
// write had nothing to do. `beforeListing` runs as a load asks for each record type's entities,
// for a test to act while a load is under way.
class CountingCore final : public vault::VaultCore {
public:
    int writes = 0;
    std::function<void(const std::string &recordType)> beforeListing;

    QCoro::Task<uint32_t> fillPublicKeys() override
    {
        auto task = _real.fillPublicKeys();
        const uint32_t filled = co_await task;
        co_return filled;
    }
    QCoro::Task<std::vector<wire::VaultItem>> vaultList() override
    {
        auto task = _real.vaultList();
        auto result = co_await task;
        co_return result;
    }
    QCoro::Task<std::vector<wire::StoredEntity>> entityList(std::string recordType) override
    {
        if (beforeListing) beforeListing(recordType);
        auto task = _real.entityList(std::move(recordType));
        auto result = co_await task;
        co_return result;
    }
    QCoro::Task<std::vector<wire::CreatedEntity>> entityCreateMany(std::optional<std::string> vaultId,
                                                                   std::vector<wire::NewEntity> entities) override
    {
        ++writes;
        auto task = _real.entityCreateMany(std::move(vaultId), std::move(entities));
        auto result = co_await task;
        co_return result;
    }
    QCoro::Task<std::vector<std::optional<std::string>>>
    entityUpdateMany(std::vector<wire::EntityChange> changes) override
    {
        ++writes;
        auto task = _real.entityUpdateMany(std::move(changes));
        auto result = co_await task;
        co_return result;
    }
    QCoro::Task<void> entityDelete(std::string entityId) override
    {
        ++writes;
        auto task = _real.entityDelete(std::move(entityId));
        co_await task;
    }
    QCoro::Task<std::vector<uint8_t>> entitiesTaken(std::vector<std::string> ids) override
    {
        auto task = _real.entitiesTaken(std::move(ids));
        auto result = co_await task;
        co_return result;
    }
    QCoro::Task<std::optional<std::string>> deviceOnlyGet(std::string entityId) override
    {
        auto task = _real.deviceOnlyGet(std::move(entityId));
        auto result = co_await task;
        co_return result;
    }
    QCoro::Task<void> deviceOnlySet(std::string entityId, std::optional<std::string> value) override
    {
        ++writes;
        auto task = _real.deviceOnlySet(std::move(entityId), std::move(value));
        co_await task;
    }
    std::optional<std::string> secretReference(const std::string &entityId, const std::string &field) override
    {
        return _real.secretReference(entityId, field);
    }
    std::optional<std::string> publicFromPrivate(const std::string &privateKey,
                                                 const std::optional<std::string> &passphrase) override
    {
        return _real.publicFromPrivate(privateKey, passphrase);
    }

private:
    vault::ZelvikVaultCore _real;
};

// The secret a model value stands for: references are revealed by the core.
inline std::optional<std::string> reveal(const std::optional<QString> &value)
{
    if (!value) return std::nullopt;
    if (!vault::SecretRefs::isSecretRef(value)) return value->toStdString();
    return core::secrets::secretReveal(value->toStdString());
}

// One opened vault set as the root of the app holds it: a store and its model.
struct Model {
    Model() : core(std::make_shared<CountingCore>()), store(core), data(&store) { }
    // A write in flight resumes in the store when the core answers, so the store outlives it, as
    // the app's retiring of an opened vault does.
    ~Model()
    {
        if (store.busy() && !testing_support::spinUntil([this] { return !store.busy(); }, 30000))
            ADD_FAILURE() << "a vault write was still in flight when the test let its model go";
    }
    std::shared_ptr<CountingCore> core;
    vault::VaultStore store;
    vault::AppData data;

    // The uuid of the entity an item (or entity key) is stored as; loaded items carry it as id.
    QString uuidOf(const QString &key) const
    {
        const auto *stored = store.stored(key);
        return stored ? stored->uuid : key;
    }
};

class RealVault : public ::testing::Test {
protected:
    static constexpr const char *kVaultPassword = "correct horse battery staple";

    void SetUp() override
    {
        ASSERT_NE(std::getenv("QV_TEST_KEYRING"), nullptr)
            << "run this test through tests/support/keyring/with-keyring.sh";
        char pattern[] = "/tmp/qv-realvault.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        support = root / "support";
        std::filesystem::create_directories(support);
        qputenv("QUORVANE_APP_SUPPORT", QByteArray::fromStdString(support.string()));
        captureLogs();
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        localKey = awaitTask(core::vault::keychainLocalKeyRef());
        awaitTask(
            core::vault::vaultCreate((support / "vault.db").string(), localKey, "local@vault.invalid", kVaultPassword),
            30000);
    }

    void TearDown() override
    {
        awaitTask(core::vault::vaultLock());
        releaseLogs();
    }

    // Removed once the test's own members are gone too: widgets save the device's choices into
    // the support folder as they close, which would make it again after TearDown.
    ~RealVault() override
    {
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }

    // A fresh model loaded from what the core holds, as the root opens a vault.
    static std::unique_ptr<Model> open()
    {
        auto model = std::make_unique<Model>();
        awaitTask(model->data.load(), 30000);
        return model;
    }

    static bool write(vault::AppData &data) { return awaitTask(data.flushQuietly(), 30000); }

    static std::vector<wire::StoredEntity> entities(const std::string &type)
    {
        return awaitTask(core::vault::entityList(type));
    }

    // Every Qt message and all standard error output since the test began.
    std::string logs() const
    {
        std::fflush(stderr);
        std::ifstream in(root / "stderr.log", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return messages().join(QLatin1Char('\n')).toStdString() + "\n" + text;
    }

    // Every file under the application-support folder, vault.db and its journal included.
    std::vector<std::filesystem::path> supportFiles() const
    {
        std::vector<std::filesystem::path> files;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(support))
            if (entry.is_regular_file()) files.push_back(entry.path());
        return files;
    }

    static bool fileHolds(const std::filesystem::path &file, const std::string &needle)
    {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return bytes.find(needle) != std::string::npos;
    }

    static QStringList &messages()
    {
        static QStringList list;
        return list;
    }

    std::filesystem::path root;
    std::filesystem::path support;
    std::vector<uint8_t> localKey;

private:
    static void keepMessage(QtMsgType, const QMessageLogContext &, const QString &text) { messages() << text; }

    void captureLogs()
    {
        messages().clear();
        _previousHandler = qInstallMessageHandler(&RealVault::keepMessage);
        std::fflush(stderr);
        _savedStderr = dup(STDERR_FILENO);
        const int file = ::open((root / "stderr.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(file, 0);
        dup2(file, STDERR_FILENO);
        ::close(file);
    }

    void releaseLogs()
    {
        std::fflush(stderr);
        if (_savedStderr >= 0) {
            dup2(_savedStderr, STDERR_FILENO);
            ::close(_savedStderr);
            _savedStderr = -1;
        }
        qInstallMessageHandler(_previousHandler);
    }

    QtMessageHandler _previousHandler = nullptr;
    int _savedStderr = -1;
};

} // namespace real_vault_test
