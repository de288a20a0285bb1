// The key tools through the real core, judged by OpenSSH's own ssh-keygen and sshd.

#include "tests/support/RealCore.h"
#include "tests/support/sshd/TestSshd.h"

#include "core_api/wire/ops/ToolsOps.h"
#include "core_api/wire/records/ToolsRecords.h"

#include <gtest/gtest.h>
#include <libssh/libssh.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using qv::test::RealCore;
using qv::test::TestSshd;
namespace ops = wire::ops::tools;

constexpr const char *kSshKeygen = "/usr/bin/ssh-keygen";

// A folder of the test's own for key files.
class KeyFolder final {
public:
    KeyFolder()
    {
        char pattern[] = "/tmp/qv-keytools-XXXXXX";
        if (mkdtemp(pattern)) _dir = pattern;
    }
    ~KeyFolder() { std::filesystem::remove_all(_dir); }
    std::string path(const std::string &name) const { return _dir + "/" + name; }
    std::string write(const std::string &name, const std::string &text) const
    {
        const std::string p = path(name);
        std::ofstream(p) << text;
        std::filesystem::permissions(p, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        return p;
    }
    static std::string read(const std::string &path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs a program, its output (both streams) as the answer; empty when it failed.
    std::string run(const std::vector<std::string> &argv) const
    {
        const std::string out = path("out.txt");
        std::filesystem::remove(out);
        const int status = TestSshd::runProgram(argv, out);
        return status == 0 ? read(out) : std::string{};
    }

private:
    std::string _dir;
};

std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// "type base64" of a line, dropping its comment.
std::string typeAndBlob(const std::string &line)
{
    const size_t first = line.find(' ');
    const size_t second = line.find(' ', first + 1);
    return trimmed(second == std::string::npos ? line : line.substr(0, second));
}

struct Generated {
    bool ok = false;
    std::string error;
    wire::GeneratedKeyResult key;
};

Generated generate(const std::string &kind, const std::optional<std::string> &passphrase, const std::string &label)
{
    const auto reply = RealCore::instance().async(ops::KeyGenerate::id, kind, passphrase, label);
    Generated out;
    if (reply.empty()) return out;
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    if (reply[0] == uint8_t(wire::ReplyAction::Success)) {
        wire::decode(reader, out.key);
        out.ok = reader.ok();
    } else {
        wire::CoreErrorRecord error;
        wire::decode(reader, error);
        out.error = error.message;
    }
    return out;
}

struct Inspected {
    bool ok = false;
    std::string error;
    wire::KeyDetails details;
};

Inspected inspect(const std::string &privateKey, const std::optional<std::string> &passphrase)
{
    wire::Writer w;
    wire::encode(w, privateKey);
    wire::encode(w, passphrase);
    const auto reply = RealCore::instance().callSync(ops::KeyInspect::id, w);
    Inspected out;
    if (reply.empty()) return out;
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    if (reply[0] == uint8_t(wire::ReplyAction::Success)) {
        wire::decode(reader, out.details);
        out.ok = reader.ok();
    } else {
        out.error = reader.string();
    }
    return out;
}

std::optional<uint32_t> publicBits(const std::string &line)
{
    return RealCore::instance().sync<std::optional<uint32_t>>(ops::KeyPublicBits::id, line);
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string fromBase64(const std::string &text)
{
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const char *at = std::strchr(kBase64, c);
        if (c == '\0' || !at) continue;
        bits = (bits << 6) | uint32_t(at - kBase64);
        if ((count += 6) >= 8) {
            count -= 8;
            out.push_back(char((bits >> count) & 0xFF));
        }
    }
    return out;
}

std::string toBase64(const std::string &bytes)
{
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) |
            (i + 1 < bytes.size() ? uint32_t(uint8_t(bytes[i + 1])) << 8 : 0) |
            (i + 2 < bytes.size() ? uint32_t(uint8_t(bytes[i + 2])) : 0);
        out += kBase64[(n >> 18) & 63];
        out += kBase64[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kBase64[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kBase64[n & 63] : '=';
    }
    return out;
}

// The OpenSSH key file with the bcrypt rounds of its header set to `rounds`, as a crafted file
// would ask; the salt, key and the rest stay as they were.
std::string withRounds(const std::string &armoured, uint32_t rounds)
{
    const std::string begin = "-----BEGIN OPENSSH PRIVATE KEY-----\n", end = "-----END OPENSSH PRIVATE KEY-----";
    const size_t from = armoured.find(begin) + begin.size(), to = armoured.find(end);
    std::string bytes = fromBase64(armoured.substr(from, to - from));
    size_t at = std::string("openssh-key-v1").size() + 1;
    const auto length = [&bytes](size_t pos) {
        return (uint32_t(uint8_t(bytes[pos])) << 24) | (uint32_t(uint8_t(bytes[pos + 1])) << 16) |
            (uint32_t(uint8_t(bytes[pos + 2])) << 8) | uint32_t(uint8_t(bytes[pos + 3]));
    };
    at += 4 + length(at); // cipher
    at += 4 + length(at); // kdf
    at += 4;              // the options' length, then the salt and the rounds
    at += 4 + length(at);
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char((rounds >> (24 - 8 * i)) & 0xFF);
    std::string body = toBase64(bytes), lines;
    for (size_t i = 0; i < body.size(); i += 70) lines += body.substr(i, 70) + "\n";
    return begin + lines + end + "\n";
}

constexpr const char *kKinds[] = {"ed25519", "ecdsa256", "ecdsa384", "ecdsa521", "rsa2048", "rsa3072", "rsa4096"};

class KeyTools : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(RealCore::instance().loaded()) << RealCore::instance().loadError(); }
    KeyFolder folder;
};

