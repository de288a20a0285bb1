// The small parts under the transports: base64, character sets, the question router and server
// key matching.

#include "zelvik/transport/CharsetCodec.h"
#include "zelvik/transport/ConnectError.h"
#include "zelvik/transport/SessionInbox.h"
#include "zelvik/transport/ssh/Base64.h"
#include "zelvik/transport/ssh/QuestionRouter.h"
#include "zelvik/transport/ssh/ServerKey.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace zelvik::ssh;
using namespace zelvik::transport;

namespace {

TEST(Base64Test, EncodesAndDecodesRfc4648Vectors)
{
    const std::pair<const char *, const char *> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto &[plain, encoded] : vectors) {
        EXPECT_EQ(Base64::encode(plain), encoded);
        EXPECT_EQ(Base64::decode(encoded), std::string(plain));
    }
    EXPECT_EQ(Base64::decode("Zm9vYg"), std::string("foob")); // padding may be left out
    EXPECT_FALSE(Base64::decode("Zm9v!"));
    EXPECT_FALSE(Base64::decode("Z"));
}

TEST(CharsetCodecTest, ConvertsBetweenTheServersSetAndUtf8)
{
    CharsetCodec latin1(std::string("ISO-8859-1"));
    EXPECT_FALSE(latin1.isPassThrough());
    EXPECT_EQ(latin1.decode("caf\xe9 \x1b[1m"), "caf\xc3\xa9 \x1b[1m"); // controls pass unchanged
    EXPECT_EQ(latin1.encode("caf\xc3\xa9"), "caf\xe9");
    EXPECT_EQ(latin1.encode("\xe2\x82\xac!"), "?!"); // the euro sign is not in Latin-1
}

TEST(CharsetCodecTest, KeepsASequenceCutBetweenReads)
{
    CharsetCodec eucJp(std::string("EUC-JP"));
    // "日本" in EUC-JP is C6 FC CB DC; the first read ends inside the second character.
    EXPECT_EQ(eucJp.decode("\xc6\xfc\xcb"), "\xe6\x97\xa5");
    EXPECT_EQ(eucJp.decode("\xdc"), "\xe6\x9c\xac");
}

TEST(CharsetCodecTest, Utf8PassesThroughAndUnknownSetsFail)
{
    for (const char *name : {"UTF-8", "utf8", ""}) {
        CharsetCodec codec{std::string(name)};
        EXPECT_TRUE(codec.isPassThrough()) << name;
        EXPECT_EQ(codec.decode("\xff raw"), "\xff raw");
    }
    EXPECT_TRUE(CharsetCodec(std::nullopt).isPassThrough());
    EXPECT_THROW(CharsetCodec(std::string("NO-SUCH-SET")), ConnectError);
}

TEST(QuestionRouterTest, AnswersReachTheirOwnQuestionOnce)
{
    QuestionRouter router;
    SessionInbox inbox;
    auto hostKey = router.open(QuestionRouter::Kind::hostKey, inbox);
    auto prompts = router.open(QuestionRouter::Kind::prompts, inbox);
    EXPECT_NE(hostKey->requestId(), prompts->requestId());

    EXPECT_FALSE(router.answerPrompts(hostKey->requestId(), std::vector<std::string>{"x"})); // wrong kind
    EXPECT_FALSE(router.answerHostKey(999999, true));                                        // unknown id
    EXPECT_TRUE(router.answerHostKey(hostKey->requestId(), true));
    EXPECT_FALSE(router.answerHostKey(hostKey->requestId(), false)); // the first answer stands
    EXPECT_EQ(std::get<bool>(router.wait(hostKey, inbox)), true);
    EXPECT_FALSE(router.answerHostKey(hostKey->requestId(), true)); // closed by the wait

    std::thread app([&] { router.answerPrompts(prompts->requestId(), std::nullopt); });
    const auto answer = std::get<QuestionRouter::PromptAnswers>(router.wait(prompts, inbox));
    app.join();
    EXPECT_FALSE(answer.has_value()); // a refusal stays a refusal, not an empty list
}

