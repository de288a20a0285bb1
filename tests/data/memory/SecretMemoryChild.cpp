// The child of the secret-memory test: it does what leaves secrets in an app's memory, through the
// app's vault model, its bindings and the real libzelvik.so, then waits to be scanned. It creates a
// vault, keeps a login with a password and a key with a passphrase in it through the model, signs
// in to the test's sshd with each by the references the model then holds, and locks the vault as
// the app does.
//
// Arguments: the vault file, sshd's port, the password account, the key account, the key file.
// The three secrets arrive on standard input, one a line (login password, passphrase, vault
// password), never in the arguments or the environment, which stay in memory for good. The
// program wipes its own copies of them, prints "ready" and waits for its input to end.

#include "core_api/Zelvik.h"
#include "core_api/modules/Secrets.h"
#include "core_api/modules/Terminal.h"
#include "core_api/modules/Vault.h"
#include "core_api/wire/Wipe.h"
#include "data/vault/AppData.h"
#include "data/vault/SecretRefs.h"
#include "data/vault/VaultStore.h"
#include "data/vault/ZelvikVaultCore.h"
#include "tests/support/AwaitTask.h"

#include <QCoreApplication>
#include <QObject>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using testing_support::awaitTask;
using testing_support::spinUntil;

void wipe(std::string &text)
{
    if (text.capacity()) explicit_bzero(text.data(), text.capacity());
    text.clear();
}

[[noreturn]] void fail(const std::string &why)
{
    std::fprintf(stdout, "failed: %s\n", why.c_str());
    std::fflush(stdout);
    std::_Exit(2);
}

// Reads one line of standard input without stdio's buffer, which would keep a copy.
std::string readLine()
{
    std::string line;
    line.reserve(256); // grown, the text would leave its first part behind
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') line.push_back(c);
    c = 0;
    return line;
}

// Opens an SSH terminal as the app does, waits until it is signed in, and closes it.
void signIn(uint16_t port, const std::string &user, wire::SshAuth auth)
{
    wire::SshOpenOptions options;
    options.hop.address = "127.0.0.1";
    options.hop.port = port;
    options.hop.username = user;
    options.hop.auths.push_back(std::move(auth));
    options.cols = 80;
    options.rows = 24;
    const uint64_t id = core::terminal::newSessionId();
    auto stream = core::terminal::openSsh(id, options);
    wire::wipe(options);
    QObject context;
    bool connected = false, closed = false;
    std::string error;
    stream.listen(
        &context,
        [&](const wire::TerminalEvent &event) {
            if (std::holds_alternative<wire::TerminalEventConnected>(event)) connected = true;
            else if (auto *k = std::get_if<wire::TerminalEventHostKeyRequest>(&event))
                core::terminal::answerHostKey(k->requestId, true);
            else if (auto *c = std::get_if<wire::TerminalEventClosed>(&event)) {
                closed = true;
                error = c->error.value_or("");
            }
        },
        [&](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception &ex) {
                error = ex.what();
            }
            closed = true;
        });
    if (!spinUntil([&] { return connected || closed; }, 30000) || !connected)
        fail("no sign-in as " + user + ": " + error);
    awaitTask(core::terminal::terminalClose(id));
    if (!spinUntil([&] { return closed; }, 15000)) fail("the session as " + user + " did not close");
}

// Keeps the login and the key through the app's vault model, as the host and key forms do: the
// typed texts go into the model's records as QStrings and are written through the vault store,
// which puts the core's references in their place; gives the references of the password, the
// private key and the passphrase.
std::array<std::string, 3> keepThroughModel(vault::AppData &data, const std::string &user, std::string &password,
                                            const std::string &pem, std::string &passphrase)
{
    auto login = std::make_shared<vault::Identity>();
    login->label = QStringLiteral("password login");
    login->username = QString::fromStdString(user);
    login->password = QString::fromStdString(password);
    login->isVisible = true;
    auto key = std::make_shared<vault::SshKey>();
    key->label = QStringLiteral("protected key");
    key->privateKey = QString::fromStdString(pem);
    key->passphrase = QString::fromStdString(passphrase);
    wipe(password);
    wipe(passphrase);
    data.identities.push_back(login);
    data.keys.push_back(key);
    if (!awaitTask(data.flushQuietly(), 30000)) fail("the vault did not take the login and the key");
    if (!vault::SecretRefs::isSecretRef(login->password) || !vault::SecretRefs::isSecretRef(key->privateKey) ||
        !vault::SecretRefs::isSecretRef(key->passphrase))
        fail("the model kept a secret in place of its reference");
    return {login->password->toStdString(), key->privateKey.toStdString(), key->passphrase->toStdString()};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 6) fail("arguments: vault-file port password-user key-user key-file");
    QCoreApplication app(argc, argv);
    const std::string vaultFile = argv[1];
    const auto port = uint16_t(std::stoi(argv[2]));
    const std::string passwordUser = argv[3], keyUser = argv[4];
    std::ifstream keyIn(argv[5], std::ios::binary);
    std::string pem((std::istreambuf_iterator<char>(keyIn)), std::istreambuf_iterator<char>());

    std::string loginPassword = readLine(), passphrase = readLine(), vaultPassword = readLine();
    if (loginPassword.empty() || passphrase.empty() || vaultPassword.empty()) fail("three secrets expected");

    awaitTask(core::Zelvik::instance().init());
    const std::vector<uint8_t> localKey = awaitTask(core::vault::keychainLocalKeyRef());
    awaitTask(core::vault::vaultCreate(vaultFile, localKey, "local@vault.invalid", vaultPassword), 30000);
    wipe(vaultPassword);

    auto store = std::make_unique<vault::VaultStore>(std::make_shared<vault::ZelvikVaultCore>());
    auto data = std::make_unique<vault::AppData>(store.get());
    awaitTask(data->load(), 30000);
    {
        const auto refs = keepThroughModel(*data, passwordUser, loginPassword, pem, passphrase);
        signIn(port, passwordUser, wire::SshAuthPassword{refs[0]});
        signIn(port, keyUser, wire::SshAuthKey{refs[1], refs[2]});
    }
    // Locked as the app's lock does: writes paused, the model's secrets set aside, then the core.
    awaitTask(data->pauseWrites(), 30000);
    awaitTask(data->forgetSecrets(), 30000);
    awaitTask(core::vault::vaultLock(), 30000);
    // Whatever was posted to the event loop meanwhile is handled, as in a running app.
    QCoreApplication::processEvents();

    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    while (!readLine().empty()) { }
    return 0;
}
