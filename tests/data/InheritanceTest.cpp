#include "data/vault/AppData.h"
#include "data/vault/HostSettings.h"
#include "data/vault/Inherited.h"

#include <gtest/gtest.h>

using namespace vault;

namespace {

// A model with a top group, a group inside it and one host in the inner group; each case sets
// what it needs on the three levels and checks one resolution.
struct InheritanceTree {
    AppData data;
    std::shared_ptr<HostGroup> top = std::make_shared<HostGroup>();
    std::shared_ptr<HostGroup> inner = std::make_shared<HostGroup>();
    std::shared_ptr<Host> host = std::make_shared<Host>();

    InheritanceTree()
    {
        top->id = QStringLiteral("top");
        inner->id = QStringLiteral("inner");
        inner->parentId = top->id;
        host->id = QStringLiteral("self");
        host->groupId = inner->id;
        data.groups = {top, inner};
        data.hosts = {host};
    }
    std::shared_ptr<Identity> login(const QString &id, const QString &user)
    {
        auto identity = std::make_shared<Identity>();
        identity->id = id;
        identity->username = user;
        data.identities.push_back(identity);
        return identity;
    }
};

EnvVars env(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    EnvVars vars;
    for (const auto &[k, v] : pairs) vars.set(QString::fromLatin1(k), QString::fromLatin1(v));
    return vars;
}

struct Case {
    const char *name;
    std::function<void(InheritanceTree &)> setup;
    std::function<void(const InheritanceTree &)> check;
};

} // namespace

