// The audit's own SSH client against scripted servers on loopback: protocol 1 and pre-banner
// lines, damaged or odd key exchange offers, servers that say too much, nothing, or are not
// there; and the cleaning of the text a server sends.

#include "zelvik/protect/KexInit.h"
#include "zelvik/protect/ServerAudit.h"
#include "zelvik/protect/ServerAuditError.h"
#include "zelvik/protect/ServerAuditText.h"

#include "tests/zelvik/protect/FakeSshServer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zelvik::protect {
namespace {

using qv::test::ClosedPort;
using qv::test::FakeSshServer;
namespace b = qv::test::ssh_bytes;
using namespace std::chrono_literals;

std::string kexInitPacket(const b::Offer &offer = {}) { return b::packet(b::kexInitPayload(offer)); }

// Short time-outs: the scripted servers answer at once or never.
ServerAuditTimeouts quickTimeouts()
{
    ServerAuditTimeouts t;
    t.connect = 2s;
    t.identification = 250ms;
    t.kexInit = 250ms;
    t.rsaHostKey = 250ms;
    return t;
}

wire::ServerAudit auditOf(const FakeSshServer &server)
{
    return ServerAuditor(quickTimeouts()).audit("127.0.0.1", server.port());
}

std::string failureOf(const FakeSshServer &server)
{
    try {
        auditOf(server);
    } catch (const ServerAuditError &e) {
        return e.what();
    }
    return "(no failure)";
}

std::vector<std::string> idsOf(const wire::ServerAudit &audit)
{
    std::vector<std::string> ids;
    for (const auto &item : audit.items) ids.push_back(item.id);
    return ids;
}

TEST(ServerAuditProbe, ReadsAnOfferAfterLinesBeforeTheIdentification)
{
    b::Offer offer;
    offer.ciphers = "aes128-ctr,aes128-cbc";
    FakeSshServer server("Welcome to the lab\r\nNo unauthorised access\n\r\nSSH-2.0-Lab_1.0\r\n" +
                         kexInitPacket(offer));
    const auto audit = auditOf(server);
    EXPECT_EQ(audit.banner, "SSH-2.0-Lab_1.0");
    EXPECT_EQ(idsOf(audit), std::vector<std::string>{"cipher:aes128-cbc"});
    // We identify ourselves, and nothing else is sent: the key exchange is never continued.
    EXPECT_EQ(server.received(), "SSH-2.0-Quorvane_Audit\r\n");
}

TEST(ServerAuditProbe, SkipsIgnoreAndDebugMessagesBeforeTheOffer)
{
    const std::string ignore = b::packet(std::string("\x02") + b::string("padding"));
    const std::string debug = b::packet(std::string("\x04\x00", 2) + b::string("hello") + b::string(""));
    FakeSshServer server("SSH-2.0-Lab_1.0\r\n" + ignore + debug + kexInitPacket());
    EXPECT_TRUE(auditOf(server).items.empty());
}

TEST(ServerAuditProbe, AProtocolOneServerIsASeriousFindingAndIsNotAnswered)
{
    FakeSshServer server("SSH-1.5-1.2.27\n");
    const auto audit = auditOf(server);
    EXPECT_EQ(audit.banner, "SSH-1.5-1.2.27");
    ASSERT_EQ(audit.items.size(), 1u);
    EXPECT_EQ(audit.items[0].titleKey, "protocol.ssh1");
    EXPECT_EQ(audit.items[0].severity, 2);
    EXPECT_EQ(audit.items[0].title, "SSH protocol 1 is accepted");
    EXPECT_EQ(server.received(), "");
}

TEST(ServerAuditProbe, AServerOfBothProtocolsIsJudgedOnItsOfferToo)
{
    b::Offer offer;
    offer.kex = "diffie-hellman-group1-sha1";
    FakeSshServer server("SSH-1.99-Old_2.0\r\n" + kexInitPacket(offer));
    const auto audit = auditOf(server);
    EXPECT_EQ(idsOf(audit),
              (std::vector<std::string>{"protocol.ssh1", "kex:diffie-hellman-group1-sha1", "kex.no-post-quantum"}));
}

TEST(ServerAuditProbe, CleansTheBannerOfControlAndBidiCharacters)
{
    FakeSshServer server("SSH-2.0-Evil\x1b[2J\x07_1.0 \xe2\x80\xae"
                         "txt.exe\x7f\xc2\x9b\r\n" +
                         kexInitPacket());
    EXPECT_EQ(auditOf(server).banner, "SSH-2.0-Evil[2J_1.0 txt.exe");
}

TEST(ServerAuditText, DisplayTextKeepsPrintableTextAndReplacesBrokenUtf8)
{
    EXPECT_EQ(displayText("Grüße 日本 ✓"), "Grüße 日本 ✓");
    EXPECT_EQ(displayText("a\tb\nc\rd\x1b"
                          "e"),
              "abcde");
    EXPECT_EQ(displayText("\xe2\x81\xa6x\xe2\x81\xa9\xe2\x80\x8fy\xd8\x9c"), "xy");
    EXPECT_EQ(displayText("bad\xff\xfe!"), "bad\xef\xbf\xbd\xef\xbf\xbd!");
}

struct BrokenServerCase {
    const char *name;
    std::string script;
    FakeSshServer::AfterScript after;
    std::string expectedError;
};

class ServerAuditProbeFailures : public testing::TestWithParam<BrokenServerCase> { };

TEST_P(ServerAuditProbeFailures, FailWithAClearText)
{
    FakeSshServer server(GetParam().script, GetParam().after);
    EXPECT_EQ(failureOf(server), GetParam().expectedError);
}

std::string payloadWithNameList(const std::string &list)
{
    return std::string("\x14") + std::string(16, 'c') + b::string(list);
}

const auto stayOpen = FakeSshServer::AfterScript::stayOpen;
const auto closeAfter = FakeSshServer::AfterScript::close;

const BrokenServerCase brokenServers[] = {
    {"NeverSpeaks", "", stayOpen, "The server did not identify itself within 0.25 s"},
    {"StopsInTheMiddleOfItsIdentification", "SSH-2.0-Half", stayOpen,
     "The server did not identify itself within 0.25 s"},
    {"NeverSendsItsOffer", "SSH-2.0-Lab_1.0\r\n", stayOpen,
     "The server did not send its key exchange offer within 0.25 s"},
    {"SpeaksHttp", "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n", closeAfter,
     "The server closed the connection before identifying itself"},
    {"ClosesAfterItsIdentification", "SSH-2.0-Lab_1.0\r\n", closeAfter,
     "The server closed the connection before sending its key exchange offer"},
    {"IdentificationTooLong", "SSH-2.0-" + std::string(300, 'a') + "\r\n", stayOpen,
     "The server's identification line is longer than 255 characters"},
    {"IdentificationTooLongWithoutItsEnd", "SSH-2.0-" + std::string(300, 'a'), stayOpen,
     "The server's identification line is longer than 255 characters"},
    {"EndlessLineBeforeTheIdentification", std::string(9000, 'x'), stayOpen,
     "The server sent a line longer than 8192 bytes before identifying itself; it does not look like an SSH server"},
    {"TooManyLinesBeforeTheIdentification",
     [] {
         std::string lines;
         for (int i = 0; i < 1100; ++i) lines += "hello\r\n";
         return lines;
     }(),
     stayOpen, "The server sent more than 1024 lines without identifying itself as an SSH server"},
    {"UnknownProtocolVersion", "SSH-3.0-Future\r\n", stayOpen,
     "The server speaks an unknown SSH protocol version: 3.0"},
    {"HugePacket", "SSH-2.0-Lab_1.0\r\n" + b::uint32(0x10000000) + "\x04", stayOpen,
     "The server's first packet claims 268435456 bytes, more than an SSH packet may hold; the server is not speaking SSH"},
    {"PaddingLongerThanThePacket", "SSH-2.0-Lab_1.0\r\n" + b::uint32(12) + "\x20" + std::string(12, 'p'), stayOpen,
     "The server's first packet is malformed: its padding is longer than the packet"},
    {"PacketCutShort", "SSH-2.0-Lab_1.0\r\n" + kexInitPacket().substr(0, 40), closeAfter,
     "The server closed the connection before sending its key exchange offer"},
    {"NameListLongerThanTheOffer",
     "SSH-2.0-Lab_1.0\r\n" +
         b::packet(std::string("\x14") + std::string(16, 'c') + b::uint32(5000) + "curve25519-sha256"),
     stayOpen, "The server's key exchange offer is cut short (in its key exchange methods)"},
    {"OfferWithoutItsLastLists", "SSH-2.0-Lab_1.0\r\n" + b::packet(payloadWithNameList("curve25519-sha256")), stayOpen,
     "The server's key exchange offer is cut short (in its host key types)"},
    {"EmptyNameInAList", "SSH-2.0-Lab_1.0\r\n" + b::packet(payloadWithNameList("curve25519-sha256,,x")), stayOpen,
     "The server's key exchange offer is malformed: it has an empty name in its list of key exchange methods"},
    {"ControlCharacterInAName", "SSH-2.0-Lab_1.0\r\n" + b::packet(payloadWithNameList("curve\x1b[31m")), stayOpen,
     "The server's key exchange offer is malformed: it has a name that is not printable ASCII in its list of key "
     "exchange methods"},
    {"AnotherMessageInsteadOfTheOffer", "SSH-2.0-Lab_1.0\r\n" + b::packet("\x15"), stayOpen,
     "The server sent message 21 where its key exchange offer was expected"},
    {"DisconnectsWithAReason",
     "SSH-2.0-Lab_1.0\r\n" +
         b::packet(std::string("\x01") + b::uint32(2) + b::string("Too many\x1b[5m users") + b::string("en")),
     closeAfter, "The server closed the connection: Too many[5m users"},
};

INSTANTIATE_TEST_SUITE_P(Servers, ServerAuditProbeFailures, testing::ValuesIn(brokenServers),
                         [](const testing::TestParamInfo<BrokenServerCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(ServerAuditProbe, AClosedPortFailsClearly)
{
    ClosedPort closed;
    try {
        ServerAuditor(quickTimeouts()).audit("127.0.0.1", closed.port());
        FAIL() << "a closed port was audited";
    } catch (const ServerAuditError &e) {
        EXPECT_EQ(std::string(e.what()),
                  "Could not reach 127.0.0.1:" + std::to_string(closed.port()) + ": Connection refused");
    }
}

TEST(ServerAuditProbe, AnUnknownHostOrMissingAddressFailsClearly)
{
    const ServerAuditor auditor(quickTimeouts());
    try {
        auditor.audit("no-such-host.invalid", 22);
        FAIL() << "an unknown host was audited";
    } catch (const ServerAuditError &e) {
        EXPECT_EQ(std::string(e.what()).rfind("Could not reach no-such-host.invalid:22: ", 0), 0u) << e.what();
    }
    EXPECT_THROW(auditor.audit("", 22), ServerAuditError);
    EXPECT_THROW(auditor.audit("127.0.0.1", 0), ServerAuditError);
}

TEST(KexInit, ReadsEveryListAndTheirDirections)
{
    std::string payload = std::string("\x14") + std::string(16, 'c');
    for (const char *list : {"k1,k2", "h", "c1", "c2,c3", "m1", "m2", "none", "zlib", "", "en"})
        payload += b::string(list);
    payload += std::string("\x01") + b::uint32(0) + "future";
    const KexInit offer = KexInit::parse(payload);
    EXPECT_EQ(offer.kexAlgorithms, (std::vector<std::string>{"k1", "k2"}));
    EXPECT_EQ(offer.ciphers(), (std::vector<std::string>{"c1", "c2", "c3"}));
    EXPECT_EQ(offer.macs(), (std::vector<std::string>{"m1", "m2"}));
    EXPECT_EQ(offer.compressionServerToClient, std::vector<std::string>{"zlib"});
    EXPECT_TRUE(offer.languagesClientToServer.empty());
    EXPECT_TRUE(offer.firstKexPacketFollows);
}

} // namespace
} // namespace zelvik::protect
