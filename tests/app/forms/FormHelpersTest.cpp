// The helpers the desktop and phone host forms share: choice labels and inherited values, the
// port typed into a field, error texts, the one save check of both form kinds, the vault-change
// rule, parent choices and the list of hidden settings, in the app's languages.

#include "app/forms/service/ConnectionFields.h"
#include "app/forms/service/FormMore.h"
#include "app/forms/service/HostFormParts.h"
#include "app/forms/service/ParentChoices.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "l10n/gen/Texts.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/QStringPrint.h"

#include <gtest/gtest.h>

#include <ostream>

// Failures show texts as text.

namespace {

using forms::ConnectionFields;
using forms::FormMore;
using forms::HostFormParts;

const QString en = QStringLiteral("en");

std::shared_ptr<vault::HostGroup> groupIn(vault::AppData &data, const QString &label,
                                          std::optional<QString> parent = {}, std::optional<QString> vaultId = {})
{
    auto g = std::make_shared<vault::HostGroup>();
    g->label = label;
    g->parentId = std::move(parent);
    g->vaultId = std::move(vaultId);
    data.groups.push_back(g);
    return g;
}

TEST(ConnectionFieldsTest, PortFromTextTakesPlainDecimalPortsOnly)
{
    const struct {
        const char *text;
        std::optional<int> port;
    } cases[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"\t\n", std::nullopt},
        {"22", 22},
        {"  2222  ", 2222},
        {"1", 1},
        {"65535", 65535},
        {"0022", 22},
        {"0", 0},
        {"65536", 0},
        {"99999999999999999999", 0},
        {"22a", 0},
        {"a22", 0},
        {"-5", 0},
        {"+22", 0},
        {"0x16", 0},
        {"2 2", 0},
        {"22.0", 0},
        {"1e3", 0},
        {"٢٢", 0}, // Arabic-Indic digits are not a port either
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(ConnectionFields::portFromText(text), c.port) << c.text;
        EXPECT_EQ(ConnectionFields::validPortText(text), c.port != 0) << c.text;
    }
}

TEST(ConnectionFieldsTest, LabelsOfChoicesAndInheritedValues)
{
    const l10n::P4 p4(en);
    EXPECT_EQ(ConnectionFields::kexName(p4, std::nullopt), QStringLiteral("Post-quantum first"));
    EXPECT_EQ(ConnectionFields::kexName(p4, QStringLiteral("prefer")), QStringLiteral("Post-quantum first"));
    EXPECT_EQ(ConnectionFields::kexName(p4, QStringLiteral("something")), QStringLiteral("Post-quantum first"));
    EXPECT_EQ(ConnectionFields::kexName(p4, QStringLiteral("require")), QStringLiteral("Post-quantum only"));
    EXPECT_EQ(ConnectionFields::kexName(p4, QStringLiteral("classic")), QStringLiteral("Classic only"));

    EXPECT_EQ(ConnectionFields::proxyKindName(en, vault::ProxyKind::none), QStringLiteral("Direct connection"));
    EXPECT_EQ(ConnectionFields::proxyKindName(QStringLiteral("fr"), vault::ProxyKind::http),
              QStringLiteral("HTTP CONNECT"));
    EXPECT_EQ(ConnectionFields::proxyKindName(QStringLiteral("it"), vault::ProxyKind::socks5),
              QStringLiteral("SOCKS5"));
    EXPECT_EQ(ConnectionFields::proxyKindName(QStringLiteral("es"), vault::ProxyKind::none),
              QStringLiteral("Conexión directa"));

    EXPECT_EQ(ConnectionFields::onOff(en, true), QStringLiteral("On"));
    EXPECT_EQ(ConnectionFields::onOff(en, false), QStringLiteral("Off"));
    EXPECT_EQ(ConnectionFields::onOff(en, std::nullopt), QStringLiteral("Off"));
    EXPECT_EQ(ConnectionFields::followLabel(en, std::nullopt), QStringLiteral("Off"));
    EXPECT_EQ(ConnectionFields::followLabel(en, std::nullopt, true), QStringLiteral("On"));
    EXPECT_EQ(ConnectionFields::followLabel(en, true), QStringLiteral("From group: On"));
    EXPECT_EQ(ConnectionFields::followLabel(en, false, true), QStringLiteral("From group: Off"));
    EXPECT_EQ(ConnectionFields::followLabel(QStringLiteral("fr"), true), QStringLiteral("Du groupe\u00a0: Activé"));
    EXPECT_EQ(ConnectionFields::followLabel(QStringLiteral("es"), true), QStringLiteral("Del grupo: Activado"));
    EXPECT_EQ(ConnectionFields::followLabel(QStringLiteral("it"), false), QStringLiteral("Dal gruppo: Disattivo"));

    EXPECT_EQ(ConnectionFields::moshPredictName(en, QStringLiteral("always")), QStringLiteral("Always"));
    EXPECT_EQ(ConnectionFields::moshPredictName(en, QStringLiteral("never")), QStringLiteral("Never"));
    EXPECT_EQ(ConnectionFields::moshPredictName(en, std::nullopt), QStringLiteral("On a slow connection"));
}

