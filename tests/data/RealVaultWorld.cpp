// The items and views of RealVaultWorld.h.

#include "RealVaultWorld.h"

#include <nlohmann/json.hpp>

#include <map>

namespace real_vault_test {

using namespace vault;
using Json = nlohmann::ordered_json;

namespace {

QDateTime at(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs); }

// A trash time recent enough that loading does not purge the item as expired.
QDateTime lately() { return QDateTime::currentDateTimeUtc().addSecs(-3600); }

template<class T> ItemList<T> both(const ItemList<T> &live, const ItemList<T> &trashed)
{
    ItemList<T> all = live;
    all.insert(all.end(), trashed.begin(), trashed.end());
    return all;
}

// What the test compares: every field of an item in a form that does not depend on how the
// model names items (links become entity uuids) or holds secrets (references are revealed).
class View {
public:
    explicit View(const Model &model) : _model(model) { }

    Json id(const std::optional<QString> &id) const
    {
        return id ? Json(_model.uuidOf(*id).toStdString()) : Json(nullptr);
    }
    Json ids(const std::optional<QStringList> &list) const
    {
        if (!list) return nullptr;
        Json out = Json::array();
        for (const QString &item : *list) out.push_back(id(item));
        return out;
    }
    static Json text(const std::optional<QString> &value) { return value ? Json(value->toStdString()) : Json(nullptr); }
    static Json secret(const std::optional<QString> &value)
    {
        const auto plain = reveal(value);
        return plain ? Json(*plain) : Json(nullptr);
    }
    static Json time(const std::optional<QDateTime> &value)
    {
        return value ? Json(value->toMSecsSinceEpoch()) : Json(nullptr);
    }
    template<class V> static Json opt(const std::optional<V> &value) { return value ? Json(*value) : Json(nullptr); }

    Json proxy(const std::optional<ProxySetting> &proxy) const
    {
        if (!proxy) return nullptr;
        return Json{{"kind", enumName(proxy->kind).toStdString()},
                    {"host", proxy->host.toStdString()},
                    {"port", opt(proxy->port)},
                    {"username", proxy->username.toStdString()},
                    {"password", secret(proxy->password)},
                    {"remoteDns", proxy->remoteDns}};
    }

    Json ssh(const SshSettings &s) const
    {
        Json env = nullptr;
        if (s.env) {
            env = Json::array();
            for (const auto &[name, value] : s.env->entries()) env.push_back({name.toStdString(), value.toStdString()});
        }
        return Json{{"port", opt(s.port)},
                    {"termType", text(s.termType)},
                    {"kex", text(s.kex)},
                    {"useMosh", opt(s.useMosh)},
                    {"moshCommand", text(s.moshCommand)},
                    {"moshPredict", text(s.moshPredict)},
                    {"identityId", id(s.identityId)},
                    {"agentForwarding", opt(s.agentForwarding)},
                    {"agentAllKeys", opt(s.agentAllKeys)},
                    {"agentConfirm", opt(s.agentConfirm)},
                    {"proxy", proxy(s.proxy)},
                    {"startupSnippetId", id(s.startupSnippetId)},
                    {"chainHostIds", ids(s.chainHostIds)},
                    {"themeName", text(s.themeName)},
                    {"charset", text(s.charset)},
                    {"env", env},
                    {"keepaliveSecs", opt(s.keepaliveSecs)},
                    {"codeAgent", text(s.codeAgent)},
                    {"codeAgentDir", text(s.codeAgentDir)},
                    {"autoCommands", opt(s.autoCommands)}};
    }

    // The items of one kind by uuid, so that the order of the lists does not matter.
    template<class T, class F> Json byId(const ItemList<T> &items, F render) const
    {
        std::map<std::string, Json> sorted;
        for (const auto &item : items) sorted[_model.uuidOf(item->id).toStdString()] = render(*item);
        Json out = Json::object();
        for (auto &[key, value] : sorted) out[key] = std::move(value);
        return out;
    }

private:
    const Model &_model;
};

} // namespace