// ssh-keygen reads each generated kind, with and without a passphrase, and derives the public
// line the core answered; the core reads its own keys back the same way.
TEST_F(KeyTools, GeneratedKeysReadBackInSshKeygen)
{
    for (const char *kind : kKinds) {
        for (const std::optional<std::string> &passphrase :
             {std::optional<std::string>{}, std::optional<std::string>{"pass phrase 1"}}) {
            SCOPED_TRACE(std::string(kind) + (passphrase ? " with passphrase" : " plain"));
            const Generated made = generate(kind, passphrase, "made by test");
            ASSERT_TRUE(made.ok) << made.error;
            EXPECT_TRUE(made.key.privateKey.starts_with("-----BEGIN OPENSSH PRIVATE KEY-----\n"));
            EXPECT_TRUE(made.key.publicKey.ends_with(" made by test"));
            const std::string file = folder.write(std::string("gen-") + kind, made.key.privateKey);
            // ssh-keygen's answers for a passphrase it is not given would hang on the terminal:
            // always give one, empty for a plain key.
            const std::string derived = folder.run({kSshKeygen, "-y", "-P", passphrase.value_or(""), "-f", file});
            EXPECT_EQ(trimmed(derived), made.key.publicKey);
            if (passphrase) {
                EXPECT_EQ(folder.run({kSshKeygen, "-y", "-P", "wrong", "-f", file}), "");
            }

            const Inspected locked = inspect(made.key.privateKey, std::nullopt);
            ASSERT_TRUE(locked.ok) << locked.error;
            EXPECT_EQ(locked.details.needsPassphrase, passphrase.has_value());
            EXPECT_EQ(locked.details.publicKey.value_or(""), typeAndBlob(made.key.publicKey));
            const Inspected opened = inspect(made.key.privateKey, passphrase);
            ASSERT_TRUE(opened.ok) << opened.error;
            EXPECT_FALSE(opened.details.needsPassphrase);
            EXPECT_EQ(opened.details.publicKey.value_or(""), typeAndBlob(made.key.publicKey));
        }
    }
}