TEST(ConnectionFieldsTest, SerialOperationsCanBeReplacedAndPutBack)
{
    ConnectionFields::serialAvailable() = [] { return true; };
    ConnectionFields::listSerialPorts() = []() -> QCoro::Task<std::vector<ConnectionFields::SerialPort>> {
        co_return std::vector<ConnectionFields::SerialPort>{{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FTDI")},
                                                            {QStringLiteral("/dev/ttyS0"), QString()}};
    };
    EXPECT_TRUE(ConnectionFields::serialAvailable()());
    const auto ports = testing_support::awaitTask(ConnectionFields::listSerialPorts()());
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].first, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(ports[1].second, QString());
    // Emptied, the operation is the default again the next time it is read.
    ConnectionFields::serialAvailable() = nullptr;
    EXPECT_TRUE(bool(ConnectionFields::serialAvailable()));
    ConnectionFields::resetSerialOperations();
}

TEST(HostFormPartsTest, NoKeyLabelNamesTheInheritedKey)
{
    vault::AppData data;
    auto key = std::make_shared<vault::SshKey>();
    key->label = QStringLiteral("deploy");
    auto unnamed = std::make_shared<vault::SshKey>();
    data.keys = {key, unnamed};
    auto login = std::make_shared<vault::Identity>();
    EXPECT_EQ(HostFormParts::noKeyLabel(en, data, nullptr), QStringLiteral("None"));
    EXPECT_EQ(HostFormParts::noKeyLabel(en, data, login), QStringLiteral("None")) << "no key id";
    login->keyId = QStringLiteral("gone");
    EXPECT_EQ(HostFormParts::noKeyLabel(en, data, login), QStringLiteral("None")) << "a missing key";
    login->keyId = key->id;
    EXPECT_EQ(HostFormParts::noKeyLabel(en, data, login), QStringLiteral("From group: deploy"));
    login->keyId = unnamed->id;
    EXPECT_EQ(HostFormParts::noKeyLabel(en, data, login), QStringLiteral("From group: Unnamed key"));
    EXPECT_EQ(HostFormParts::noKeyLabel(QStringLiteral("es"), data, login),
              QStringLiteral("Del grupo: Clave sin nombre"));
}