const std::vector<ItemType> &itemTypes()
{
    static const std::vector<ItemType> types = {
        {"keys",
         [](const Model &m) {
             const View v(m);
             return v.byId(both(m.data.keys, m.data.trashedKeys), [&](const SshKey &k) {
                 return Json{{"vaultId", View::text(k.vaultId)},
                             {"label", k.label.toStdString()},
                             {"privateKey", View::secret(k.privateKey)},
                             {"publicKey", k.publicKey.toStdString()},
                             {"passphrase", View::secret(k.passphrase)},
                             {"certificate", View::text(k.certificate)},
                             {"device", k.device ? k.device->toJson() : Json(nullptr)},
                             {"trashedAt", View::time(k.trashedAt)},
                             {"trashed", k.trashedAt.has_value()},
                             {"deviceOnly", k.deviceOnly},
                             {"elsewhere", k.elsewhere}};
             });
         }},
        {"identities",
         [](const Model &m) {
             const View v(m);
             return v.byId(m.data.identities, [&](const Identity &i) {
                 return Json{{"vaultId", View::text(i.vaultId)},
                             {"label", i.label.toStdString()},
                             {"username", i.username.toStdString()},
                             {"password", View::secret(i.password)},
                             {"keyId", v.id(i.keyId)},
                             {"isVisible", i.isVisible},
                             {"deviceOnly", i.deviceOnly},
                             {"elsewhere", i.elsewhere}};
             });
         }},
        {"snippets",
         [](const Model &m) {
             const View v(m);
             return v.byId(both(m.data.snippets, m.data.trashedSnippets), [&](const Snippet &s) {
                 return Json{{"vaultId", View::text(s.vaultId)},     {"label", s.label.toStdString()},
                             {"script", s.script.toStdString()},     {"package", View::text(s.package)},
                             {"trashedAt", View::time(s.trashedAt)}, {"targetIds", v.ids(s.targetIds)}};
             });
         }},
        {"groups",
         [](const Model &m) {
             const View v(m);
             return v.byId(both(m.data.groups, m.data.trashedGroups), [&](const HostGroup &g) {
                 Json cloud = nullptr;
                 if (g.cloud)
                     cloud = Json{{"provider", g.cloud->provider.toStdString()},
                                  {"token", View::secret(g.cloud->token)},
                                  {"key", g.cloud->key.toStdString()},
                                  {"tag", g.cloud->tag.toStdString()},
                                  {"private", g.cloud->isPrivate}};
                 return Json{{"vaultId", View::text(g.vaultId)},
                             {"label", g.label.toStdString()},
                             {"parentId", v.id(g.parentId)},
                             {"environment", View::text(g.environment)},
                             {"ssh", v.ssh(g.ssh)},
                             {"trashedAt", View::time(g.trashedAt)},
                             {"trashedHosts", v.ids(g.trashedHosts)},
                             {"trashedGroups", v.ids(g.trashedGroups)},
                             {"cloud", cloud}};
             });
         }},
        {"hosts",
         [](const Model &m) {
             const View v(m);
             return v.byId(both(m.data.hosts, m.data.trashedHosts), [&](const Host &h) {
                 return Json{{"vaultId", View::text(h.vaultId)},
                             {"address", h.address.toStdString()},
                             {"label", h.label.toStdString()},
                             {"groupId", v.id(h.groupId)},
                             {"environment", View::text(h.environment)},
                             {"tags", JsonFields::textList(h.tags)},
                             {"backspaceCtrlH", h.backspaceCtrlH},
                             {"ssh", v.ssh(h.ssh)},
                             {"lastConnected", View::time(h.lastConnected)},
                             {"trashedAt", View::time(h.trashedAt)},
                             {"createdAt", View::time(h.createdAt)},
                             {"protocol", enumName(h.protocol).toStdString()},
                             {"telnetPort", View::opt(h.telnetPort)},
                             {"os", h.os ? h.os->toJson() : Json(nullptr)},
                             {"osChoice", View::text(h.osChoice)},
                             {"serial", h.serial.toJson()},
                             {"cloud", h.cloud ? h.cloud->toVault() : Json(nullptr)},
                             {"rootPassword", View::secret(h.rootPassword)}};
             });
         }},
        {"port rules",
         [](const Model &m) {
             const View v(m);
             return v.byId(m.data.portRules, [&](const PortRule &r) {
                 return Json{{"vaultId", View::text(r.vaultId)},
                             {"kind", enumName(r.kind).toStdString()},
                             {"label", r.label.toStdString()},
                             {"hostId", v.id(r.hostId)},
                             {"bindAddress", r.bindAddress.toStdString()},
                             {"bindPort", r.bindPort},
                             {"destAddress", r.destAddress.toStdString()},
                             {"destPort", r.destPort}};
             });
         }},
        {"known hosts",
         [](const Model &m) {
             const View v(m);
             return v.byId(m.data.knownHosts, [&](const KnownHost &k) {
                 return Json{{"vaultId", View::text(k.vaultId)},
                             {"host", k.host.toStdString()},
                             {"port", k.port},
                             {"algorithm", k.algorithm.toStdString()},
                             {"fingerprint", k.fingerprint.toStdString()},
                             {"openssh", k.openssh.toStdString()}};
             });
         }},
        {"workgroups",
         [](const Model &m) {
             const View v(m);
             return v.byId(both(m.data.workgroups, m.data.trashedWorkgroups), [&](const Workgroup &w) {
                 Json windows = Json::array();
                 for (const SavedWindow &window : w.windows)
                     windows.push_back(window.toJson(
                         [&](const QString &hostId) { return std::optional<QString>(m.uuidOf(hostId)); }));
                 return Json{
                     {"label", w.label.toStdString()}, {"windows", windows}, {"trashedAt", View::time(w.trashedAt)}};
             });
         }},
        {"terminal themes",
         [](const Model &m) {
             const View v(m);
             return v.byId(m.data.themes, [&](const CustomTheme &t) { return t.toVaultJson(); });
         }},
        {"sensitive rules",
         [](const Model &m) {
             const View v(m);
             return v.byId(m.data.sensitiveRules,
                           [&](const SensitiveRuleItem &r) { return Json(r.rule.toStdString()); });
         }},
    };
    return types;
}

