// Signing in with the kinds of key the app holds: keys with a passphrase, certificates and
// device keys whose signatures come from the app.

#include "tests/support/sshd/TestSshd.h"
#include "tests/zelvik/transport/OpenDescriptors.h"
#include "tests/zelvik/transport/RecordingListener.h"
#include "zelvik/transport/WakePipe.h"
#include "zelvik/transport/ssh/Base64.h"
#include "zelvik/transport/ssh/ErrorTexts.h"
#include "zelvik/transport/ssh/ForwardedAgent.h"
#include "zelvik/transport/ssh/KeyRounds.h"
#include "zelvik/transport/ssh/SshSession.h"

#include <gtest/gtest.h>
#include <libssh/libssh.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sodium.h>

#include <fstream>
#include <memory>
#include <sstream>

using namespace zelvik::ssh;
using namespace zelvik::transport;
using qv::test::RecordingListener;
using qv::test::TestSshd;

namespace {

std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    std::string text = out.str();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// SSH wire string (RFC 4251 section 5).
std::string sshString(const std::string &bytes)
{
    std::string out;
    const auto n = static_cast<uint32_t>(bytes.size());
    out += char(n >> 24);
    out += char(n >> 16);
    out += char(n >> 8);
    out += char(n);
    return out + bytes;
}

// The OpenSSH key file with the bcrypt rounds of its header set to `rounds`, as a crafted stored
// key would ask; the rest stays as it was.
std::string withRounds(const std::string &armoured, uint32_t rounds)
{
    const std::string begin = "-----BEGIN OPENSSH PRIVATE KEY-----\n", end = "-----END OPENSSH PRIVATE KEY-----";
    const size_t from = armoured.find(begin) + begin.size(), to = armoured.find(end);
    std::string body;
    for (char c : armoured.substr(from, to - from))
        if (c != '\n') body += c;
    std::string bytes = Base64::decode(body).value();
    const auto length = [&bytes](size_t at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
            (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
    };
    size_t at = std::string("openssh-key-v1").size() + 1;
    at += 4 + length(at); // cipher
    at += 4 + length(at); // kdf
    at += 4;              // the options' length, then the salt and the rounds
    at += 4 + length(at);
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char((rounds >> (24 - 8 * i)) & 0xFF);
    std::string lines;
    body = Base64::encode(bytes);
    for (size_t i = 0; i < body.size(); i += 70) lines += body.substr(i, 70) + "\n";
    return begin + lines + end + "\n";
}

class SshSignInTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/qv-keys-XXXXXX";
        _keys = mkdtemp(pattern);
        // A certificate authority the server trusts, and two keys of our own: one only certified,
        // one with a passphrase.
        ASSERT_EQ(TestSshd::runProgram({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", _keys + "/ca"}),
                  0);
        ASSERT_EQ(
            TestSshd::runProgram({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", _keys + "/certified"}),
            0);
        ASSERT_EQ(TestSshd::runProgram(
                      {"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "correct horse", "-f", _keys + "/locked"}),
                  0);
        TestSshd::Options options;
        options.passwordUser = false;
        options.extraConfig = {"TrustedUserCAKeys " + _keys + "/ca.pub"};
        _sshd = std::make_unique<TestSshd>(options);
        _sshd->start();
        ASSERT_EQ(TestSshd::runProgram({"/usr/bin/ssh-keygen", "-q", "-s", _keys + "/ca", "-I", "qv-test", "-n",
                                        _sshd->userName(), "-V", "-5m:+1h", _keys + "/certified.pub"}),
                  0);
        _sshd->authorizeKey(readFile(_keys + "/locked.pub"));
        ASSERT_EQ(sodium_init() >= 0, true);
    }

    static void TearDownTestSuite()
    {
        _sshd.reset();
        TestSshd::runProgram({"/bin/rm", "-rf", _keys});
    }

    static SshHopConfig hop(std::vector<SshAuth> auths)
    {
        SshHopConfig hop;
        hop.address = _sshd->address();
        hop.port = _sshd->port();
        hop.username = _sshd->userName();
        hop.auths = std::move(auths);
        hop.knownKeys = {{"ssh-ed25519", _sshd->hostPublicKey()}};
        return hop;
    }

    // Runs `id -un` on the server; the session's end.
    std::optional<SessionEnd> run(std::vector<SshAuth> auths)
    {
        SshOpenConfig config;
        config.hop = hop(std::move(auths));
        config.command = "id -un";
        SshSession session(config, _listener, _router);
        session.start();
        return _listener.waitClosed();
    }

    static std::string _keys;
    static std::unique_ptr<TestSshd> _sshd;
    QuestionRouter _router;
    RecordingListener _listener{_router};
};

std::string SshSignInTest::_keys;
std::unique_ptr<TestSshd> SshSignInTest::_sshd;

TEST_F(SshSignInTest, KeyWithItsPassphrase)
{
    auto end = run({KeyAuth{readFile(_keys + "/locked"), std::string("correct horse")}});
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->error) << *end->error;
    EXPECT_NE(_listener.output().find(_sshd->userName()), std::string::npos);
}

TEST_F(SshSignInTest, KeyWithAWrongPassphraseIsNotValid)
{
    auto end = run({KeyAuth{readFile(_keys + "/locked"), std::string("wrong")}});
    ASSERT_TRUE(end && end->error);
    EXPECT_NE(end->error->find(ErrorTexts::authenticationFailed), std::string::npos) << *end->error;
    EXPECT_NE(end->error->find(ErrorTexts::keyNotValid), std::string::npos) << *end->error;
}

TEST_F(SshSignInTest, CertificateSignedByATrustedAuthority)
{
    const std::string pem = readFile(_keys + "/certified");
    {
        SCOPED_TRACE("the key alone is not authorised");
        QuestionRouter router;
        RecordingListener listener(router);
        SshOpenConfig config;
        config.hop = hop({KeyAuth{pem, std::nullopt}});
        SshSession session(config, listener, router);
        session.start();
        auto end = listener.waitClosed();
        ASSERT_TRUE(end && end->error);
    }
    auto end = run({CertificateAuth{pem, std::nullopt, readFile(_keys + "/certified-cert.pub")}});
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->error) << *end->error;
    EXPECT_EQ(end->exitStatus, 0);
}

TEST_F(SshSignInTest, DeviceKeySignsThroughTheApp)
{
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    const std::string blob = sshString("ssh-ed25519") +
        sshString(std::string(reinterpret_cast<char *>(publicKey), sizeof publicKey));
    const std::string line = "ssh-ed25519 " + Base64::encode(blob);
    _sshd->authorizeKey(line);

    std::vector<DeviceSignRequest> asked;
    _listener.signAnswer = [&](const DeviceSignRequest &request) -> std::optional<std::string> {
        asked.push_back(request);
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(request.data.data()),
                             request.data.size(), secretKey);
        // An SSH signature blob (RFC 8709 section 6).
        return sshString("ssh-ed25519") + sshString(std::string(reinterpret_cast<char *>(signature), sizeof signature));
    };
    const size_t descriptors = qv::test::openDescriptors();
    auto end = run({DeviceKeyAuth{line, "device-key-1"}});
    EXPECT_EQ(qv::test::openDescriptors(), descriptors); // the agent's socket pair is gone
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->error) << *end->error;
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].keyRef, "device-key-1");
    EXPECT_EQ(asked[0].login, _sshd->userName() + "@" + _sshd->address());
    EXPECT_FALSE(asked[0].data.empty());
}

