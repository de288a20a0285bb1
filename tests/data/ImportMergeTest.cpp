#include "data/imports/ImportMerge.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Identity.h"
#include "data/vault/PortRule.h"
#include "data/vault/SshKey.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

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

// The key tests stand in for the core here: a "key" is a text that begins with the PEM line.
class FakeKeyTests {
public:
    FakeKeyTests() : _saved(importKeyTests())
    {
        importKeyTests().derivePublic = [](const QString &text) -> std::optional<QString> {
            if (!text.startsWith(QLatin1String("-----BEGIN"))) return std::nullopt;
            return QStringLiteral("ssh-ed25519 DERIVED");
        };
        importKeyTests().isPrivateKeyText = [](const QString &text) {
            return text.startsWith(QLatin1String("-----BEGIN"));
        };
    }
    ~FakeKeyTests() { importKeyTests() = _saved; }

private:
    ImportKeyTests _saved;
};

// A config with a group path, agent forwarding, a loopback and an open forward, a label carrying
// escape and bidi characters, and a host reached through two jump hosts, one of them in the file.
wire::ImportResult officeConfig()
{
    wire::ImportResult result;
    auto lab = importedHost("lab", "10.1.0.5", "ops");
    lab.groupPath = {"Office", "Lab"};
    lab.port = 2222;
    auto bastion = importedHost("bastion", "bastion.example");
    bastion.forwardAgent = true;
    bastion.forwards = {wire::ImportedForward{"local", std::string("127.0.0.1"), 8080, std::string("intra"), 80},
                        wire::ImportedForward{"local", std::string("0.0.0.0"), 5432, std::string("db"), 5432}};
    auto hostile = importedHost("evil\x1b[2J\xe2\x80\xae", "10.9.9.9");
    auto inner = importedHost("inner", "10.2.0.7");
    inner.jumps = {wire::ImportedJump{std::string("edge"), "gate.example", 2022},
                   wire::ImportedJump{std::nullopt, "bastion", std::nullopt}};
    inner.proxy = wire::ImportedProxy{"http", "proxy.example", 3128};
    result.hosts = {lab, bastion, hostile, inner};
    result.notes = {"line 12: Match is not supported", "line 30: unknown option"};
    return result;
}

TEST(ImportMerge, RisksNameTheEntryAndNeverALoopbackTunnel)
{
    wire::ImportResult result = officeConfig();
    auto web = importedHost("web", "10.0.0.1");
    web.forwards = {wire::ImportedForward{"local", std::nullopt, 9091, std::nullopt, std::nullopt},
                    wire::ImportedForward{"remote", std::string("localhost"), 9092, std::nullopt, std::nullopt},
                    wire::ImportedForward{"local", std::string("[::1]"), 9093, std::nullopt, std::nullopt},
                    wire::ImportedForward{"local", std::string("127.1.2.3"), 9094, std::nullopt, std::nullopt},
                    wire::ImportedForward{"local", std::string("127.0.0.1.evil"), 9095, std::nullopt, std::nullopt},
                    wire::ImportedForward{"dynamic", std::string("*"), 1080, std::nullopt, std::nullopt}};
    web.identityFiles = {"/home/u/.ssh/id_web"};
    result.hosts.push_back(web);
    const auto risks = importRisks(result);
    ASSERT_EQ(risks.size(), 5u);
    EXPECT_EQ(risks[0].id, QStringLiteral("bastion|agent"));
    EXPECT_EQ(risks[1].id, QStringLiteral("bastion|local|0.0.0.0|5432"));
    EXPECT_EQ(risks[1].bindPort, 5432);
    EXPECT_EQ(risks[2].id, QStringLiteral("web|local|127.0.0.1.evil|9095")) << "only a whole 127.x.y.z is local";
    EXPECT_EQ(risks[3].id, QStringLiteral("web|dynamic|*|1080"));
    EXPECT_EQ(risks[4].id, QStringLiteral("web|key|/home/u/.ssh/id_web")) << "a key file is read only when allowed";
    EXPECT_EQ(risks[4].kind, ImportRisk::Kind::keyFile);
}