TEST_F(KeyTools, EncryptedKeysAreWrittenAsSshKeygenWritesThem)
{
    const Generated made = generate("ed25519", std::string("secret"), "c");
    ASSERT_TRUE(made.ok) << made.error;
    const std::string file = folder.write("format", made.key.privateKey);
    // Changing the passphrase makes ssh-keygen decrypt and rewrite the file; then it reads with
    // the new one. Its own files use aes256-ctr with bcrypt, as ours must.
    EXPECT_NE(folder.run({kSshKeygen, "-p", "-P", "secret", "-N", "other", "-f", file}), "");
    EXPECT_EQ(trimmed(folder.run({kSshKeygen, "-y", "-P", "other", "-f", file})), made.key.publicKey);
    const std::string body = made.key.privateKey;
    // Lines of 70 characters between the armour, as ssh-keygen wraps them.
    std::istringstream lines(body);
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    EXPECT_EQ(line.size(), 70u);
}

TEST_F(KeyTools, UnknownKindsAndLabelsWithControlsAreHandled)
{
    const Generated unknown = generate("dsa1024", std::nullopt, "x");
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.error, "Unknown key type: dsa1024");
    const Generated controls = generate("ed25519", std::nullopt, "line\none\x1b[31m");
    ASSERT_TRUE(controls.ok) << controls.error;
    EXPECT_TRUE(controls.key.publicKey.ends_with(" lineone[31m"));
}

// Keys made by ssh-keygen in each of its formats, read by keyInspect; public keys, certificates
// and PuTTY files are not private keys.
TEST_F(KeyTools, InspectsSshKeygenFiles)
{
    struct Case {
        const char *name;
        std::vector<std::string> args; // type, bits and format options
        const char *passphrase;        // empty for none
    };
    const std::vector<Case> cases = {
        {"ed25519", {"-t", "ed25519"}, ""},
        {"ed25519-enc", {"-t", "ed25519"}, "secret1"},
        {"ecdsa256", {"-t", "ecdsa", "-b", "256"}, ""},
        {"ecdsa384-pem", {"-t", "ecdsa", "-b", "384", "-m", "PEM"}, ""},
        {"ecdsa521-pkcs8", {"-t", "ecdsa", "-b", "521", "-m", "PKCS8"}, ""},
        {"ecdsa256-pem-enc", {"-t", "ecdsa", "-b", "256", "-m", "PEM"}, "secret1"},
        {"rsa2048", {"-t", "rsa", "-b", "2048"}, ""},
        {"rsa2048-enc", {"-t", "rsa", "-b", "2048"}, "secret1"},
        {"rsa3072-pem", {"-t", "rsa", "-b", "3072", "-m", "PEM"}, ""},
        {"rsa2048-pem-enc", {"-t", "rsa", "-b", "2048", "-m", "PEM"}, "secret1"},
        {"rsa2048-pkcs8", {"-t", "rsa", "-b", "2048", "-m", "PKCS8"}, ""},
        {"rsa2048-pkcs8-enc", {"-t", "rsa", "-b", "2048", "-m", "PKCS8"}, "secret1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder.path(c.name);
        std::vector<std::string> argv = {kSshKeygen, "-q", "-N", c.passphrase, "-C", "cmt", "-f", file};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ASSERT_EQ(TestSshd::runProgram(argv), 0);
        const std::string text = KeyFolder::read(file);
        const std::string expected = typeAndBlob(KeyFolder::read(file + ".pub"));
        const bool encrypted = *c.passphrase != '\0';
        const bool openSshFormat = c.args.size() < 5;

        const Inspected without = inspect(text, std::nullopt);
        ASSERT_TRUE(without.ok) << without.error;
        EXPECT_EQ(without.details.needsPassphrase, encrypted);
        // OpenSSH's format keeps the public key in the clear; PEM and PKCS#8 tell it only opened.
        if (!encrypted || openSshFormat) {
            EXPECT_EQ(without.details.publicKey.value_or(""), expected);
        } else {
            EXPECT_FALSE(without.details.publicKey);
        }
        if (!encrypted) continue;

        const Inspected right = inspect(text, std::string(c.passphrase));
        ASSERT_TRUE(right.ok) << right.error;
        EXPECT_FALSE(right.details.needsPassphrase);
        EXPECT_EQ(right.details.publicKey.value_or(""), expected);
        const Inspected wrong = inspect(text, std::string("not it"));
        ASSERT_TRUE(wrong.ok) << wrong.error;
        EXPECT_TRUE(wrong.details.needsPassphrase);
    }

    // A certificate of one of these keys, and the public files themselves.
    ASSERT_EQ(TestSshd::runProgram({kSshKeygen, "-q", "-N", "", "-t", "ed25519", "-f", folder.path("ca")}), 0);
    ASSERT_EQ(TestSshd::runProgram(
                  {kSshKeygen, "-q", "-s", folder.path("ca"), "-I", "id", "-n", "someone", folder.path("rsa2048.pub")}),
              0);
    const std::string ppk = "PuTTY-User-Key-File-3: ssh-ed25519\nEncryption: none\nComment: k\nPublic-Lines: 2\n"
                            "AAAAC3NzaC1lZDI1NTE5AAAAIBM5\nAAAA\nPrivate-Lines: 1\nAAAAIA==\nPrivate-MAC: 00\n";
    const std::string damaged = [&] {
        std::string t = KeyFolder::read(folder.path("ed25519"));
        t[t.find('\n') + 40] = '*';
        return t;
    }();
    const std::vector<std::pair<const char *, std::string>> notKeys = {
        {"public key", KeyFolder::read(folder.path("ed25519.pub"))},
        {"certificate", KeyFolder::read(folder.path("rsa2048-cert.pub"))},
        {"ppk", ppk},
        {"damaged", damaged},
        {"empty", ""},
        {"armour only", "-----BEGIN OPENSSH PRIVATE KEY-----\n-----END OPENSSH PRIVATE KEY-----\n"},
        {"pem armour only", "-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----\n"},
    };
    for (const auto &[name, text] : notKeys) {
        SCOPED_TRACE(name);
        const Inspected result = inspect(text, std::nullopt);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, "Incorrect format");
    }
}

