// Signing in with secrets the vault keeps: once a key or password is written, the app holds only
// references to it, and the core signs in with what they stand for (run.runCommand against a
// throw-away sshd on loopback). A reference the core does not know fails the opening clearly.

#include "RealVaultWorld.h"

#include "core_api/modules/Run.h"
#include "core_api/modules/Terminal.h"
#include "data/vault/Identity.h"
#include "tests/support/sshd/TestSshd.h"

#include <QObject>

namespace real_vault_test {

using namespace vault;

namespace {

struct RunResult {
    std::string output;
    std::optional<uint32_t> exitCode;
    std::string failure; // RunEventFailed or the stream's error
};

// Runs one command through the core as the app does, answering the server-key question.
RunResult runOn(const qv::test::TestSshd &sshd, const std::string &user, wire::SshAuth auth)
{
    wire::RunOptions options;
    options.hop.address = sshd.address();
    options.hop.port = sshd.port();
    options.hop.username = user;
    options.hop.auths.push_back(std::move(auth));
    options.command = "echo signed-in";
    options.timeout = 20;
    static uint64_t nextRun = 7700;
    auto stream = core::run::runCommand(++nextRun, options);
    QObject context;
    RunResult result;
    bool done = false;
    stream.listen(
        &context,
        [&](const wire::RunEvent &event) {
            if (auto *o = std::get_if<wire::RunEventOutput>(&event))
                result.output.append(o->data.begin(), o->data.end());
            else if (auto *f = std::get_if<wire::RunEventFinished>(&event)) result.exitCode = f->exitCode;
            else if (auto *e = std::get_if<wire::RunEventFailed>(&event)) result.failure = e->error;
            else if (auto *q = std::get_if<wire::RunEventHostKeyRequest>(&event))
                core::terminal::answerHostKey(q->requestId, true);
        },
        [&](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                result.failure = e.what();
            }
            done = true;
        },
        [&] { done = true; });
    EXPECT_TRUE(testing_support::spinUntil([&] { return done; }, 30000)) << "the run did not end";
    return result;
}

} // namespace

TEST_F(RealVault, StoredKeyAndPasswordSignInThroughTheirReferences)
{
    qv::test::TestSshd sshd;
    sshd.start();
    auto model = open();
    auto key = std::make_shared<SshKey>();
    key->label = QStringLiteral("sshd key");
    key->privateKey = QString::fromStdString(sshd.userPrivateKey());
    model->data.keys.push_back(key);
    auto login = std::make_shared<Identity>();
    login->label = QStringLiteral("sshd login");
    login->username = QString::fromStdString(sshd.userName());
    login->password = QStringLiteral("not-a-real-password");
    login->isVisible = true;
    model->data.identities.push_back(login);
    ASSERT_TRUE(write(model->data));
    ASSERT_TRUE(SecretRefs::isSecretRef(key->privateKey)) << "the written key is held as a reference";

    const RunResult byKey = runOn(sshd, sshd.userName(), wire::SshAuthKey{key->privateKey.toStdString(), std::nullopt});
    EXPECT_EQ(byKey.failure, "");
    EXPECT_EQ(byKey.output, "signed-in\n");
    EXPECT_EQ(byKey.exitCode, std::optional<uint32_t>(0));

    const std::string lost = "a secret this needs is no longer available (the vault may be locked)";
    const RunResult bogus = runOn(sshd, sshd.userName(),
                                  wire::SshAuthKey{"\x01qvsec:e:no-such-entity:private_key", std::nullopt});
    EXPECT_NE(bogus.failure.find(lost), std::string::npos) << bogus.failure;
    EXPECT_EQ(bogus.output, "");
    EXPECT_EQ(sshd.log().find("no-such-entity"), std::string::npos) << "the reference never reached the server";

    if (!sshd.passwordUser()) GTEST_SKIP() << sshd.passwordSkipReason();
    login->username = QString::fromStdString(sshd.passwordUser()->name);
    login->password = QString::fromStdString(sshd.passwordUser()->password);
    ASSERT_TRUE(write(model->data));
    ASSERT_TRUE(SecretRefs::isSecretRef(login->password)) << "the written password is held as a reference";
    const RunResult byPassword = runOn(sshd, sshd.passwordUser()->name,
                                       wire::SshAuthPassword{login->password->toStdString()});
    EXPECT_EQ(byPassword.failure, "");
    EXPECT_EQ(byPassword.output, "signed-in\n");
}

} // namespace real_vault_test