TEST(Inheritance, EffectiveSettingsFollowTheGroups)
{
    const Case cases[] = {
        {"no group: every default", [](InheritanceTree &t) { t.host->groupId = QStringLiteral("deleted"); },
         [](const InheritanceTree &t) {
             const Host &h = *t.host;
             EXPECT_EQ(t.data.effectivePort(h), 22);
             EXPECT_FALSE(t.data.effectiveIdentity(h));
             EXPECT_FALSE(t.data.effectiveAgent(h).forwarding);
             EXPECT_TRUE(t.data.effectiveAgent(h).confirm);
             EXPECT_FALSE(t.data.effectiveProxy(h));
             EXPECT_TRUE(t.data.effectiveChain(h).isEmpty());
             EXPECT_FALSE(t.data.effectiveCharset(h));
             EXPECT_EQ(t.data.effectiveTermType(h), QStringLiteral("xterm-256color"));
             EXPECT_EQ(t.data.effectiveKex(h), QStringLiteral("prefer"));
             EXPECT_FALSE(t.data.effectiveMosh(h).on);
             EXPECT_EQ(t.data.effectiveMosh(h).predict, QStringLiteral("adaptive"));
             EXPECT_FALSE(t.data.effectiveCodeAgent(h));
             EXPECT_FALSE(t.data.effectiveEnvironment(h));
             EXPECT_EQ(t.data.effectiveKeepalive(h, 42), 42);
         }},
        {"own port wins",
         [](InheritanceTree &t) {
             t.host->ssh.port = 2222;
             t.inner->ssh.port = 22;
         },
         [](const InheritanceTree &t) { EXPECT_EQ(t.data.effectivePort(*t.host), 2222); }},
        {"port from the grandparent", [](InheritanceTree &t) { t.top->ssh.port = 2200; },
         [](const InheritanceTree &t) { EXPECT_EQ(t.data.effectivePort(*t.host), 2200); }},
        {"a group loop ends the walk",
         [](InheritanceTree &t) {
             t.top->parentId = t.inner->id;
             t.top->ssh.port = 2300;
         },
         [](const InheritanceTree &t) {
             EXPECT_EQ(t.data.ancestors(t.host->groupId).size(), 2u);
             EXPECT_EQ(t.data.effectivePort(*t.host), 2300);
         }},
        {"own proxy of kind none means direct",
         [](InheritanceTree &t) {
             t.host->ssh.proxy = ProxySetting{};
             t.inner->ssh.proxy = ProxySetting{ProxyKind::socks5, QStringLiteral("p"), 1080, {}, {}, true};
         },
         [](const InheritanceTree &t) { EXPECT_FALSE(t.data.effectiveProxy(*t.host)); }},
        {"own proxy with a blank host is not replaced by the group's",
         [](InheritanceTree &t) {
             t.host->ssh.proxy = ProxySetting{ProxyKind::socks5, QStringLiteral("  "), 1080, {}, {}, true};
             t.inner->ssh.proxy = ProxySetting{ProxyKind::http, QStringLiteral("p"), 3128, {}, {}, true};
         },
         [](const InheritanceTree &t) { EXPECT_FALSE(t.data.effectiveProxy(*t.host)); }},
        {"terminal type outside the list",
         [](InheritanceTree &t) {
             t.host->ssh.termType = QStringLiteral("wyse");
             t.inner->ssh.termType = QStringLiteral("vt100");
         },
         [](const InheritanceTree &t) {
             EXPECT_EQ(t.data.effectiveTermType(*t.host), QStringLiteral("xterm-256color"));
         }},
        {"UTF-8 on the host reads as none",
         [](InheritanceTree &t) {
             t.host->ssh.charset = QStringLiteral("UTF-8");
             t.inner->ssh.charset = QStringLiteral("latin1");
         },
         [](const InheritanceTree &t) { EXPECT_FALSE(t.data.effectiveCharset(*t.host)); }},
        {"environment variables merge, nearest wins",
         [](InheritanceTree &t) {
             t.top->ssh.env = env({{"A", "1"}, {"B", "1"}});
             t.inner->ssh.env = env({{"B", "2"}});
             t.host->ssh.env = env({{"C", "3"}});
         },
         [](const InheritanceTree &t) {
             EXPECT_EQ(t.data.effectiveEnv(*t.host), env({{"A", "1"}, {"B", "2"}, {"C", "3"}}));
         }},
        {"an empty map cuts the levels above",
         [](InheritanceTree &t) {
             t.top->ssh.env = env({{"A", "1"}});
             t.inner->ssh.env = EnvVars();
             t.host->ssh.env = env({{"C", "3"}});
         },
         [](const InheritanceTree &t) {
             EXPECT_EQ(t.data.effectiveEnv(*t.host), env({{"C", "3"}}));
         }},
        {"a chain is cut at the host itself",
         [](InheritanceTree &t) {
             t.host->ssh.chainHostIds = QStringList{"a", "self", "b"};
         },
         [](const InheritanceTree &t) { EXPECT_EQ(t.data.effectiveChain(*t.host), QStringList{"a"}); }},
        {"blank mosh command falls through to the group's, trimmed",
         [](InheritanceTree &t) {
             t.host->ssh.moshCommand = QStringLiteral("  ");
             t.inner->ssh.moshCommand = QStringLiteral(" mosh-server new ");
         },
         [](const InheritanceTree &t) {
             EXPECT_EQ(t.data.effectiveMosh(*t.host).command, QStringLiteral("mosh-server new"));
         }},
        {"code agent outside the four turns the group's off",
         [](InheritanceTree &t) {
             t.host->ssh.codeAgent = QStringLiteral("vim");
             t.inner->ssh.codeAgent = QStringLiteral("claude");
         },
         [](const InheritanceTree &t) { EXPECT_FALSE(t.data.effectiveCodeAgent(*t.host)); }},
        {"startup script joins the snippet and the agent line",
         [](InheritanceTree &t) {
             auto snippet = std::make_shared<Snippet>();
             snippet->script = QStringLiteral("  ");
             t.data.snippets.push_back(snippet);
             t.inner->ssh.startupSnippetId = snippet->id;
             t.top->ssh.codeAgent = QStringLiteral("codex");
         },
         [](const InheritanceTree &t) { EXPECT_EQ(t.data.effectiveStartupScript(*t.host), QStringLiteral("codex")); }},
        {"a login that names nothing usable does not stop the walk",
         [](InheritanceTree &t) {
             t.login(QStringLiteral("empty"), QString());
             t.host->ssh.identityId = QStringLiteral("empty");
             t.inner->ssh.identityId = QStringLiteral("missing");
             t.top->ssh.identityId = t.login(QStringLiteral("root"), QStringLiteral("root"))->id;
         },
         [](const InheritanceTree &t) { EXPECT_EQ(t.data.effectiveIdentity(*t.host)->id, QStringLiteral("root")); }},
        {"automatic commands are the host's own, never inherited",
         [](InheritanceTree &t) { t.inner->ssh.autoCommands = false; },
         [](const InheritanceTree &t) { EXPECT_TRUE(t.data.autoCommands(*t.host)); }},
        {"environment tag from the groups",
         [](InheritanceTree &t) { t.top->environment = QStringLiteral("production"); },
         [](const InheritanceTree &t) {
             EXPECT_EQ(t.data.effectiveEnvironment(*t.host), QStringLiteral("production"));
         }},
        {"inherited view ignores the group's own level",
         [](InheritanceTree &t) {
             t.inner->ssh.port = 2201;
             t.top->ssh.port = 2202;
         },
         [](const InheritanceTree &t) { EXPECT_EQ(Inherited(t.data, t.inner->parentId).port(), 2202); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InheritanceTree tree;
        c.setup(tree);
        c.check(tree);
    }
}

TEST(Inheritance, HopsAndKnownHostsStayInTheirVault)
{
    AppData data;
    auto jump = std::make_shared<Host>();
    jump->address = QStringLiteral("bastion");
    jump->vaultId = QStringLiteral("team-a");
    auto target = std::make_shared<Host>();
    target->address = QStringLiteral("bastion");
    target->vaultId = QStringLiteral("team-b");
    target->ssh.chainHostIds = QStringList{jump->id};
    data.hosts = {jump, target};
    EXPECT_FALSE(data.vaultForHop(*target, QStringLiteral("bastion"), 22));
    target->vaultId = QStringLiteral("team-a");
    EXPECT_EQ(data.vaultForHop(*target, QStringLiteral("bastion"), 22), QStringLiteral("team-a"));

    auto personal = std::make_shared<KnownHost>();
    personal->host = QStringLiteral("srv");
    personal->openssh = QStringLiteral("ssh-ed25519 AAAA personal");
    auto team = std::make_shared<KnownHost>();
    team->host = QStringLiteral("srv");
    team->vaultId = QStringLiteral("team-a");
    team->openssh = QStringLiteral("ssh-ed25519 BBBB");
    data.knownHosts = {team, personal};
    EXPECT_EQ(
        data.knownHostFor(QStringLiteral("srv"), 22, QStringLiteral("ssh-ed25519 BBBB"), QStringLiteral("team-c")),
        personal);
    EXPECT_EQ(data.knownHostFor(QStringLiteral("srv"), 22, QStringLiteral(" ssh-ed25519   AAAA other "),
                                QStringLiteral("team-a")),
              personal);
}

TEST(Inheritance, ChoosingASavedLoginKeepsTheOwnLoginUntilTheFormIsSaved)
{
    AppData data;
    auto own = std::make_shared<Identity>();
    own->username = QStringLiteral("me");
    auto saved = std::make_shared<Identity>();
    saved->isVisible = true;
    data.identities = {own, saved};
    auto host = std::make_shared<Host>();
    host->ssh.identityId = own->id;
    data.hosts = {host};

    // The form edits a copy of the settings; cancelling drops the copy and the login is intact.
    SshSettings working = host->ssh.copy();
    const auto replaced = HostSettings::useSavedLogin(data, working, *saved);
    EXPECT_EQ(working.identityId, saved->id);
    EXPECT_EQ(replaced, own->id);
    EXPECT_TRUE(data.identity(own->id)) << "nothing is deleted before the save";

    // Saving applies the copy, then releases the login nobody uses any more.
    host->ssh = working;
    HostSettings::releaseReplacedLogin(data, *replaced);
    EXPECT_FALSE(data.identity(own->id));
}

TEST(Inheritance, FormFunctions)
{
    EXPECT_EQ(HostSettings::chainMove(QStringList{"a", "b", "c"}, 0, 2), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(HostSettings::chainMove(QStringList{"a", "b", "c"}, 2, 0), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(HostSettings::chainMove(QStringList{"a", "b"}, 5, 0), (QStringList{"a", "b"}));
    EXPECT_FALSE(HostSettings::chainRemove(QStringList{"a"}, QStringLiteral("a")));
    const auto rows = HostSettings::envFromRows({{"PATH", "/bin"}, {"1X", "y"}, {" ", "z"}, {"PATH", "/usr/bin"}});
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, env({{"PATH", "/usr/bin"}}));
    EXPECT_FALSE(HostSettings::envFromRows({{"9", "x"}}));
    EXPECT_EQ(HostSettings::codeAgentLine(QStringLiteral("claude"), QStringLiteral("~")), QStringLiteral("claude"));
    EXPECT_EQ(HostSettings::codeAgentLine(QStringLiteral("claude"), QStringLiteral("/srv/app")),
              QStringLiteral("cd '/srv/app' && claude"));
    EXPECT_EQ(HostSettings::codeAgentLine(QStringLiteral("codex"), QStringLiteral("~/my app")),
              QStringLiteral("cd ~/'my app' && codex"));
    EXPECT_EQ(HostSettings::codeAgentLine(QStringLiteral("codex"), QStringLiteral("/tmp/a\nb")),
              QStringLiteral("cd \"$(printf '/tmp/a\\012b')\" && codex"));
    EXPECT_TRUE(HostSettings::codeAgentLine(QStringLiteral("vim"), std::nullopt).isEmpty());
}
