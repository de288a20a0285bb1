// The rules of the phone servers page and the server picker that need no widgets: typed
// addresses, sections, the import merge and its risks, the picker's arrangement.

#include "data/DevicePrefs.h"
#include "data/vault/HostMoves.h"
#include "mobile/hosts/PhoneImport.h"
#include "mobile/hosts/ServerPickerSheet.h"
#include "mobile/hosts/ServersLayout.h"
#include "mobile/hosts/ServersTexts.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace mobile::hosts;

namespace {

std::shared_ptr<vault::Host> addHost(vault::AppData &data, const QString &label, const QString &address,
                                     std::optional<QString> group = std::nullopt, QStringList tags = {})
{
    auto h = std::make_shared<vault::Host>();
    h->label = label;
    h->address = address;
    h->groupId = std::move(group);
    h->tags = std::move(tags);
    data.hosts.push_back(h);
    return h;
}

std::shared_ptr<vault::HostGroup> addGroup(vault::AppData &data, const QString &label,
                                           std::optional<QString> parent = std::nullopt)
{
    auto g = std::make_shared<vault::HostGroup>();
    g->label = label;
    g->parentId = std::move(parent);
    data.groups.push_back(g);
    return g;
}

TEST(QuickConnectText, OneUserOneHostAndAPortInRange)
{
    struct Case {
        const char *text;
        bool ok;
        const char *user;
        const char *host;
        std::optional<int> port;
    };
    const Case cases[] = {
        {"ssh root@web.example -p 2222", true, "root", "web.example", 2222},
        {"web.example", true, "", "web.example", std::nullopt},
        {"admin@10.0.0.5", true, "admin", "10.0.0.5", std::nullopt},
        {"[::1]", true, "", "::1", std::nullopt},
        {"ssh ops@[fe80::1%eth0] -p 22", true, "ops", "fe80::1%eth0", 22},
        {"ssh web -p 65535", true, "", "web", 65535},
        {"ssh web -p 1", true, "", "web", 1},
        {"ssh web -p 0", false, "", "", std::nullopt},
        {"ssh web -p 65536", false, "", "", std::nullopt},
        {"ssh web -p 99999999999", false, "", "", std::nullopt},
        {"a@b@c", false, "", "", std::nullopt},
        {"web:22", false, "", "", std::nullopt},
        {"my host", false, "", "", std::nullopt},
        {"[web]", false, "", "", std::nullopt},
        {"::1", false, "", "", std::nullopt},
        {"", false, "", "", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto target = ServersLayout::parseQuick(QString::fromUtf8(c.text));
        ASSERT_EQ(target.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(target->user, QString::fromUtf8(c.user));
        EXPECT_EQ(target->host, QString::fromUtf8(c.host));
        EXPECT_EQ(target->port, c.port);
    }
    // A bare name is offered only when nothing else is left to show.
    EXPECT_FALSE(ServersLayout::quickCandidate(QStringLiteral("web"), false));
    EXPECT_EQ(ServersLayout::quickCandidate(QStringLiteral("web"), true), QStringLiteral("web"));
    EXPECT_EQ(ServersLayout::quickCandidate(QStringLiteral("ssh root@web -p 22"), false), QStringLiteral("web"));
}

TEST(ServersSections, GroupingsFiltersAndServersInGroups)
{
    vault::AppData data;
    const ServersTexts texts(QStringLiteral("en"));
    const auto prod = addGroup(data, QStringLiteral("Prod"));
    const auto db = addGroup(data, QStringLiteral("db"), prod->id);
    const auto orphan = addGroup(data, QStringLiteral("Lost"), QStringLiteral("no-such-group"));
    addHost(data, QStringLiteral("web10"), QStringLiteral("10.0.0.10"), prod->id, {QStringLiteral("Web")});
    addHost(data, QStringLiteral("web2"), QStringLiteral("10.0.0.2"), prod->id,
            {QStringLiteral("web"), QStringLiteral("eu")});
    addHost(data, QStringLiteral("pg"), QStringLiteral("10.0.1.1"), db->id);
    addHost(data, QStringLiteral("laptop"), QStringLiteral("192.168.1.4"));

    vault::ListChoice byGroup{vault::ItemView::list, vault::ItemSort::nameAsc, vault::ItemGroupBy::group};
    ServersFilter top;
    auto parts = ServersLayout::parts(data, byGroup, top, texts);
    ASSERT_EQ(parts.groups.size(), 2u); // Prod and the group whose parent is gone
    EXPECT_EQ(parts.groups[0]->label, QStringLiteral("Lost"));
    ASSERT_EQ(parts.sections.size(), 1u);
    ASSERT_EQ(parts.sections[0].hosts.size(), 1u);
    EXPECT_EQ(parts.sections[0].hosts[0]->label, QStringLiteral("laptop"));

    top.serversInGroups = true;
    parts = ServersLayout::parts(data, byGroup, top, texts);
    EXPECT_EQ(parts.sections[0].hosts.size(), 4u);
    EXPECT_EQ(ServersLayout::shownGroup(data, *data.hosts[0], top, byGroup), prod);

    ServersFilter inProd;
    inProd.groupId = prod->id;
    parts = ServersLayout::parts(data, byGroup, inProd, texts);
    ASSERT_EQ(parts.groups.size(), 1u);
    EXPECT_EQ(parts.groups[0], db);
    ASSERT_EQ(parts.sections[0].hosts.size(), 2u);
    EXPECT_EQ(parts.sections[0].hosts[0]->label, QStringLiteral("web2")); // natural order

    // A filter on a group page reaches the groups below it; one substring of one field.
    inProd.query = QStringLiteral("pg");
    parts = ServersLayout::parts(data, byGroup, inProd, texts);
    ASSERT_EQ(parts.sections.size(), 1u);
    EXPECT_EQ(parts.sections[0].hosts[0]->label, QStringLiteral("pg"));
    inProd.query = QStringLiteral("db pg");
    EXPECT_TRUE(ServersLayout::parts(data, byGroup, inProd, texts).empty());

    vault::ListChoice byTag{vault::ItemView::list, vault::ItemSort::nameAsc, vault::ItemGroupBy::tag};
    parts = ServersLayout::parts(data, byTag, ServersFilter{}, texts);
    ASSERT_EQ(parts.sections.size(), 3u);
    EXPECT_EQ(parts.sections[0].title, QStringLiteral("eu"));
    EXPECT_EQ(parts.sections[1].title, QStringLiteral("web")); // first spelling in name order
    EXPECT_EQ(parts.sections[1].hosts.size(), 2u);
    EXPECT_EQ(parts.sections[2].title, QStringLiteral("No tag"));

    vault::ListChoice byEnvironment{vault::ItemView::list, vault::ItemSort::nameAsc, vault::ItemGroupBy::environment};
    prod->environment = QStringLiteral("production");
    parts = ServersLayout::parts(data, byEnvironment, ServersFilter{}, texts);
    ASSERT_EQ(parts.sections.size(), 2u);
    EXPECT_EQ(parts.sections[0].title, QStringLiteral("Production"));
    EXPECT_EQ(parts.sections[0].hosts.size(), 3u);
    EXPECT_EQ(parts.sections[1].title, QStringLiteral("No environment"));

    // The group menu counts connectable hosts at any depth.
    EXPECT_EQ(ServersLayout::hostsUnder(data, *prod).size(), 3u);
    data.hosts[2]->address.clear();
    EXPECT_EQ(ServersLayout::hostsUnder(data, *prod).size(), 2u);
}

TEST(ServersSections, AGroupNeverMovesIntoItsOwnDescendant)
{
    vault::AppData data;
    const auto a = addGroup(data, QStringLiteral("a"));
    const auto b = addGroup(data, QStringLiteral("b"), a->id);
    const auto c = addGroup(data, QStringLiteral("c"), b->id);
    EXPECT_EQ(vault::HostMoves::moveToGroup(data, {}, c->id, {a->id}), 0);
    EXPECT_EQ(vault::HostMoves::moveToGroup(data, {}, a->id, {a->id}), 0);
    EXPECT_FALSE(a->parentId);
    const auto targets = vault::HostMoves::moveTargets(data, std::nullopt, {a->id});
    EXPECT_TRUE(targets.empty());
}

wire::ImportedHost imported(const char *label, const char *address)
{
    wire::ImportedHost h;
    h.label = label;
    h.address = address;
    return h;
}

TEST(ImportMergeRules, RisksStayOutUnlessAllowedAndNothingIsRun)
{
    wire::ImportResult result;
    auto web = imported("web", "10.0.0.1");
    web.forwardAgent = true;
    web.username = "deploy";
    web.groupPath = {"Prod", "eu"};
    web.tags = {"web"};
    web.forwards.push_back(wire::ImportedForward{"local", std::string("0.0.0.0"), 8080, std::string("db"), 5432});
    web.forwards.push_back(wire::ImportedForward{"local", std::string("127.0.0.1"), 9090, std::nullopt, std::nullopt});
    web.forwards.push_back(wire::ImportedForward{"local", std::nullopt, 9091, std::nullopt, std::nullopt});
    web.identityFiles = {"/nonexistent/key"};
    result.hosts.push_back(web);
    auto tricky = imported("x\u202Ey", "$(touch /tmp/owned)");
    result.hosts.push_back(tricky);
    result.notes = {"line 7: unknown keyword"};

    const auto risks = ImportMerge::risks(result);
    ASSERT_EQ(risks.size(), 2u);
    EXPECT_EQ(risks[0].id, QStringLiteral("web|agent"));
    EXPECT_EQ(risks[1].id, QStringLiteral("web|local|0.0.0.0|8080"));

    vault::AppData data;
    const ImportSummary none = ImportMerge::apply(data, result, {}, std::nullopt);
    EXPECT_EQ(none.hostsAdded, 1);
    EXPECT_EQ(none.groupsAdded, 2);
    ASSERT_EQ(data.hosts.size(), 1u);
    EXPECT_FALSE(data.hosts[0]->ssh.agentForwarding);
    EXPECT_EQ(data.identity(data.hosts[0]->ssh.identityId)->username, QStringLiteral("deploy"));
    EXPECT_EQ(data.group(data.hosts[0]->groupId)->label, QStringLiteral("eu"));
    EXPECT_EQ(none.notes.first(), QStringLiteral("line 7: unknown keyword"));
    EXPECT_TRUE(none.notes.join(u'\n').contains(QStringLiteral("agent forwarding left out")));
    // The address with a blank is refused; the shell text in it is never run.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/owned")));

    vault::AppData again;
    const ImportSummary allowed = ImportMerge::apply(again, result, {QStringLiteral("web|agent")}, std::nullopt);
    EXPECT_EQ(again.hosts[0]->ssh.agentForwarding, true);
    EXPECT_EQ(allowed.hostsAdded, 1);
    // A second run finds the host by label and address and adds nothing.
    const ImportSummary twice = ImportMerge::apply(again, result, {}, std::nullopt);
    EXPECT_EQ(twice.hostsAdded, 0);
    EXPECT_EQ(twice.alreadyPresent, 1);
    EXPECT_EQ(again.hosts.size(), 1u);
}

TEST(PickerArrangement, RecentWordsTagsAndPickableHosts)
{
    vault::AppData data;
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    for (int i = 0; i < 7; ++i) {
        auto h = addHost(data, QStringLiteral("srv%1").arg(i), QStringLiteral("10.0.0.%1").arg(i));
        if (i < 6) h->lastConnected = base.addSecs(i * 60);
    }
    auto telnet = addHost(data, QStringLiteral("switch"), QStringLiteral("10.9.9.9"));
    telnet->protocol = vault::HostProtocol::telnet;
    addHost(data, QStringLiteral("blank"), QString());
    auto tagged = addHost(data, QStringLiteral("db one"), QStringLiteral("db1.example"), std::nullopt,
                          {QStringLiteral("postgres"), QStringLiteral("eu")});

    vault::ListChoice none{vault::ItemView::list, vault::ItemSort::nameAsc, vault::ItemGroupBy::none};
    auto arranged = ServerPicker::arrangePickable(data, {}, none);
    ASSERT_EQ(arranged.recent.size(), 5u);
    EXPECT_EQ(arranged.recent[0]->label, QStringLiteral("srv5"));
    ASSERT_EQ(arranged.sections.size(), 1u);
    EXPECT_EQ(arranged.sections[0].hosts.size(), 8u); // no Telnet host, no host without address

    arranged = ServerPicker::arrangePickable(data, QStringLiteral("db postgres"), none);
    EXPECT_TRUE(arranged.recent.empty());
    ASSERT_EQ(arranged.sections[0].hosts.size(), 1u);
    EXPECT_EQ(ServerPicker::tagHit(*tagged, QStringLiteral("postg")), QStringLiteral("postgres"));
    EXPECT_FALSE(ServerPicker::tagHit(*tagged, QStringLiteral("db1")));

    vault::ListChoice byTag{vault::ItemView::list, vault::ItemSort::nameAsc, vault::ItemGroupBy::tag};
    arranged = ServerPicker::arrangePickable(data, QStringLiteral("db"), byTag);
    ASSERT_EQ(arranged.sections.size(), 2u);
    EXPECT_EQ(ServerPicker::groupBys(data).size(), 4u);
}

TEST(PickerTexts, LanguageOfATagWithEnglishFallback)
{
    EXPECT_EQ(PickerTexts(QStringLiteral("it-IT")).t(QStringLiteral("recent")), QStringLiteral("Recenti"));
    EXPECT_EQ(PickerTexts(QStringLiteral("fr_CA")).t(QStringLiteral("noMatch")),
              QStringLiteral("Aucun serveur ne correspond."));
    EXPECT_EQ(PickerTexts(QStringLiteral("de")).t(QStringLiteral("sortAndGroup")), QStringLiteral("Sort and group"));
    EXPECT_EQ(PickerTexts(QStringLiteral("es")).t(QStringLiteral("nope")), QStringLiteral("nope"));
    // Counted texts follow the language's plural rules: French calls 0 singular.
    EXPECT_EQ(ServersTexts(QStringLiteral("fr")).count("serverCount", 0), QStringLiteral("0 serveur"));
    EXPECT_EQ(ServersTexts(QStringLiteral("en")).count("serverCount", 0), QStringLiteral("0 servers"));
}

} // namespace