TEST(QuestionRouterTest, ClosingTheSessionEndsTheWait)
{
    QuestionRouter router;
    SessionInbox inbox;
    auto pending = router.open(QuestionRouter::Kind::deviceSign, inbox);
    std::thread closer([&] { inbox.requestClose(); });
    EXPECT_THROW(router.wait(pending, inbox), SessionCancelled);
    closer.join();
    EXPECT_FALSE(router.answerDeviceSign(pending->requestId(), std::string("sig")));
}

// A library may close a watched socket itself (a failed handshake) before the session unwatches
// it; closing the session must not then cut the connection that reuses the number.
TEST(SessionInboxTest, CloseShutsDownOnlyTheSocketsItWatches)
{
    int watched[2];
    int other[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, watched), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, other), 0);

    SessionInbox inbox;
    inbox.watch(watched[0]);
    ASSERT_EQ(::dup2(other[0], watched[0]), watched[0]); // the number now names another connection
    inbox.requestClose();
    EXPECT_EQ(::send(watched[0], "x", 1, MSG_NOSIGNAL), 1);
    char byte = 0;
    EXPECT_EQ(::recv(other[1], &byte, 1, 0), 1);

    // A socket still watched is shut down, also one watched after the close.
    int late[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, late), 0);
    inbox.watch(late[0]);
    EXPECT_EQ(::recv(late[0], &byte, 1, 0), 0);
    SessionInbox open;
    open.watch(late[1]);
    open.requestClose();
    EXPECT_EQ(::recv(late[1], &byte, 1, 0), 0);

    for (int fd : {watched[0], watched[1], other[0], other[1], late[0], late[1]}) ::close(fd);
}

TEST(ServerKeyTest, MatchesKnownKeysByTypeAndBlob)
{
    ServerKey key{"ssh-ed25519", "SHA256:x", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIKey"};
    struct Case {
        const char *name;
        KnownHostKey known;
        bool matches;
    };
    const Case cases[] = {
        {"same line", {"ssh-ed25519", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIKey"}, true},
        {"with a comment", {"ssh-ed25519", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIKey root@host"}, true},
        {"bare base64", {"ssh-ed25519", "AAAAC3NzaC1lZDI1NTE5AAAAIKey"}, true},
        {"other key", {"ssh-ed25519", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAOther"}, false},
        {"other type", {"ssh-rsa", "AAAAC3NzaC1lZDI1NTE5AAAAIKey"}, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(key.isAmong({c.known}), c.matches) << c.name;
    }
    EXPECT_FALSE(key.isAmong({}));
}

} // namespace

// What waits for a peer is bounded: a write that does not fit is refused whole, short writes
// (keys) still fit a little past the limit, the bytes leave in call order a piece at a time, and
// once taken there is room again.
TEST(SessionInboxTest, WritesWaitUpToTheLimitAndTheRestIsRefusedWhole)
{
    SessionInbox inbox;
    const std::string piece(256 * 1024, 'p');
    size_t taken = 0;
    while (inbox.pushWrite(piece) == Written::Taken) taken += piece.size();
    EXPECT_EQ(taken, SessionInbox::kWaitingLimit);
    EXPECT_EQ(inbox.pushWrite(std::string(SessionInbox::kShortWrite + 1, 'q')), Written::Full);
    EXPECT_EQ(inbox.pushWrite("k"), Written::Taken);
    EXPECT_EQ(inbox.pushWrite(std::string(SessionInbox::kWaitingLimit + SessionInbox::kTypingReserve, 'x')),
              Written::TooLarge);

    std::string out;
    while (true) {
        const std::string part = inbox.takeWrites(100 * 1000);
        if (part.empty()) break;
        EXPECT_LE(part.size(), 100u * 1000u);
        out += part;
        if (out.size() == 300 * 1000) { // room again
            EXPECT_EQ(inbox.pushWrite(piece), Written::Taken);
        }
    }
    EXPECT_EQ(out.size(), taken + piece.size() + 1);
    EXPECT_EQ(out.find('k'), taken) << "the key typed after the paste leaves after it";
    EXPECT_EQ(out.find_first_not_of('p', taken + 1), std::string::npos);
    EXPECT_EQ(inbox.pushWrite(std::string(SessionInbox::kWaitingLimit, 'y')), Written::Taken);
}