TEST(ImportMerge, HostsComeWithLoginsProxiesChainsAndOnlyTheAcceptedRisks)
{
    FakeKeyTests keys;
    AppData data;
    auto saved = std::make_shared<Host>();
    saved->label = QStringLiteral("gate");
    saved->address = QStringLiteral("gate.example");
    data.hosts.push_back(saved);
    QSignalSpy changes(&data, &AppData::updated);
    const auto summary = applyImport(data, officeConfig(), {}, std::nullopt);
    EXPECT_EQ(changes.count(), 1) << "one step, one change";
    EXPECT_EQ(summary.serversAdded, 4) << "the jump host gate.example was found by its address";
    EXPECT_EQ(summary.groupsAdded, 2);
    EXPECT_EQ(summary.loginsAdded, 4) << "a hidden login for every new host";
    EXPECT_EQ(summary.chainsSet, 1);
    EXPECT_EQ(summary.portRulesAdded, 1) << "the loopback forward is kept, the refused one is not";
    ASSERT_EQ(data.hosts.size(), 5u);
    const auto &lab = data.hosts[1];
    EXPECT_EQ(lab->ssh.port, 2222);
    EXPECT_EQ(data.group(lab->groupId)->label, QStringLiteral("Lab"));
    EXPECT_EQ(data.identity(lab->ssh.identityId)->username, QStringLiteral("ops"));
    EXPECT_FALSE(data.identity(lab->ssh.identityId)->isVisible);
    EXPECT_FALSE(data.hosts[2]->ssh.agentForwarding.has_value()) << "not set, so it is inherited";
    EXPECT_EQ(data.hosts[3]->label, QStringLiteral("evil")) << "escape sequences and bidi controls are removed";
    const auto &inner = data.hosts[4];
    ASSERT_TRUE(inner->ssh.chainHostIds);
    EXPECT_EQ(*inner->ssh.chainHostIds, (QStringList{saved->id, data.hosts[2]->id})) << "outermost first";
    ASSERT_TRUE(inner->ssh.proxy);
    EXPECT_EQ(inner->ssh.proxy->kind, ProxyKind::http);
    EXPECT_EQ(inner->ssh.proxy->host, QStringLiteral("proxy.example"));
    EXPECT_EQ(inner->ssh.proxy->port, 3128);
    ASSERT_EQ(data.portRules.size(), 1u);
    EXPECT_EQ(data.portRules[0]->label, QStringLiteral("bastion 8080"));
    EXPECT_EQ(data.portRules[0]->destAddress, QStringLiteral("intra"));
    ASSERT_EQ(summary.notes.size(), 4u);
    EXPECT_EQ(summary.notes[0].detail, QStringLiteral("line 12: Match is not supported"));
    EXPECT_EQ(notesOf(summary, ImportNote::Kind::agent), 1);
    EXPECT_EQ(notesOf(summary, ImportNote::Kind::forward), 1);

    // The same file again with the risks allowed: nothing new but the tunnel now allowed.
    changes.clear();
    const auto again = applyImport(data, officeConfig(),
                                   {QStringLiteral("bastion|agent"), QStringLiteral("bastion|local|0.0.0.0|5432")},
                                   std::nullopt);
    EXPECT_EQ(again.serversAdded, 0);
    EXPECT_EQ(again.groupsAdded, 0);
    EXPECT_EQ(again.loginsAdded, 0);
    EXPECT_EQ(again.chainsSet, 0) << "a chain already there stays";
    EXPECT_EQ(again.alreadyPresent, 4);
    EXPECT_EQ(again.portRulesAdded, 1);
    const auto third = applyImport(data, officeConfig(), {QStringLiteral("bastion|local|0.0.0.0|5432")}, std::nullopt);
    EXPECT_EQ(third.portRulesAdded, 0) << "a rule for that host and port is not added twice";
    EXPECT_EQ(data.hosts.size(), 5u);

    // Into a shared vault the same hosts are new, and the jump host of the file is made there.
    const auto shared = applyImport(data, officeConfig(), {}, QStringLiteral("team"));
    EXPECT_EQ(shared.serversAdded, 4);
    EXPECT_EQ(data.hosts.back()->vaultId, QStringLiteral("team"));
}

