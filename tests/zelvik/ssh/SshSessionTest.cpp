// SshSession against a real OpenSSH server on a loopback port: signing in every way, the server's
// key, what a live session carries, and how sessions end.

#include "tests/support/sshd/TestSshd.h"
#include "tests/zelvik/ssh/RecordingListener.h"
#include "zelvik/ssh/ErrorTexts.h"
#include "zelvik/ssh/SshSession.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zelvik::ssh;
using qv::test::RecordingListener;
using qv::test::TestSshd;

namespace {

class SshSessionTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    TestSshd::Options options;
    options.banner = "Authorised use only\n";
    _sshd = std::make_unique<TestSshd>(options);
    _sshd->start();
  }
  static void TearDownTestSuite() { _sshd.reset(); }

  // A hop to the test server that trusts its key.
  static SshHopConfig keyHop() {
    SshHopConfig hop;
    hop.address = _sshd->address();
    hop.port = _sshd->port();
    hop.username = _sshd->userName();
    hop.auths = {KeyAuth{_sshd->userPrivateKey(), std::nullopt}};
    hop.knownKeys = {{"ssh-ed25519", _sshd->hostPublicKey()}};
    return hop;
  }

  std::unique_ptr<SshSession> open(SshOpenConfig config) {
    auto session = std::make_unique<SshSession>(std::move(config), _listener, _router);
    session->start();
    return session;
  }

  static std::unique_ptr<TestSshd> _sshd;
  QuestionRouter _router;
  RecordingListener _listener{_router};
};

std::unique_ptr<TestSshd> SshSessionTest::_sshd;

TEST_F(SshSessionTest, KeySignInOpensAShellThatEchoesAndEndsWithItsExitStatus) {
  SshOpenConfig config;
  config.hop = keyHop();
  auto session = open(config);
  ASSERT_TRUE(_listener.waitConnected()) << _listener.waitClosed()->error.value_or("");
  session->write("echo hello-$((40+2))\n");
  EXPECT_TRUE(_listener.waitOutput("hello-42"));
  session->write("exit 3\n");
  auto end = _listener.waitClosed();
  ASSERT_TRUE(end);
  EXPECT_FALSE(end->error) << *end->error;
  EXPECT_EQ(end->exitStatus, 3);
  EXPECT_EQ(_listener.closedCount(), 1);
  EXPECT_TRUE(_listener.hostKeyRequests().empty());  // the key was known

  const auto stages = _listener.stages();
  auto hasStage = [&](const std::string& prefix) {
    for (const auto& stage : stages) {
      if (stage.rfind(prefix, 0) == 0) return true;
    }
    return false;
  };
  EXPECT_TRUE(hasStage("Looking up"));
  EXPECT_TRUE(hasStage("Connecting to"));
  EXPECT_TRUE(hasStage("Checking the key"));
  EXPECT_TRUE(hasStage("Authenticating as " + _sshd->userName()));
  EXPECT_TRUE(hasStage("Opening shell"));
  ASSERT_EQ(_listener.banners().size(), 1u);
  EXPECT_EQ(_listener.banners()[0], "Authorised use only\n");
}

}  // namespace