// keyPublicBits tells the size ssh-keygen -l prints, for keys and certificates.
// A key file may ask for any number of bcrypt rounds; one asking for billions would hold the
// thread for hours. Beyond the bound the key is refused at once, with or without a passphrase.
TEST_F(KeyTools, KeyFilesAskingTooManyRoundsAreRefusedAtOnce)
{
    const std::string file = folder.path("crafted");
    ASSERT_EQ(TestSshd::runProgram({kSshKeygen, "-q", "-t", "ed25519", "-N", "secret1", "-C", "c", "-f", file}), 0);
    const std::string text = KeyFolder::read(file);
    const std::string expected = typeAndBlob(KeyFolder::read(file + ".pub"));
    // The rewriting keeps a file ssh-keygen wrote as it was.
    ASSERT_EQ(withRounds(text, 16), text);
    struct Case {
        uint32_t rounds;
        std::optional<std::string> passphrase;
        bool refused;
    };
    for (const Case &c : std::vector<Case>{{512, std::nullopt, false},
                                           {513, std::nullopt, true},
                                           {513, "secret1", true},
                                           {0xFFFFFFFFu, "secret1", true},
                                           {0xFFFFFFFFu, "wrong", true}}) {
        SCOPED_TRACE(c.rounds);
        const Inspected result = inspect(withRounds(text, c.rounds), c.passphrase);
        if (c.refused) {
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.error, "Too many key derivation rounds");
        } else {
            ASSERT_TRUE(result.ok) << result.error;
            EXPECT_TRUE(result.details.needsPassphrase);
            EXPECT_EQ(typeAndBlob(result.details.publicKey.value_or("")), expected);
        }
    }
    // Deriving the public key answers none rather than run the rounds.
    EXPECT_EQ(RealCore::instance().sync<std::optional<std::string>>(
                  ops::KeyPublicFromPrivate::id, withRounds(text, 0xFFFFFFFFu), std::optional<std::string>("secret1")),
              std::nullopt);
}