TEST(ImportMerge, ASavedHostGetsAChainOnlyWhenItHadNone)
{
    AppData data;
    wire::ImportResult plain;
    plain.hosts = {importedHost("inner", "10.2.0.7")};
    applyImport(data, plain, {}, std::nullopt);
    ASSERT_EQ(data.hosts.size(), 1u);
    wire::ImportResult chained = plain;
    chained.hosts[0].jumps = {wire::ImportedJump{std::nullopt, "hop.example", std::nullopt}};
    const auto summary = applyImport(data, chained, {}, std::nullopt);
    EXPECT_EQ(summary.alreadyPresent, 1);
    EXPECT_EQ(summary.serversAdded, 1) << "the jump host";
    EXPECT_EQ(summary.chainsSet, 1);
    ASSERT_TRUE(data.hosts[0]->ssh.chainHostIds);
    EXPECT_EQ(data.hosts[0]->ssh.chainHostIds->size(), 1);
    chained.hosts[0].jumps = {wire::ImportedJump{std::nullopt, "other.example", std::nullopt}};
    EXPECT_EQ(applyImport(data, chained, {}, std::nullopt).chainsSet, 0);
}

// Key files: read only when allowed; missing ones passed over; the first that holds a key decides.
TEST(ImportMerge, KeyFilesAreReadOnlyWhenAllowedAndOnlyIntoThePersonalVault)
{
    FakeKeyTests keys;
    QTemporaryDir dir;
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return dir.filePath(name).toStdString();
    };
    const std::string missing = dir.filePath(QStringLiteral("gone")).toStdString();
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    const std::string folder = dir.filePath(QStringLiteral("folder")).toStdString();
    const std::string key = write(QStringLiteral("id_lab"), "-----BEGIN OPENSSH PRIVATE KEY-----\nAAA\n");
    write(QStringLiteral("id_lab.pub"), "  ssh-ed25519 FROMFILE lab\n\n");
    const std::string after = write(QStringLiteral("id_after"), "-----BEGIN OPENSSH PRIVATE KEY-----\nBBB\n");
    const std::string noPub = write(QStringLiteral("id_nopub"), "-----BEGIN OPENSSH PRIVATE KEY-----\nCCC\n");
    const std::string empty = write(QStringLiteral("empty"), "");
    const std::string big = write(QStringLiteral("big"), QByteArray(65'537, '-'));
    const std::string text = write(QStringLiteral("notes"), "hello");

    auto lab = importedHost("lab", "10.1.0.5");
    lab.identityFiles = {missing, folder, key, after};
    auto odd = importedHost("odd", "10.1.0.6");
    odd.identityFiles = {empty, big, text, noPub};
    wire::ImportResult result;
    result.hosts = {lab, odd};
    QSet<QString> allowed;
    for (const ImportRisk &risk : importRisks(result))
        if (risk.kind == ImportRisk::Kind::keyFile) allowed.insert(risk.id);

    AppData refused;
    const auto none = applyImport(refused, result, {}, std::nullopt);
    EXPECT_EQ(none.keysAdded, 0);
    EXPECT_EQ(notesOf(none, ImportNote::Kind::keyFile), 8) << "every path noted as not read";
    EXPECT_TRUE(refused.keys.empty());

    AppData data;
    const auto summary = applyImport(data, result, allowed, std::nullopt);
    EXPECT_EQ(summary.keysAdded, 2);
    ASSERT_EQ(data.keys.size(), 2u);
    EXPECT_EQ(data.keys[0]->label, QStringLiteral("id_lab"));
    EXPECT_EQ(data.keys[0]->publicKey, QStringLiteral("ssh-ed25519 FROMFILE lab")) << "trimmed";
    EXPECT_EQ(data.keys[1]->publicKey, QStringLiteral("ssh-ed25519 DERIVED")) << "derived without a .pub";
    EXPECT_EQ(data.identity(data.hosts[0]->ssh.identityId)->keyId, data.keys[0]->id);
    QStringList notAKey;
    for (const ImportNote &note : summary.notes)
        if (note.kind == ImportNote::Kind::notAKey) notAKey << note.detail;
    EXPECT_EQ(notAKey,
              (QStringList{QString::fromStdString(folder), QString::fromStdString(empty), QString::fromStdString(big),
                           QString::fromStdString(text)}))
        << "the missing file passes without a note; the file after the key is not read";

    // The same key file again finds the key already there.
    wire::ImportResult again;
    again.hosts = {importedHost("lab2", "10.1.0.9")};
    again.hosts[0].identityFiles = {key};
    const auto second = applyImport(data, again, {QStringLiteral("lab2|key|") + QString::fromStdString(key)},
                                    std::nullopt);
    EXPECT_EQ(second.keysAdded, 0);
    EXPECT_EQ(data.identity(data.hosts.back()->ssh.identityId)->keyId, data.keys[0]->id);

    // A shared vault never gets a copy of a private key.
    const auto shared = applyImport(data, again, {QStringLiteral("lab2|key|") + QString::fromStdString(key)},
                                    QStringLiteral("team"));
    EXPECT_EQ(shared.keysAdded, 0);
    EXPECT_EQ(notesOf(shared, ImportNote::Kind::keyShared), 1);
    EXPECT_FALSE(data.identity(data.hosts.back()->ssh.identityId)->keyId);
}

TEST(ImportMerge, AFailureHalfWayLeavesTheVaultAsItWas)
{
    FakeKeyTests keys;
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("id_x")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("-----BEGIN OPENSSH PRIVATE KEY-----\n");
    f.close();
    QDir(dir.path()).mkdir(QStringLiteral("id_x.pub")); // a public key that cannot be read
    const auto cases = [&] {
        std::vector<std::pair<const char *, wire::ImportResult>> list;
        wire::ImportResult badPub;
        badPub.hosts = {importedHost("a", "10.0.0.1"), importedHost("b", "10.0.0.2")};
        badPub.hosts[1].identityFiles = {dir.filePath(QStringLiteral("id_x")).toStdString()};
        list.emplace_back("an unreadable public key", badPub);
        wire::ImportResult badKind;
        badKind.hosts = {importedHost("a", "10.0.0.1"), importedHost("b", "10.0.0.2")};
        badKind.hosts[1].forwards = {wire::ImportedForward{"sideways", std::nullopt, 1, std::nullopt, std::nullopt}};
        list.emplace_back("a forward of no known kind", badKind);
        return list;
    }();
    for (const auto &[name, result] : cases) {
        SCOPED_TRACE(name);
        AppData data;
        QSignalSpy changes(&data, &AppData::updated);
        QSet<QString> all;
        for (const ImportRisk &risk : importRisks(result)) all.insert(risk.id);
        EXPECT_THROW(applyImport(data, result, all, std::nullopt), std::runtime_error);
        EXPECT_TRUE(data.hosts.empty());
        EXPECT_TRUE(data.identities.empty());
        EXPECT_TRUE(data.keys.empty());
        EXPECT_EQ(changes.count(), 0);
    }
}

TEST(ImportMerge, NothingOfTheFileIsRun)
{
    const QString ran = QStringLiteral("/tmp/qv-import-merge-ran");
    QFile::remove(ran);
    wire::ImportResult result;
    result.hosts = {importedHost("x\u202Ey", "$(touch /tmp/qv-import-merge-ran)")};
    AppData data;
    const auto summary = applyImport(data, result, {}, std::nullopt);
    EXPECT_FALSE(QFile::exists(ran));
    EXPECT_TRUE(data.hosts.empty()) << "an address with a blank is refused";
    EXPECT_EQ(notesOf(summary, ImportNote::Kind::noAddress), 1);

    AppData empty;
    QSignalSpy changes(&empty, &AppData::updated);
    EXPECT_EQ(applyImport(empty, wire::ImportResult{}, {}, std::nullopt).serversAdded, 0);
    EXPECT_EQ(changes.count(), 0);
}

// A host is saved already when its address and label are those of the entry, in that vault.
TEST(ImportMerge, ASavedHostIsMatchedByAddressAndLabelInItsVault)
{
    struct Case {
        const char *name;
        const char *label;
        const char *address;
        bool matched;
    };
    const Case cases[] = {
        {"same entry", "db", "db.example", true},
        {"other label", "database", "db.example", false},
        {"other address", "db", "db2.example", false},
        {"address in another case", "db", "DB.example", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppData data;
        wire::ImportResult first;
        first.hosts = {importedHost("db", "db.example", "ops")};
        applyImport(data, first, {}, std::nullopt);
        wire::ImportResult second;
        second.hosts = {importedHost(c.label, c.address, "root")};
        const auto summary = applyImport(data, second, {}, std::nullopt);
        EXPECT_EQ(summary.alreadyPresent, c.matched ? 1 : 0);
        EXPECT_EQ(data.hosts.size(), c.matched ? 1u : 2u);
    }
}

} // namespace
