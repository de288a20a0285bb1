#include "data/imports/ImportMerge.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Identity.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vault;

namespace {

wire::ImportedHost importedHost(const char *label, const char *address, const char *user = nullptr)
{
    wire::ImportedHost host;
    host.label = label;
    host.address = address;
    host.protocol = "ssh";
    if (user) host.username = user;
    return host;
}

int notesOf(const ImportSummary &summary, ImportNote::Kind kind)
{
    return int(std::count_if(summary.notes.begin(), summary.notes.end(),
                             [kind](const ImportNote &note) { return note.kind == kind; }));
}

// A config with a group path, a key file, agent forwarding, a loopback and an open forward, and
// a label carrying escape and bidi characters.
wire::ImportResult officeConfig()
{
    wire::ImportResult result;
    auto lab = importedHost("lab", "10.1.0.5", "ops");
    lab.groupPath = {"Office", "Lab"};
    lab.port = 2222;
    lab.identityFiles = {"~/.ssh/id_lab"};
    auto bastion = importedHost("bastion", "bastion.example");
    bastion.forwardAgent = true;
    bastion.forwards = {wire::ImportedForward{"local", std::string("127.0.0.1"), 8080, std::string("intra"), 80},
                        wire::ImportedForward{"local", std::string("0.0.0.0"), 5432, std::string("db"), 5432}};
    auto hostile = importedHost("evil\x1b[2J\xe2\x80\xae", "10.9.9.9");
    result.hosts = {lab, bastion, hostile};
    result.notes = {"line 12: Match is not supported", "line 30: unknown option"};
    return result;
}

TEST(ImportMerge, RisksAreAskedPerHostAndForwardNeverForLoopback)
{
    wire::ImportResult result = officeConfig();
    auto web = importedHost("web", "10.0.0.1");
    web.forwards = {wire::ImportedForward{"local", std::nullopt, 9091, std::nullopt, std::nullopt},
                    wire::ImportedForward{"remote", std::string("localhost"), 9092, std::nullopt, std::nullopt},
                    wire::ImportedForward{"local", std::string("[::1]"), 9093, std::nullopt, std::nullopt}};
    result.hosts.push_back(web);
    const auto risks = importRisks(result);
    ASSERT_EQ(risks.size(), 2u) << "agent forwarding and the forward open to the network";
    EXPECT_EQ(risks[0].id, QStringLiteral("agent:1"));
    EXPECT_EQ(risks[0].kind, ImportRisk::Kind::agent);
    EXPECT_EQ(risks[0].host, QStringLiteral("bastion"));
    EXPECT_EQ(risks[1].id, QStringLiteral("forward:1:1"));
    EXPECT_EQ(risks[1].bindAddress, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(risks[1].bindPort, 5432);
}

TEST(ImportMerge, RefusedRisksStayOutAndEverythingLeftOutIsNoted)
{
    AppData data;
    QSignalSpy changes(&data, &AppData::updated);
    const auto summary = mergeImport(data, officeConfig(), {}, std::nullopt);
    EXPECT_EQ(changes.count(), 1) << "one step, one change";
    EXPECT_EQ(summary.serversAdded, 3);
    EXPECT_EQ(summary.groupsAdded, 2);
    EXPECT_EQ(summary.loginsAdded, 1) << "no empty login for hosts without user or password";
    EXPECT_EQ(summary.portRulesAdded, 1) << "the loopback forward is kept, the refused one is not";
    ASSERT_EQ(data.hosts.size(), 3u);
    EXPECT_FALSE(data.hosts[1]->ssh.agentForwarding.value_or(false));
    EXPECT_EQ(data.hosts[0]->ssh.port, 2222);
    EXPECT_EQ(data.group(data.hosts[0]->groupId)->label, QStringLiteral("Lab"));
    EXPECT_EQ(data.identity(data.hosts[0]->ssh.identityId)->username, QStringLiteral("ops"));
    EXPECT_EQ(data.hosts[2]->label, QStringLiteral("evil")) << "escape sequences and bidi controls are removed";
    // Parser notes first, then the refused agent and forward and the key file.
    ASSERT_EQ(summary.notes.size(), 5u);
    EXPECT_EQ(summary.notes[0].kind, ImportNote::Kind::parser);
    EXPECT_EQ(summary.notes[0].detail, QStringLiteral("line 12: Match is not supported"));
    EXPECT_EQ(notesOf(summary, ImportNote::Kind::agent), 1);
    EXPECT_EQ(notesOf(summary, ImportNote::Kind::forward), 1);
    EXPECT_EQ(notesOf(summary, ImportNote::Kind::keyFile), 1);
}

TEST(ImportMerge, AcceptedRisksAreKeptAndASecondRunAddsNothing)
{
    AppData data;
    const auto accepted = mergeImport(data, officeConfig(), {QStringLiteral("agent:1"), QStringLiteral("forward:1:1")},
                                      QStringLiteral("team-vault"));
    EXPECT_EQ(accepted.portRulesAdded, 2);
    EXPECT_TRUE(data.hosts[1]->ssh.agentForwarding.value_or(false));
    EXPECT_EQ(data.hosts[1]->vaultId, QStringLiteral("team-vault"));
    EXPECT_EQ(data.group(data.hosts[0]->groupId)->vaultId, QStringLiteral("team-vault"));

    QSignalSpy changes(&data, &AppData::updated);
    const auto again = mergeImport(data, officeConfig(), {}, QStringLiteral("team-vault"));
    EXPECT_EQ(again.serversAdded, 0);
    EXPECT_EQ(again.groupsAdded, 0) << "the groups of the first run are reused";
    EXPECT_EQ(again.alreadyPresent, 3);
    EXPECT_EQ(notesOf(again, ImportNote::Kind::duplicate), 3);
    EXPECT_EQ(data.hosts.size(), 3u);
    EXPECT_EQ(changes.count(), 0) << "nothing added, nothing changed";

    // Into another vault the same hosts are new.
    EXPECT_EQ(mergeImport(data, officeConfig(), {}, std::nullopt).serversAdded, 3);
}

TEST(ImportMerge, TwoHostsOfOneNameAreAskedAboutApart)
{
    wire::ImportResult result;
    for (const char *address : {"10.0.0.1", "10.0.0.2"}) {
        auto web = importedHost("web", address);
        web.forwardAgent = true;
        result.hosts.push_back(web);
    }
    AppData data;
    mergeImport(data, result, {QStringLiteral("agent:1")}, std::nullopt);
    ASSERT_EQ(data.hosts.size(), 2u);
    EXPECT_FALSE(data.hosts[0]->ssh.agentForwarding.value_or(false));
    EXPECT_TRUE(data.hosts[1]->ssh.agentForwarding.value_or(false));
}

TEST(ImportMerge, NothingOfTheFileIsRunOrTakenOverBlindly)
{
    const QString ran = QStringLiteral("/tmp/qv-import-merge-ran");
    QFile::remove(ran);
    wire::ImportResult result;
    auto tricky = importedHost("x\u202Ey", "$(touch /tmp/qv-import-merge-ran)");
    auto proxied = importedHost("inner", "10.0.0.9");
    proxied.proxy = wire::ImportedProxy{"http", "proxy.example", 3128};
    proxied.jumps = {wire::ImportedJump{std::nullopt, "jump.example", std::nullopt}};
    result.hosts = {tricky, proxied};
    AppData data;
    const auto summary = mergeImport(data, result, {}, std::nullopt);
    EXPECT_FALSE(QFile::exists(ran));
    ASSERT_EQ(data.hosts.size(), 1u) << "an address with a blank is refused";
    EXPECT_FALSE(data.hosts[0]->ssh.proxy) << "a proxy may stand for a command; it is noted, not taken";
    EXPECT_EQ(notesOf(summary, ImportNote::Kind::noAddress), 1);
    EXPECT_EQ(notesOf(summary, ImportNote::Kind::proxy), 1);
    ASSERT_EQ(notesOf(summary, ImportNote::Kind::jump), 1);
    EXPECT_EQ(summary.notes.back().detail, QStringLiteral("jump.example"));

    AppData empty;
    QSignalSpy changes(&empty, &AppData::updated);
    EXPECT_EQ(mergeImport(empty, wire::ImportResult{}, {}, std::nullopt).serversAdded, 0);
    EXPECT_EQ(changes.count(), 0);
}

// One server is one address (any case), port and user in one vault; the label does not count.
TEST(ImportMerge, AServerAlreadySavedIsMatchedByAddressPortAndUser)
{
    struct Case {
        const char *name;
        const char *label;
        const char *address;
        std::optional<uint16_t> port;
        const char *user;
        bool skipped;
    };
    const Case cases[] = {
        {"same server", "db", "db.example", 22, "ops", true},
        {"address in other case, port 22 implied", "db", "DB.Example", std::nullopt, "ops", true},
        {"other label", "database", "db.example", 22, "ops", true},
        {"other user", "db", "db.example", 22, "root", false},
        {"other port", "db", "db.example", 2200, "ops", false},
        {"other address", "db", "db2.example", 22, "ops", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppData data;
        wire::ImportResult first;
        first.hosts = {importedHost("db", "db.example", "ops")};
        mergeImport(data, first, {}, std::nullopt);
        wire::ImportResult second;
        auto host = importedHost(c.label, c.address, c.user);
        host.port = c.port;
        second.hosts = {host};
        const auto summary = mergeImport(data, second, {}, std::nullopt);
        EXPECT_EQ(summary.alreadyPresent, c.skipped ? 1 : 0);
        EXPECT_EQ(data.hosts.size(), c.skipped ? 1u : 2u);
    }
}

} // namespace
