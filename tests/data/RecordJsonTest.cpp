#include "data/vault/Host.h"
#include "data/vault/Models.h"
#include "data/vault/OsChoice.h"
#include "data/vault/RefusedItem.h"
#include "data/vault/ServerOs.h"
#include "data/vault/Workgroup.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace vault;

namespace {

Json parse(const char *text) { return Json::parse(text); }

Host sampleHost()
{
    Host host;
    host.id = QStringLiteral("h1");
    host.vaultId = QStringLiteral("team-vault");
    host.address = QStringLiteral("10.0.0.5");
    host.label = QStringLiteral("db");
    host.groupId = QStringLiteral("g1");
    host.environment = QStringLiteral("production");
    host.tags = {QStringLiteral("web"), QStringLiteral("eu")};
    host.backspaceCtrlH = true;
    host.ssh.port = 2222;
    host.ssh.identityId = QStringLiteral("i1");
    host.ssh.env = EnvVars();
    host.ssh.env->set(QStringLiteral("B"), QStringLiteral("2"));
    host.ssh.env->set(QStringLiteral("A"), QStringLiteral("1"));
    host.ssh.chainHostIds = QStringList{QStringLiteral("j1")};
    host.ssh.proxy = ProxySetting{ProxyKind::socks5,   QStringLiteral("proxy"), 1080,
                                  QStringLiteral("u"), QStringLiteral("p"),     false};
    host.ssh.autoCommands = false;
    host.lastConnected = QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC);
    host.createdAt = QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5), Qt::UTC);
    host.protocol = HostProtocol::telnet;
    host.telnetPort = 2323;
    host.osChoice = QStringLiteral("debian");
    host.serial.baudRate = 115200;
    host.rootPassword = QStringLiteral("secret");
    ServerOs os;
    os.family = QStringLiteral("linux");
    host.os = os;
    return host;
}

} // namespace

TEST(RecordJson, HostRoundTripKeepsItemFieldsAndDropsTheOthers)
{
    const Host host = sampleHost();
    const Json json = host.toJson();
    const Host back = Host::fromJson(Json::parse(json.dump()));
    EXPECT_EQ(back.toJson(), json);
    EXPECT_EQ(back.ssh, host.ssh);
    EXPECT_EQ(back.serial, host.serial);
    EXPECT_EQ(back.tags, host.tags);
    EXPECT_FALSE(back.vaultId);
    EXPECT_FALSE(back.environment);
    EXPECT_FALSE(back.os);
    EXPECT_FALSE(back.rootPassword);
    // Keys in the documented order; the env map keeps its insertion order.
    std::vector<std::string> keys;
    for (const auto &[key, value] : json.items()) keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "address", "label", "groupId", "tags", "backspaceCtrlH", "ssh",
                                        "lastConnected", "protocol", "telnetPort", "serial", "osChoice", "createdAt"}));
    EXPECT_EQ(json["ssh"]["env"].begin().key(), "B");
    EXPECT_EQ(json["ssh"].back(), false) << "autoCommands is written last";
}

TEST(RecordJson, HostFromSparseOrOddInput)
{
    const Host mosh = Host::fromJson(parse(R"({"protocol":"mosh"})"));
    EXPECT_EQ(mosh.protocol, HostProtocol::ssh);
    EXPECT_FALSE(mosh.id.isEmpty());
    EXPECT_TRUE(mosh.address.isEmpty());
    EXPECT_TRUE(mosh.tags.isEmpty());
    EXPECT_EQ(mosh.serial, SerialConfig());

    EXPECT_EQ(Host::fromJson(parse(R"({"osChoice":"  Darwin "})")).osChoice, QStringLiteral("macos"));
    EXPECT_FALSE(Host::fromJson(parse(R"({"osChoice":"plan9"})")).osChoice);
    EXPECT_FALSE(Host::fromJson(parse(R"({"lastConnected":"yesterday"})")).lastConnected);
    EXPECT_THROW(Host::fromJson(parse(R"({"address":5})")), JsonReadError);
    EXPECT_THROW(Host::fromJson(parse(R"({"backspaceCtrlH":"yes"})")), JsonReadError);
    EXPECT_THROW(Host::fromJson(parse(R"({"ssh":{"port":"22"}})")), JsonReadError);
}

TEST(RecordJson, SerialSettingsAreClampedAndDefaulted)
{
    const SerialConfig odd = SerialConfig::fromJson(parse(R"({"data_bits":9,"stop_bits":3,"parity":"mark"})"));
    EXPECT_EQ(odd.dataBits, 8);
    EXPECT_EQ(odd.stopBits, 1);
    EXPECT_EQ(odd.parity, SerialParity::none);
    EXPECT_EQ(SerialConfig::fromJson(parse(R"({"data_bits":4,"stop_bits":2})")).dataBits, 5);
    EXPECT_EQ(SerialConfig::fromJson(parse(R"({"stop_bits":2})")).stopBits, 2);
    EXPECT_EQ(SerialConfig().summary(), QStringLiteral("9600 8N1"));
}

TEST(RecordJson, SavedWindowsDropWhatCannotBeRead)
{
    const Json windows = parse(R"([
        {"frame":{"x":0,"y":0,"w":99,"h":500},"tabs":[{"kept":"","layout":{"pane":{"host":"a"}}}]},
        {"tabs":[{"layout":{"pane":{"nohost":1}}}]},
        {"tabs":[{"title":"t","focus":true,"layout":{"vertical":true,"sizes":[1,3],
            "children":[{"pane":{"host":"b"}},{"pane":{"host":"c"}},{"pane":7}]}}]}
    ])");
    Workgroup group;
    group.windows = Workgroup::windowsFromJson(windows);
    ASSERT_EQ(group.windows.size(), 2u);
    EXPECT_FALSE(group.windows[0].frame);
    EXPECT_FALSE(group.windows[0].tabs[0].kept);
    EXPECT_EQ(group.hostIds(), (QStringList{"a", "b", "c"}));
    const Json written = group.windows[1].toJson([](const QString &id) { return std::optional<QString>(id); });
    EXPECT_EQ(written["tabs"][0]["layout"]["sizes"], parse("[0.25,0.75]"));
    EXPECT_TRUE(Workgroup::windowsFromJson(parse(R"({"tabs":[]})")).empty());
}