TEST_F(KeyTools, PublicBitsEqualSshKeygen)
{
    ASSERT_EQ(TestSshd::runProgram({kSshKeygen, "-q", "-N", "", "-t", "ed25519", "-f", folder.path("ca")}), 0);
    std::vector<std::string> files;
    for (const auto &[name, type, bits] :
         std::vector<std::tuple<std::string, std::string, std::string>>{{"ed", "ed25519", ""},
                                                                        {"ec256", "ecdsa", "256"},
                                                                        {"ec384", "ecdsa", "384"},
                                                                        {"ec521", "ecdsa", "521"},
                                                                        {"rsa1", "rsa", "1024"},
                                                                        {"rsa2", "rsa", "2048"},
                                                                        {"rsa3", "rsa", "3072"},
                                                                        {"rsa4", "rsa", "4096"}}) {
        std::vector<std::string> argv = {kSshKeygen, "-q", "-N", "", "-t", type, "-f", folder.path(name)};
        if (!bits.empty()) argv.insert(argv.end(), {"-b", bits});
        ASSERT_EQ(TestSshd::runProgram(argv), 0) << name;
        ASSERT_EQ(
            TestSshd::runProgram({kSshKeygen, "-q", "-s", folder.path("ca"), "-I", "id", folder.path(name + ".pub")}),
            0);
        files.push_back(folder.path(name + ".pub"));
        files.push_back(folder.path(name + "-cert.pub"));
    }
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        const std::string listed = folder.run({kSshKeygen, "-l", "-f", file});
        ASSERT_FALSE(listed.empty());
        const uint32_t expected = static_cast<uint32_t>(std::stoul(listed.substr(0, listed.find(' '))));
        EXPECT_EQ(publicBits(KeyFolder::read(file)), expected);
    }
    for (const char *line : {"", "ssh-ed25519", "ssh-rsa AAAAC3NzaC1lZDI1NTE5AAAAIBM5", "no key here at all"})
        EXPECT_EQ(publicBits(line), std::nullopt) << line;
}

// Each generated kind signs in to sshd with libssh, as the app's connections do.
TEST_F(KeyTools, GeneratedKeysSignInToSshd)
{
    TestSshd sshd;
    ASSERT_NO_THROW(sshd.start());
    for (const char *kind : kKinds) {
        SCOPED_TRACE(kind);
        const std::string passphrase = std::string("pw-") + kind;
        const Generated made = generate(kind, passphrase, std::string("login ") + kind);
        ASSERT_TRUE(made.ok) << made.error;
        sshd.authorizeKey(made.key.publicKey);

        ssh_key raw = nullptr;
        ASSERT_EQ(
            ssh_pki_import_privkey_base64(made.key.privateKey.c_str(), passphrase.c_str(), nullptr, nullptr, &raw),
            SSH_OK);
        std::unique_ptr<ssh_key_struct, decltype(&ssh_key_free)> key(raw, ssh_key_free);
        std::unique_ptr<ssh_session_struct, decltype(&ssh_free)> session(ssh_new(), ssh_free);
        const std::string host = sshd.address();
        const unsigned port = sshd.port();
        const std::string user = sshd.userName();
        ssh_options_set(session.get(), SSH_OPTIONS_HOST, host.c_str());
        ssh_options_set(session.get(), SSH_OPTIONS_PORT, &port);
        ssh_options_set(session.get(), SSH_OPTIONS_USER, user.c_str());
        const std::string noConfig = folder.path("known_hosts");
        ssh_options_set(session.get(), SSH_OPTIONS_KNOWNHOSTS, noConfig.c_str());
        bool noProcessConfig = false;
        ssh_options_set(session.get(), SSH_OPTIONS_PROCESS_CONFIG, &noProcessConfig);
        ASSERT_EQ(ssh_connect(session.get()), SSH_OK) << ssh_get_error(session.get());
        EXPECT_EQ(ssh_userauth_publickey(session.get(), nullptr, key.get()), SSH_AUTH_SUCCESS)
            << ssh_get_error(session.get()) << "\n"
            << sshd.log();
        ssh_disconnect(session.get());
    }
}

} // namespace