void fillEveryKind(AppData &d)
{
    auto key = std::make_shared<SshKey>();
    key->label = QStringLiteral("deploy");
    key->privateKey = QString::fromLatin1(kDeployPrivateKey);
    key->publicKey = QStringLiteral("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIdeploy deploy");
    key->passphrase = QStringLiteral("round-trip-passphrase");
    key->certificate = QStringLiteral("ssh-ed25519-cert-v01@openssh.com AAAAcert");
    d.keys.push_back(key);
    auto hardware = std::make_shared<SshKey>();
    hardware->label = QStringLiteral("hardware");
    hardware->publicKey = QStringLiteral("sk-ssh-ed25519@openssh.com AAAAhardware");
    hardware->device = DeviceKeyInfo{QStringLiteral("tag-1"), QStringLiteral("YubiKey 5"), false,
                                     QStringLiteral("linux")};
    d.keys.push_back(hardware);
    auto local = std::make_shared<SshKey>();
    local->label = QStringLiteral("this device only");
    local->privateKey = QStringLiteral("round-trip-local-private");
    local->publicKey = QStringLiteral("ssh-ed25519 AAAAlocal");
    local->passphrase = QStringLiteral("round-trip-local-passphrase");
    local->deviceOnly = true;
    d.keys.push_back(local);
    auto oldKey = std::make_shared<SshKey>();
    oldKey->label = QStringLiteral("old");
    oldKey->privateKey = QStringLiteral("round-trip-old-private");
    oldKey->publicKey = QStringLiteral("ssh-rsa AAAAold");
    oldKey->trashedAt = lately();
    d.trashedKeys.push_back(oldKey);

    auto login = std::make_shared<Identity>();
    login->label = QStringLiteral("ops");
    login->username = QStringLiteral("ops");
    login->password = QStringLiteral("round-trip-login-password");
    login->keyId = key->id;
    login->isVisible = true;
    d.identities.push_back(login);
    auto localLogin = std::make_shared<Identity>();
    localLogin->label = QStringLiteral("local login");
    localLogin->username = QStringLiteral("me");
    localLogin->password = QStringLiteral("round-trip-local-password");
    localLogin->isVisible = true;
    localLogin->deviceOnly = true;
    d.identities.push_back(localLogin);

    auto jump1 = std::make_shared<Host>();
    jump1->address = QStringLiteral("bastion-1.example");
    auto jump2 = std::make_shared<Host>();
    jump2->address = QStringLiteral("bastion-2.example");
    jump2->ssh.chainHostIds = QStringList(); // explicitly direct

    auto snippet = std::make_shared<Snippet>();
    snippet->label = QStringLiteral("restart");
    snippet->script = QStringLiteral("sudo systemctl restart app");
    snippet->package = QStringLiteral("maintenance");
    snippet->targetIds = QStringList{jump1->id, jump2->id};
    d.snippets.push_back(snippet);
    auto oldSnippet = std::make_shared<Snippet>();
    oldSnippet->label = QStringLiteral("old");
    oldSnippet->script = QStringLiteral("true");
    oldSnippet->trashedAt = lately();
    d.trashedSnippets.push_back(oldSnippet);

    auto parent = std::make_shared<HostGroup>();
    parent->label = QStringLiteral("production");
    parent->environment = QStringLiteral("production");
    SshSettings &s = parent->ssh;
    s.port = 2200;
    s.termType = QStringLiteral("xterm-256color");
    s.kex = QStringLiteral("curve25519-sha256");
    s.useMosh = true;
    s.moshCommand = QStringLiteral("mosh-server new -s");
    s.moshPredict = QStringLiteral("always");
    s.identityId = login->id;
    s.agentForwarding = true;
    s.agentAllKeys = false;
    s.agentConfirm = true;
    s.proxy = ProxySetting{ProxyKind::http,
                           QStringLiteral("proxy.example"),
                           3128,
                           QStringLiteral("proxy-user"),
                           QStringLiteral("round-trip-group-proxy-password"),
                           true};
    s.startupSnippetId = snippet->id;
    s.themeName = QStringLiteral("Night");
    s.charset = QStringLiteral("UTF-8");
    s.env = EnvVars();
    s.env->set(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    s.env->set(QStringLiteral("TZ"), QStringLiteral("UTC"));
    s.keepaliveSecs = 30;
    s.codeAgent = QStringLiteral("claude");
    s.codeAgentDir = QStringLiteral("/srv/app");
    parent->cloud = CloudLink{QStringLiteral("aws"), QStringLiteral("round-trip-cloud-token"), QStringLiteral("AKIA1"),
                              QStringLiteral("env"), true};
    d.groups.push_back(parent);
    auto child = std::make_shared<HostGroup>();
    child->label = QStringLiteral("web");
    child->parentId = parent->id;
    child->ssh.chainHostIds = QStringList{jump1->id};
    child->ssh.proxy = ProxySetting{}; // explicitly no proxy
    d.groups.push_back(child);

    auto host = std::make_shared<Host>();
    host->address = QStringLiteral("app.example");
    host->label = QStringLiteral("app");
    host->groupId = child->id;
    host->environment = QStringLiteral("staging");
    host->tags = {QStringLiteral("web"), QStringLiteral("eu")};
    host->backspaceCtrlH = true;
    host->ssh.port = 2222;
    host->ssh.identityId = login->id;
    host->ssh.proxy = ProxySetting{ProxyKind::socks5,
                                   QStringLiteral("socks.example"),
                                   1080,
                                   QStringLiteral("socks-user"),
                                   QStringLiteral("round-trip-host-proxy-password"),
                                   false};
    host->ssh.chainHostIds = QStringList{jump1->id, jump2->id};
    host->ssh.autoCommands = false;
    host->lastConnected = at("2026-12-01T10:20:30.456Z");
    host->createdAt = at("2026-01-02T03:04:05.678Z");
    host->os = ServerOs::fromJson(Json::parse(
        R"({"family":"linux","id":"debian","name":"Debian GNU/Linux","version":"12","kernel":"6.1.0","shell":"bash","pm":"apt","at":"2026-12-01T10:20:31.000Z"})"));
    host->osChoice = QStringLiteral("debian");
    host->cloud = CloudOrigin{QStringLiteral("aws:eu-west-1"), QStringLiteral("i-0abc"),
                              std::make_shared<const Json>(Json{{"region", "eu-west-1"}}), false};
    host->rootPassword = QStringLiteral("round-trip-root-password");
    auto telnet = std::make_shared<Host>();
    telnet->address = QStringLiteral("switch.example");
    telnet->protocol = HostProtocol::telnet;
    telnet->telnetPort = 2323;
    telnet->ssh.identityId = login->id;
    auto serial = std::make_shared<Host>();
    serial->label = QStringLiteral("console");
    serial->protocol = HostProtocol::serial;
    serial->serial.baudRate = 115200;
    serial->serial.dataBits = 7;
    serial->serial.parity = SerialParity::even;
    serial->serial.stopBits = 2;
    serial->serial.flowControl = SerialFlow::hardware;
    serial->serial.lineEnding = SerialLineEnding::crlf;
    serial->serial.localEcho = true;
    d.hosts = {jump1, jump2, host, telnet, serial};
    auto oldHost = std::make_shared<Host>();
    oldHost->address = QStringLiteral("old.example");
    oldHost->tags = {QStringLiteral("retired")};
    oldHost->trashedAt = lately();
    d.trashedHosts.push_back(oldHost);
    auto oldGroup = std::make_shared<HostGroup>();
    oldGroup->label = QStringLiteral("retired");
    oldGroup->trashedAt = lately();
    oldGroup->trashedHosts = {oldHost->id};
    oldGroup->trashedGroups = {child->id};
    d.trashedGroups.push_back(oldGroup);

    auto rule = std::make_shared<PortRule>();
    rule->kind = ForwardKind::remote;
    rule->label = QStringLiteral("web");
    rule->hostId = host->id;
    rule->bindAddress = QStringLiteral("0.0.0.0");
    rule->bindPort = 8080;
    rule->destAddress = QStringLiteral("localhost");
    rule->destPort = 80;
    d.portRules.push_back(rule);

    auto known = std::make_shared<KnownHost>();
    known->host = QStringLiteral("app.example");
    known->port = 2222;
    known->algorithm = QStringLiteral("ssh-ed25519");
    known->fingerprint = QStringLiteral("SHA256:abc");
    known->openssh = QStringLiteral("[app.example]:2222 ssh-ed25519 AAAAknown");
    d.knownHosts.push_back(known);

    auto workgroup = std::make_shared<Workgroup>();
    workgroup->label = QStringLiteral("morning");
    SavedTab tab;
    tab.layout = SplitTree<QString>::branch(true, {0.25, 0.75},
                                            {SplitTree<QString>::leaf(host->id), SplitTree<QString>::leaf(telnet->id)});
    tab.title = QStringLiteral("app");
    tab.focus = true;
    tab.kept = QStringLiteral("main");
    SavedWindow window;
    window.tabs = {tab};
    window.frame = SavedFrame{10, 20, 1200, 800, QStringLiteral("DP-1")};
    workgroup->windows = {window};
    d.workgroups.push_back(workgroup);
    auto oldWorkgroup = std::make_shared<Workgroup>();
    oldWorkgroup->label = QStringLiteral("evening");
    SavedTab single;
    single.layout = SplitTree<QString>::leaf(jump1->id);
    SavedWindow singleWindow;
    singleWindow.tabs = {single};
    oldWorkgroup->windows = {singleWindow};
    oldWorkgroup->trashedAt = lately();
    d.trashedWorkgroups.push_back(oldWorkgroup);

    auto theme = std::make_shared<CustomTheme>();
    theme->name = QStringLiteral("Night");
    theme->background = QStringLiteral("#101010");
    theme->foreground = QStringLiteral("#e0e0e0");
    theme->cursor = QStringLiteral("#ff8800");
    theme->selection = QStringLiteral("#334455");
    for (int i = 0; i < 16; ++i) theme->palette << QStringLiteral("#%1%1%1").arg(i * 16 + 15, 2, 16, QLatin1Char('0'));
    theme->input = QStringLiteral("#202020");
    d.themes.push_back(theme);
    auto sensitive = std::make_shared<SensitiveRuleItem>();
    sensitive->rule = QStringLiteral("token=\\S+");
    d.sensitiveRules.push_back(sensitive);
}

} // namespace real_vault_test