TEST(RecordJson, RefusedItemsParseTheirKeys)
{
    struct Case {
        const char *key;
        std::optional<QString> itemId;
        std::optional<QString> name;
    };
    const Case cases[] = {
        {"plainid", QStringLiteral("plainid"), std::nullopt},
        {"ssh:h1", QStringLiteral("h1"), std::nullopt},
        {"taghost:h1:web", QStringLiteral("h1"), std::nullopt},
        {"tag:0b6f7a52-58a2-4d5e-9f3c-1d2e3f4a5b6c:web", std::nullopt, QStringLiteral("web")},
        {"pkg:docker", std::nullopt, QStringLiteral("docker")},
        {"other:x", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const RefusedItem item = RefusedItem::fromEntry(QString::fromLatin1(c.key), QStringLiteral("host"), QString());
        EXPECT_EQ(item.itemId, c.itemId) << c.key;
        EXPECT_EQ(item.name, c.name) << c.key;
    }
    EXPECT_EQ(RefusedItem::reasonOf(QStringLiteral("value out of range for u16")), RefusalReason::port);
    EXPECT_EQ(RefusedItem::reasonOf(QStringLiteral("Invalid Reference in port field")), RefusalReason::link);
    EXPECT_EQ(RefusedItem::reasonOf(QStringLiteral("disk full")), RefusalReason::other);
}

TEST(RecordJson, IdsAreBase36MicrosecondsAndACounter)
{
    QSet<QString> seen;
    const QRegularExpression form(QStringLiteral("^[0-9a-z]+[0-9]+$"));
    for (int i = 0; i < 1000; ++i) {
        const QString id = Models::newId();
        EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000) << "ids made in the same microsecond still differ";
    const QString id = Models::newId();
    const qint64 nowMicros = QDateTime::currentMSecsSinceEpoch() * 1000;
    // The first 10 base-36 digits carry the microseconds of this era.
    const qint64 micros = id.left(10).toLongLong(nullptr, 36);
    EXPECT_LT(std::llabs(micros - nowMicros), 10'000'000);
}

TEST(RecordJson, ServerOsIsCleanedAndShown)
{
    EXPECT_FALSE(ServerOs::fromJson(parse(R"({"family":"Linux"})")));
    EXPECT_FALSE(ServerOs::fromJson(parse(R"({"id":"x"})")));
    const auto os = ServerOs::fromJson(
        Json::parse(R"({"family":"linux","name":")" + std::string(70, 'n') + R"(","kernel":"a\tb\nc","id":5})"));
    ASSERT_TRUE(os);
    EXPECT_EQ(os->name.size(), 60);
    EXPECT_EQ(os->kernel, QStringLiteral("abc"));
    EXPECT_TRUE(os->id.isEmpty());
    ServerOs oracle;
    oracle.family = QStringLiteral("linux");
    oracle.name = QStringLiteral("Oracle Linux Server");
    oracle.version = QStringLiteral("9.3");
    EXPECT_EQ(oracle.displayName(), QStringLiteral("Oracle Linux 9.3"));
    const auto back = ServerOs::fromJson(oracle.toJson());
    EXPECT_TRUE(oracle.sameAs(back));
    EXPECT_FALSE(oracle.toJson().contains("kernel"));

    ServerOs debian;
    debian.family = QStringLiteral("linux");
    debian.id = QStringLiteral("debian");
    debian.name = QStringLiteral("Debian GNU/Linux");
    EXPECT_EQ(OsChoice::osShown(QStringLiteral("ubuntu"), debian)->name, QStringLiteral("Ubuntu"));
    EXPECT_EQ(OsChoice::osShown(QStringLiteral("linux"), debian)->name, QStringLiteral("Debian GNU/Linux"));
    EXPECT_FALSE(OsChoice::osShown(QStringLiteral("other"), debian));
    EXPECT_EQ(OsChoice::osChoiceLabel(QStringLiteral("de"), std::nullopt, std::nullopt), QStringLiteral("Automatic"));
}

TEST(RecordJson, TextsKeepEveryCharacterThroughJson)
{
    const QString cases[] = {
        QString(),
        QStringLiteral("plain ascii ~"),
        QString::fromUtf8("caf\xc3\xa9 \xc3\xbc"),
        QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac"),
        QString::fromUtf8("ok \xf0\x9f\x94\x91 key"),
        QString(QChar(0)) + QStringLiteral("x\x7f"),
        QString(100, QLatin1Char('a')),
        QString(100, QLatin1Char('a')) + QChar(0x80),
        QString(61, QLatin1Char('b')) + QChar(0xe9) + QString(40, QLatin1Char('c')),
    };
    for (const QString &value : cases) {
        EXPECT_EQ(JsonFields::utf8(value), value.toStdString());
        const Json object = Json::parse(Json{{"v", JsonFields::text(value)}}.dump());
        EXPECT_EQ(JsonFields::looseString(object, "v"), value);
        EXPECT_EQ(JsonFields::looseStringList(Json{{"v", Json::array({JsonFields::text(value)})}}, "v"),
                  QStringList{value});
    }
}