TEST_F(SshSignInTest, DeviceKeyWithoutASignatureFails)
{
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    const std::string line = "ssh-ed25519 " +
        Base64::encode(sshString("ssh-ed25519") +
                       sshString(std::string(reinterpret_cast<char *>(publicKey), sizeof publicKey)));
    _sshd->authorizeKey(line);
    _listener.signAnswer = [](const DeviceSignRequest &) { return std::nullopt; }; // not on this device
    {
        SCOPED_TRACE("alone");
        auto end = run({DeviceKeyAuth{line, "device-key-2"}});
        ASSERT_TRUE(end && end->error);
        EXPECT_NE(end->error->find(ErrorTexts::authenticationFailed), std::string::npos) << *end->error;
    }
    {
        SCOPED_TRACE("followed by a key that works");
        QuestionRouter router;
        RecordingListener listener(router);
        listener.signAnswer = _listener.signAnswer;
        SshOpenConfig config;
        config.hop = hop({DeviceKeyAuth{line, "device-key-2"}, KeyAuth{_sshd->userPrivateKey(), std::nullopt}});
        config.command = "true";
        SshSession session(config, listener, router);
        session.start();
        auto end = listener.waitClosed();
        ASSERT_TRUE(end);
        EXPECT_FALSE(end->error) << *end->error;
    }
}

std::string derOf(unsigned char tag, const std::string &content)
{
    std::string out(1, static_cast<char>(tag));
    const size_t n = content.size();
    if (n >= 256) out += {static_cast<char>(0x82), static_cast<char>(n >> 8), static_cast<char>(n & 255)};
    else if (n >= 128) out += {static_cast<char>(0x81), static_cast<char>(n)};
    else out += static_cast<char>(n);
    return out + content;
}