TEST(HostFormPartsTest, BothFormsRefuseAHostWithoutAnAddress)
{
    const auto host = [](const QString &address, vault::HostProtocol protocol = vault::HostProtocol::ssh) {
        vault::Host h;
        h.address = address;
        h.protocol = protocol;
        return h;
    };
    using P = forms::HostSaveProblem;
    struct Case {
        const char *name;
        vault::Host host;
        std::optional<P> problem;
    };
    vault::Host badPort = host(QStringLiteral("a.example"));
    badPort.ssh.port = 0;
    vault::Host badTelnet = host(QStringLiteral("a.example"), vault::HostProtocol::telnet);
    badTelnet.telnetPort = 65536;
    vault::Host badProxy = host(QStringLiteral("a.example"));
    badProxy.ssh.proxy = vault::ProxySetting{};
    badProxy.ssh.proxy->kind = vault::ProxyKind::socks5;
    badProxy.ssh.proxy->host = QStringLiteral("proxy");
    badProxy.ssh.proxy->port = 70000;
    vault::Host directProxy = badProxy;
    directProxy.ssh.proxy->kind = vault::ProxyKind::none;
    const Case cases[] = {
        {"ssh with an address", host(QStringLiteral("a.example")), std::nullopt},
        {"blanks around the address", host(QStringLiteral("  a.example ")), std::nullopt},
        {"ssh without an address", host(QString()), P::address},
        {"only blanks", host(QStringLiteral("   ")), P::address},
        {"telnet without an address", host(QString(), vault::HostProtocol::telnet), P::address},
        {"a space inside", host(QStringLiteral("a .example")), P::address},
        {"a tab inside", host(QStringLiteral("a\t.example")), P::address},
        {"serial needs none", host(QString(), vault::HostProtocol::serial), std::nullopt},
        {"port 0", badPort, P::port},
        {"telnet port 65536", badTelnet, P::port},
        {"proxy port out of range", badProxy, P::port},
        {"a direct proxy's port is not used", directProxy, std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(HostFormParts::hostSaveProblem(c.host), c.problem) << c.name;

    const auto texts = HostFormParts::problemTexts(en, P::address, host(QString()));
    EXPECT_EQ(texts.first, QStringLiteral("Address"));
    EXPECT_EQ(texts.second, QStringLiteral("Required"));
    EXPECT_EQ(HostFormParts::problemTexts(en, P::address, host(QStringLiteral("a b"))).second,
              QStringLiteral("An address has no spaces"));
    EXPECT_EQ(HostFormParts::problemTexts(QStringLiteral("it"), P::port, host(QString())).second,
              QStringLiteral("Da 1 a 65535"));
}

TEST(HostFormPartsTest, LeavingAVaultClearsWhatNamesItsItems)
{
    vault::Host host;
    host.address = QStringLiteral("a.example");
    host.groupId = QStringLiteral("g");
    host.ssh.identityId = QStringLiteral("login");
    host.ssh.chainHostIds = QStringList{QStringLiteral("hop")};
    host.ssh.startupSnippetId = QStringLiteral("snippet");
    host.ssh.port = 2200;
    HostFormParts::leaveVault(host);
    EXPECT_FALSE(host.groupId);
    EXPECT_FALSE(host.ssh.identityId);
    EXPECT_FALSE(host.ssh.chainHostIds);
    EXPECT_FALSE(host.ssh.startupSnippetId);
    EXPECT_EQ(host.ssh.port, 2200) << "settings that name no item stay";
    EXPECT_EQ(host.address, QStringLiteral("a.example"));

    vault::HostGroup group;
    group.parentId = QStringLiteral("p");
    group.ssh.identityId = QStringLiteral("login");
    group.ssh.chainHostIds = QStringList{};
    group.ssh.startupSnippetId = QStringLiteral("snippet");
    HostFormParts::leaveVault(group);
    EXPECT_FALSE(group.parentId);
    EXPECT_FALSE(group.ssh.identityId);
    EXPECT_FALSE(group.ssh.chainHostIds);
    EXPECT_FALSE(group.ssh.startupSnippetId);
}

TEST(ParentChoicesTest, NeitherTheGroupNorAnythingBelowItNorAnotherVault)
{
    vault::AppData data;
    // Stored out of order: the grandchild comes before its parent.
    const auto c = groupIn(data, QStringLiteral("C"), QStringLiteral("placeholder"));
    const auto a = groupIn(data, QStringLiteral("A"));
    const auto b = groupIn(data, QStringLiteral("B"), a->id);
    c->parentId = b->id;
    const auto d = groupIn(data, QStringLiteral("D"));
    const auto e = groupIn(data, QStringLiteral("E"), d->id);
    const auto team = groupIn(data, QStringLiteral("Team"), std::nullopt, QStringLiteral("team"));

    const auto names = [](const vault::ItemList<vault::HostGroup> &groups) {
        QStringList out;
        for (const auto &g : groups) out << g->label;
        return out;
    };
    EXPECT_EQ(names(forms::parentChoices(data, *a)), (QStringList{QStringLiteral("D"), QStringLiteral("E")}));
    EXPECT_EQ(names(forms::parentChoices(data, *b)),
              (QStringList{QStringLiteral("A"), QStringLiteral("D"), QStringLiteral("E")}));
    EXPECT_EQ(names(forms::parentChoices(data, *team)), QStringList{}) << "only groups of its own vault";
    vault::HostGroup fresh; // not stored yet
    EXPECT_EQ(names(forms::parentChoices(data, fresh)),
              (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D"),
                           QStringLiteral("E")}));
    // A loop in the stored parents still ends.
    a->parentId = c->id;
    EXPECT_EQ(names(forms::parentChoices(data, *b)), (QStringList{QStringLiteral("D"), QStringLiteral("E")}));
}

TEST(FormMoreTest, HiddenChangesPerProtocol)
{
    const auto hostOf = [](vault::HostProtocol protocol) {
        vault::Host h;
        h.protocol = protocol;
        return h;
    };
    // Every hidden setting set at once, to see which ones each kind of item names.
    vault::SshSettings all;
    all.useMosh = false;
    all.keepaliveSecs = 0;
    all.agentConfirm = true;
    all.chainHostIds = QStringList{};
    all.proxy = vault::ProxySetting{};
    all.kex = QStringLiteral("classic");
    all.themeName = QStringLiteral("Quorvane Dark");
    all.charset = QStringLiteral("UTF-8");
    all.termType = QStringLiteral("vt100");
    all.startupSnippetId = QStringLiteral("s");
    all.env = vault::EnvVars{};
    all.codeAgentDir = QStringLiteral("~/src");
    all.autoCommands = false;

    vault::Host ssh = hostOf(vault::HostProtocol::ssh);
    ssh.backspaceCtrlH = true;
    ssh.osChoice = QStringLiteral("debian");
    vault::Host telnet = hostOf(vault::HostProtocol::telnet);
    telnet.backspaceCtrlH = true;
    const vault::Host serial = hostOf(vault::HostProtocol::serial);
    const std::optional<QString> production = QStringLiteral("production");

    const struct {
        const char *name;
        const vault::Host *host;
        bool rootPassword;
        QStringList expected;
    } cases[] = {
        {"ssh host",
         &ssh,
         true,
         {"Mosh", "Keepalive", "Root password", "Agent forwarding", "Jump servers", "Proxy", "Key exchange", "Theme",
          "Character set", "Backspace sends Ctrl+H", "Terminal type", "Startup command", "Environment variables",
          "Agent", "Automatic commands", "Environment", "System"}},
        {"telnet host",
         &telnet,
         true,
         {"Protocol", "Root password", "Proxy", "Theme", "Character set", "Backspace sends Ctrl+H", "Startup command",
          "Environment"}},
        {"serial host", &serial, true, {"Protocol", "Theme", "Character set", "Environment"}},
        {"group",
         nullptr,
         false,
         {"Mosh", "Keepalive", "Agent forwarding", "Jump servers", "Proxy", "Key exchange", "Theme", "Character set",
          "Terminal type", "Startup command", "Environment variables", "Agent", "Environment"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormMore::hiddenChanges(en, all, production, c.host, c.rootPassword), c.expected) << c.name;

    // The cases the forms meet day to day.
    vault::SshSettings telnetSettings;
    telnetSettings.proxy = vault::ProxySetting{};
    telnetSettings.themeName = QStringLiteral("Solarized");
    vault::Host plainTelnet = hostOf(vault::HostProtocol::telnet);
    EXPECT_EQ(FormMore::hiddenChanges(en, telnetSettings, std::nullopt, &plainTelnet),
              (QStringList{QStringLiteral("Protocol"), QStringLiteral("Proxy"), QStringLiteral("Theme")}));
    vault::SshSettings serialSettings;
    serialSettings.proxy = vault::ProxySetting{};
    serialSettings.startupSnippetId = QStringLiteral("s");
    EXPECT_EQ(FormMore::hiddenChanges(en, serialSettings, std::nullopt, &serial), QStringList{"Protocol"});
    vault::SshSettings directChain;
    directChain.chainHostIds = QStringList{};
    EXPECT_EQ(FormMore::hiddenChanges(en, directChain, std::nullopt), QStringList{"Jump servers"});
    vault::SshSettings commandsOn;
    commandsOn.autoCommands = true;
    EXPECT_TRUE(FormMore::hiddenChanges(en, commandsOn, std::nullopt, &ssh).filter("Automatic").isEmpty());
    EXPECT_TRUE(FormMore::hiddenChanges(en, vault::SshSettings{}, std::nullopt, &plainTelnet).contains("Protocol"));
    EXPECT_EQ(FormMore::hiddenChanges(en, vault::SshSettings{}, std::nullopt, &serial, true), QStringList{"Protocol"})
        << "a serial host has no root password row";
    // In the user's language.
    EXPECT_EQ(FormMore::hiddenChanges(QStringLiteral("es"), telnetSettings, std::nullopt, &plainTelnet),
              (QStringList{QStringLiteral("Protocolo"), QStringLiteral("Proxy"), QStringLiteral("Tema")}));
    EXPECT_EQ(FormMore::hiddenChanges(QStringLiteral("fr"), all, std::nullopt, nullptr)[5],
              l10n::P4(QStringLiteral("fr")).kexLabel());
}

TEST(FormMoreTest, ShareGoesToTheTeamPageUntilThereIsASharedVault)
{
    vault::AppData data;
    int team = 0, move = 0;
    const auto share = [&] {
        FormMore::shareWithTeam(
            data, [&] { ++team; }, [&] { ++move; });
    };
    share();
    EXPECT_EQ(team, 1);
    vault::VaultRef personal;
    personal.id = QStringLiteral("p");
    personal.kind = QStringLiteral("personal");
    data.setVaults({personal});
    share();
    EXPECT_EQ(team, 2) << "the personal vault alone is nothing to share into";
    vault::VaultRef shared;
    shared.id = QStringLiteral("s");
    shared.kind = QStringLiteral("shared");
    data.setVaults({personal, shared});
    share();
    EXPECT_EQ(move, 1);
    EXPECT_EQ(team, 2);
    EXPECT_TRUE(FormMore::shareWithTeamShown());
}

TEST(FormMoreTest, HostAndGroupFormsRememberTheirMoreSectionsApart)
{
    appdata::DevicePrefs prefs;
    int told = 0;
    QObject::connect(&prefs, &appdata::DevicePrefs::changed, [&] { ++told; });
    FormMore::setFormMoreOpen(prefs, true, true);
    EXPECT_TRUE(prefs.groupFormMore);
    EXPECT_FALSE(prefs.serverFormMore);
    FormMore::setFormMoreOpen(prefs, true, false);
    FormMore::setFormMoreOpen(prefs, false, true);
    EXPECT_TRUE(prefs.serverFormMore);
    EXPECT_FALSE(prefs.groupFormMore);
    EXPECT_EQ(told, 3);
}

} // namespace
