// What a read of the server's database is worth, on SQLite and on PostgreSQL: after each flow every
// table is read, as a local user who can read the file or anyone with a copy of it would, and what
// it holds is used to finish a sign-in, to find a mailed code and to open the two-factor secret.
// None of it works: the keys that would make it work are in the operator's key file.
#include "core_api/accountcrypto/Srp.h"
#include "core_api/accountcrypto/Totp.h"
#include "support/AccountClient.h"
#include "support/Authenticator.h"
#include "support/ServerFixture.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace qvsync;
using namespace qvsync::test;
using nlohmann::json;

namespace {

std::optional<Bytes> fromHex(const std::string &text)
{
    if (text.size() % 2 || text.empty()) return std::nullopt;
    Bytes out;
    for (size_t i = 0; i < text.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            return std::nullopt;
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return out;
}

int modeOf(const std::string &path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

class DatabaseReadTest : public ServerFixture {
protected:
    // Every value of the database, one a line, and what in it could be a key or an ephemeral:
    // each value that is 32 bytes in base64 or hexadecimal.
    struct Read {
        std::string all;
        std::vector<Bytes> keys;
        std::vector<Bytes> sealed;
    };
    Read read() const
    {
        Read r{everything(), {}, {}};
        std::istringstream lines(r.all);
        for (std::string line; std::getline(lines, line);) {
            auto bytes = fromBase64(line);
            if (!bytes) bytes = fromHex(line);
            if (!bytes) continue;
            if (bytes->size() == 32) r.keys.push_back(*bytes);
            if (bytes->size() > crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) r.sealed.push_back(*bytes);
        }
        return r;
    }

    // Starts a sign-in of the account with an A of the attacker's own and looks in the database
    // for the b of its challenge; with it, the attacker's proof would be taken.
    void cannotSignIn(const std::string &email, const char *after) const
    {
        const srp::Ephemeral mine = srp::clientEphemeral();
        const auto started = _server->post("/api/v1/signin/start",
                                           {{"email", email}, {"a", toBase64(mine.publicValue)}});
        ASSERT_EQ(started.status, 200) << started.body;
        const Bytes serverB = *fromBase64(started.json()["b"].get<std::string>());
        const auto account = open()->one("SELECT auth_salt, auth_verifier FROM accounts WHERE email = $1", {email});
        ASSERT_TRUE(account);
        const Bytes salt = *fromBase64(account->text(0));
        const Bytes verifier = *fromBase64(account->text(1));
        for (const Bytes &b : read().keys) {
            if (srp::serverPublic(verifier, b) != serverB) continue;
            ADD_FAILURE() << "after " << after << ", the database holds the b of a sign-in challenge";
            const auto session = srp::serverSession(email, salt, verifier, mine.publicValue, {b, serverB});
            ASSERT_TRUE(session);
            const auto finished = _server->post("/api/v1/signin/finish",
                                                {{"challenge", started.json()["challenge"]},
                                                 {"m1", toBase64(session->clientProof)},
                                                 {"device", deviceJson("ab", "attacker")}});
            EXPECT_NE(finished.status, 200) << "signed in with the database alone: " << finished.body;
        }
    }

    // The mailed code (known to the test) is neither in the database in the clear nor found
    // again from its hash with anything the database holds.
    void cannotFindCode(const std::string &email, const std::string &purpose, const std::string &code,
                        const char *after) const
    {
        ASSERT_EQ(code.size(), 6u);
        const Read r = read();
        EXPECT_EQ(r.all.find(" is " + code), std::string::npos) << "after " << after << ", a mail holds the code";
        for (const Bytes &key : r.keys) {
            const std::string hash = toHex(hmacSha256(key, asBytes(purpose + "\n" + email + "\n" + code)));
            EXPECT_EQ(r.all.find(hash), std::string::npos)
                << "after " << after << ", the database holds the key of the codes' hashes";
        }
    }

    void cannotOpenSecret(const Bytes &secret, const char *after) const
    {
        const Read r = read();
        for (const std::string &spelled : {totp::toBase32(secret), toBase64(secret), toHex(secret)})
            EXPECT_EQ(r.all.find(spelled), std::string::npos) << "after " << after << ", the secret is in the clear";
        for (const Bytes &box : r.sealed) {
            Bytes plain(box.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES);
            for (const Bytes &key : r.keys)
                EXPECT_NE(crypto_secretbox_open_easy(plain.data(), box.data() + crypto_secretbox_NONCEBYTES,
                                                     box.size() - crypto_secretbox_NONCEBYTES, box.data(), key.data()),
                          0)
                    << "after " << after << ", a sealed value opens with a key of the database";
        }
    }

    // Two-factor set up and turned on from the session; the secret.
    Bytes twoFactorOn(const std::string &token, const std::string &email) const
    {
        const Bytes secret = fromBase32(_server->post("/api/v1/totp/setup", json::object(), token).json()["setup_key"]);
        EXPECT_EQ(secret.size(), totp::kSecretSize);
        cannotOpenSecret(secret, "setting two-factor up");
        json body = {{"enable", true}, {"code", totp::code(secret, wallClockMs() / totp::kStepMs)}};
        body.update(Client{*_server}.freshProof(token, email));
        const auto on = _server->post("/api/v1/totp/change", body, token);
        EXPECT_EQ(on.status, 200) << on.body;
        return secret;
    }

    std::map<std::string, std::string> keyFile() const
    {
        std::map<std::string, std::string> keys;
        std::ifstream in(_store.keysPath);
        for (std::string name, value; in >> name;) {
            if (name[0] == '#') {
                std::getline(in, value);
                continue;
            }
            in >> value;
            keys[name] = value;
        }
        return keys;
    }
};

TEST_P(DatabaseReadTest, AReadOfTheDatabaseSignsNobodyInFindsNoCodeAndOpensNoSecret)
{
    Client client{*_server};
    const std::string email = "ada@example.com";
    const std::string token = client.signUp(email);
    // The store's files are the owner's only (read before this test opens the store itself).
    if (GetParam() == Engine::Sqlite) {
        for (const std::string &file : {_store.sqlitePath, _store.sqlitePath + "-wal", _store.sqlitePath + "-shm"})
            EXPECT_EQ(modeOf(file), 0600) << file;
    }
    cannotSignIn(email, "signing up");
    ASSERT_EQ(client.signIn(email).status, 200);
    cannotSignIn(email, "signing in");

    const Bytes secret = twoFactorOn(token, email);
    cannotOpenSecret(secret, "turning two-factor on");
    cannotSignIn(email, "turning two-factor on");

    // The mails of every purpose: sign-up, start-over and recovery codes.
    ASSERT_EQ(_server->post("/api/v1/signup/code", {{"email", "newcomer@example.com"}}).status, 200);
    cannotFindCode("newcomer@example.com", "signup", client.mailedCode("newcomer@example.com"), "a sign-up code");
    ASSERT_EQ(_server->post("/api/v1/startover/code", {{"email", email}}).status, 200);
    cannotFindCode(email, "start_over", client.mailedCode(email), "a start-over code");
    cannotOpenSecret(secret, "a start-over code");

    // The key file is the owner's only, and its keys are not in the store.
    EXPECT_EQ(modeOf(_store.keysPath), 0600);
    const auto keys = keyFile();
    EXPECT_EQ(keys.size(), 5u);
    const std::string all = everything();
    for (const auto &[name, value] : keys) EXPECT_EQ(all.find(value), std::string::npos) << name;
}

TEST_P(DatabaseReadTest, KeysAnOlderServerKeptInTheDatabaseMoveToTheKeyFileOnce)
{
    Client client{*_server};
    const std::string email = "bo@example.com";
    const std::string token = client.signUp(email);
    const Bytes secret = twoFactorOn(token, email);
    _server.reset();

    // The database as a server of before left it: its keys in server_meta, no key file.
    const auto keys = keyFile();
    {
        auto db = open();
        db->execute("DELETE FROM server_meta WHERE name LIKE 'key_check:%'");
        for (const char *name : {"decoy_key", "code_key", "totp_key"})
            db->execute("INSERT INTO server_meta (name, value) VALUES ($1, $2)", {std::string(name), keys.at(name)});
    }
    std::filesystem::remove(_store.keysPath);

    _server = startServer({"--test-mode"});
    ASSERT_NE(_server->port(), 0) << _server->banner();
    EXPECT_EQ(count("server_meta WHERE name IN ('decoy_key', 'code_key', 'totp_key')"), 0);
    EXPECT_EQ(modeOf(_store.keysPath), 0600);
    const auto moved = keyFile();
    for (const char *name : {"decoy_key", "code_key", "totp_key"}) EXPECT_EQ(moved.at(name), keys.at(name)) << name;
    // The secret sealed under the key of before still opens: a code of it signs in.
    const Client again{*_server};
    auto started = again.start(email);
    json body = again.finishBody(started, email, kPassword, kSecretKey);
    body["totp"] = totp::code(secret, wallClockMs() / totp::kStepMs + 1);
    const auto signedIn = _server->post("/api/v1/signin/finish", body);
    EXPECT_EQ(signedIn.status, 200) << signedIn.body;
    _server.reset();

    // Without its key file, or with another's, the server does not start on this database.
    const std::string kept = _store.keysPath + ".kept";
    std::filesystem::rename(_store.keysPath, kept);
    _server = startServer({"--test-mode"});
    EXPECT_EQ(_server->port(), 0) << _server->banner();
    EXPECT_NE(_server->wait(), 0);
    {
        std::ofstream other(_store.keysPath);
        for (const auto &[name, value] : moved) other << name << " " << toBase64(randomBytes(32)) << "\n";
    }
    std::filesystem::permissions(_store.keysPath,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    _server = startServer({"--test-mode"});
    EXPECT_EQ(_server->port(), 0) << _server->banner();
    EXPECT_NE(_server->wait(), 0);
    // A key file others can read is refused too.
    std::filesystem::rename(kept, _store.keysPath);
    std::filesystem::permissions(_store.keysPath, std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    _server = startServer({"--test-mode"});
    EXPECT_EQ(_server->port(), 0) << _server->banner();
    EXPECT_NE(_server->wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, DatabaseReadTest, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

} // namespace