// An encrypted PKCS#8 key whose envelope asks for `iterations` of PBKDF2; what it encrypts is
// noise, since the bound is read from the envelope alone (and making a real one would run them).
std::string pkcs8Asking(int iterations)
{
    unsigned char salt[16] = {7};
    X509_ALGOR *pbe = PKCS5_pbe2_set_iv(EVP_aes_256_cbc(), iterations, salt, sizeof salt, nullptr, NID_hmacWithSHA256);
    std::string algorithm(static_cast<size_t>(i2d_X509_ALGOR(pbe, nullptr)), '\0');
    auto *at = reinterpret_cast<unsigned char *>(algorithm.data());
    i2d_X509_ALGOR(pbe, &at);
    X509_ALGOR_free(pbe);
    const std::string der = derOf(0x30, algorithm + derOf(0x04, std::string(48, 'x')));
    std::string base64(4 * ((der.size() + 2) / 3) + 1, '\0');
    base64.resize(static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char *>(base64.data()),
                                                      reinterpret_cast<const unsigned char *>(der.data()),
                                                      static_cast<int>(der.size()))));
    std::string pem = "-----BEGIN ENCRYPTED PRIVATE KEY-----\n";
    for (size_t i = 0; i < base64.size(); i += 64) pem += base64.substr(i, 64) + "\n";
    return pem + "-----END ENCRYPTED PRIVATE KEY-----\n";
}

// A stored key may ask for any number of bcrypt rounds or PBKDF2 iterations, and libssh would run
// them all before signing: the bound is checked first, wherever a stored key is handed to libssh.
TEST_F(SshSignInTest, KeysAskingTooManyRoundsAreRefusedBeforeLibsshOpensThem)
{
    const std::string locked = readFile(_keys + "/locked") + "\n";
    const std::string plain = readFile(_keys + "/ca") + "\n";
    ASSERT_EQ(withRounds(locked, 16), locked); // the rewriting keeps ssh-keygen's file as it was
    struct Case {
        std::string text;
        bool tooMany;
    };
    for (const Case &c :
         std::vector<Case>{{locked, false},
                           {withRounds(locked, kMaxKeyRounds), false},
                           {withRounds(locked, kMaxKeyRounds + 1), true},
                           {"notes before the key\n" + withRounds(locked, 0xFFFFFFFFu), true},
                           {plain, false},
                           {readFile(_keys + "/locked.pub"), false},
                           {"-----BEGIN OPENSSH PRIVATE KEY-----\n!!\n-----END OPENSSH PRIVATE KEY-----", false},
                           {pkcs8Asking(2048), false},
                           {pkcs8Asking(static_cast<int>(kMaxKeyIterations)), false},
                           {pkcs8Asking(static_cast<int>(kMaxKeyIterations) + 1), true},
                           {"notes before the key\n" + pkcs8Asking(2'000'000'000), true},
                           {"-----BEGIN ENCRYPTED PRIVATE KEY-----\n!!\n-----END ENCRYPTED PRIVATE KEY-----", false}}) {
        EXPECT_EQ(asksTooManyRounds(c.text), c.tooMany) << c.text;
    }

    const std::string crafted = withRounds(locked, 0xFFFFFFFFu);
    {
        SCOPED_TRACE("signing in");
        auto end = run({KeyAuth{crafted, std::string("correct horse")}});
        ASSERT_TRUE(end && end->error);
        EXPECT_NE(end->error->find(ErrorTexts::tooManyKeyRounds), std::string::npos) << *end->error;
        EXPECT_NE(end->error->find(ErrorTexts::keyNotValid), std::string::npos) << *end->error;
    }
    {
        SCOPED_TRACE("an encrypted PKCS#8 key, signing in");
        auto end = run({KeyAuth{pkcs8Asking(2'000'000'000), std::string("correct horse")}});
        ASSERT_TRUE(end && end->error);
        EXPECT_NE(end->error->find(ErrorTexts::tooManyKeyRounds), std::string::npos) << *end->error;
    }
    {
        SCOPED_TRACE("followed by a key that works");
        QuestionRouter router;
        RecordingListener listener(router);
        SshOpenConfig config;
        config.hop = hop({KeyAuth{crafted, std::string("correct horse")},
                          KeyAuth{readFile(_keys + "/locked"), std::string("correct horse")}});
        config.command = "true";
        SshSession session(config, listener, router);
        session.start();
        auto end = listener.waitClosed();
        ASSERT_TRUE(end);
        EXPECT_FALSE(end->error) << *end->error;
    }
    {
        SCOPED_TRACE("forwarding the agent");
        AgentForwardConfig config;
        config.keys.push_back({"crafted", crafted, std::string("correct horse")});
        config.keys.push_back({"locked", locked, std::string("correct horse")});
        ssh_session session = ssh_new();
        WakePipe waker;
        {
            ForwardedAgent agent(config, session, waker);
            EXPECT_EQ(agent.keyCount(), 1u); // the crafted key is not offered
        }
        ssh_free(session);
    }
}

} // namespace
