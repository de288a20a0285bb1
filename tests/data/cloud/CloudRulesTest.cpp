#include "data/cloud/CloudProviders.h"

#include <gtest/gtest.h>

using namespace cloud;

namespace {

TEST(CloudRules, TextOfValuesAndTheAzureHost)
{
    EXPECT_EQ(cloudText(CloudJson("\tweb-1\n")), QStringLiteral("web-1"));
    EXPECT_EQ(cloudText(CloudJson("evil\x1b[2J\u202e")), QStringLiteral("evil"))
        << "control and bidi characters removed";
    EXPECT_EQ(cloudText(CloudJson(42)), QStringLiteral("42"));
    EXPECT_EQ(cloudText(CloudJson(2.0)), QStringLiteral("2.0"));
    EXPECT_EQ(cloudText(CloudJson(2.5)), QStringLiteral("2.5"));
    for (const CloudJson &empty : {CloudJson(true), CloudJson(nullptr), CloudJson::array({1}), CloudJson::object()})
        EXPECT_EQ(cloudText(empty), QString());
    EXPECT_EQ(cloudString(CloudJson(42)), QString());
    const struct {
        const char *url;
        bool same;
    } hosts[] = {
        {"https://management.azure.com/subscriptions?x=1", true},
        {"https://management.azure.com:443/subscriptions", true},
        {"http://management.azure.com/subscriptions", false},
        {"https://evil.example/subscriptions", false},
        {"https://management.azure.com:8443/subscriptions", false},
        {"https://user@management.azure.com/subscriptions", false},
    };
    for (const auto &h : hosts) EXPECT_EQ(cloudSameHost(QString::fromLatin1(h.url)), h.same) << h.url;
}

TEST(CloudRules, ErrorsByStatusAndTheirText)
{
    const struct {
        int status;
        CloudErrorKind kind;
    } cases[] = {{401, CloudErrorKind::badToken},
                 {403, CloudErrorKind::noPermission},
                 {429, CloudErrorKind::rateLimited},
                 {500, CloudErrorKind::server},
                 {404, CloudErrorKind::server}};
    for (const auto &c : cases) {
        EXPECT_EQ(cloudErrorFor(c.status).kind, c.kind);
        EXPECT_EQ(cloudErrorFor(c.status).status, c.status);
    }
    EXPECT_EQ(cloudErrorFor(401).text(), QStringLiteral("CloudError(badToken, 401)"));
    EXPECT_EQ(CloudError(CloudErrorKind::server).text(), QStringLiteral("CloudError(server)"));
    EXPECT_THROW(cloudJson(QStringLiteral("{nope")), CloudError);
}

// The operating system guessed from image texts, as the providers name their images.
TEST(CloudRules, SystemOfImageTexts)
{
    const struct {
        const char *text;
        const char *id; // nullptr: none
        const char *version;
        const char *family;
    } cases[] = {
        {"ubuntu/images/hvm-ssd/ubuntu-jammy-22.04-amd64-server", "ubuntu", "22.04", "linux"},
        {"0001-com-ubuntu-server-jammy 22_04-lts-gen2", "ubuntu", "22.04", "linux"},
        {"ubuntu-2204-lts", "ubuntu", "22.04", "linux"},
        {"debian-12-bookworm", "debian", "12", "linux"},
        {"rockylinux-9", "rocky", "9", "linux"},
        {"al2023-ami-2023.1.20230705.0-kernel-6.1-x86_64", "amzn", "2023", "linux"},
        {"windows-server-2022-dc", "windows", "2022", "windows"},
        {"Windows_Server-2019", "windows", "2019", "windows"},
        {"almalinux-9.3", "almalinux", "9.3", "linux"},
        {"opensuse-leap-15_5", "opensuse", "15.5", "linux"},
        {"archive", nullptr, "", ""},
        {"", nullptr, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto os = cloudSystemOf(QString::fromLatin1(c.text));
        if (!c.id) {
            EXPECT_FALSE(os);
            continue;
        }
        ASSERT_TRUE(os);
        EXPECT_EQ(os->id, QLatin1String(c.id));
        EXPECT_EQ(os->version, QLatin1String(c.version));
        EXPECT_EQ(os->family, QLatin1String(c.family));
    }
    EXPECT_FALSE(cloudSystemOf(QString(250, QLatin1Char('x')) + QStringLiteral(" ubuntu-22.04")))
        << "only 200 characters";
    EXPECT_EQ(DigitalOcean::systemOf(QStringLiteral("Rocky Linux"), QStringLiteral("9.3 x64"))->version,
              QStringLiteral("9.3"));
}

TEST(CloudRules, AddressesAndLinodesPrivateRanges)
{
    CloudMachine m;
    EXPECT_EQ(m.address(false), QString());
    m.ipv6 = QStringLiteral("::1");
    EXPECT_EQ(m.address(true), QStringLiteral("::1"));
    m.publicIp = QStringLiteral("1.1.1.1");
    m.privateIp = QStringLiteral("10.0.0.1");
    EXPECT_EQ(m.address(false), QStringLiteral("1.1.1.1"));
    EXPECT_EQ(m.address(true), QStringLiteral("10.0.0.1"));
    for (const char *yes : {"10.0.0.5", "172.16.0.1", "172.31.255.255", "192.168.1.1", "100.64.0.1"})
        EXPECT_TRUE(Linode::isPrivate(QString::fromLatin1(yes))) << yes;
    for (const char *no : {"172.32.0.1", "100.128.0.1", "192.169.0.1", "2600::1", "10.0.1"})
        EXPECT_FALSE(Linode::isPrivate(QString::fromLatin1(no))) << no;
}

// The stored credential's plain forms (a reference goes through the core, in the live test).
TEST(CloudRules, CredentialFormsKeepStoredSecretsWhenLeftBlank)
{
    const CloudProvider &aws = *cloudProvider(QStringLiteral("aws"));
    const QString stored = aws.secretOf({{QStringLiteral("accessKeyId"), QStringLiteral(" AKID ")},
                                         {QStringLiteral("secretAccessKey"), QStringLiteral("S")},
                                         {QStringLiteral("regions"), QStringLiteral("eu-west-1")}});
    EXPECT_EQ(stored, QStringLiteral(R"({"accessKeyId":"AKID","secretAccessKey":"S","regions":"eu-west-1"})"));
    const QString changed = aws.secretOf({{QStringLiteral("accessKeyId"), QStringLiteral("AKID")}}, stored);
    EXPECT_EQ(changed, QStringLiteral(R"({"accessKeyId":"AKID","secretAccessKey":"S"})"))
        << "the blank secret keeps its value, the cleared region is dropped";
    EXPECT_EQ(aws.publicFieldsOf(stored).value(QStringLiteral("regions")), QStringLiteral("eu-west-1"));
    EXPECT_FALSE(aws.publicFieldsOf(stored).contains(QStringLiteral("secretAccessKey")));
    EXPECT_TRUE(aws.fieldsOf(QStringLiteral("not json")).isEmpty());
    EXPECT_TRUE(aws.fieldsOf(QStringLiteral("[1]")).isEmpty());
    EXPECT_FALSE(aws.complete({{QStringLiteral("accessKeyId"), QStringLiteral(" ")},
                               {QStringLiteral("secretAccessKey"), QStringLiteral("x")}}));
    EXPECT_TRUE(aws.complete({{QStringLiteral("accessKeyId"), QStringLiteral("a")},
                              {QStringLiteral("secretAccessKey"), QStringLiteral("x")}}));
    const CloudProvider &token = *cloudProvider(QStringLiteral("hetzner"));
    EXPECT_EQ(token.secretOf({{QStringLiteral("token"), QString()}}, QStringLiteral("old")), QStringLiteral("old"));
    EXPECT_EQ(token.secretOf({{QStringLiteral("token"), QStringLiteral(" new ")}}, QStringLiteral("old")),
              QStringLiteral("new"));
    const CloudProvider &google = *cloudProvider(QStringLiteral("google"));
    const QString key = QStringLiteral(R"({"key":"{\"type\":\"service_account\",\"project_id\":\"my-project-123\"}"})");
    EXPECT_EQ(google.publicFieldsOf(key).value(QStringLiteral("project")), QStringLiteral("my-project-123"));
    for (const char *id : {"my-project-123", "corp:my-project"})
        EXPECT_TRUE(GoogleCloud::isProjectId(QString::fromLatin1(id))) << id;
    for (const char *id : {"My-Project", "abc", "project-", "my-project\n"})
        EXPECT_FALSE(GoogleCloud::isProjectId(QString::fromLatin1(id))) << id;
    QStringList names;
    for (const CloudProvider *p : cloudProviders()) names << p->name;
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("DigitalOcean"), QStringLiteral("Hetzner Cloud"), QStringLiteral("Linode"),
                           QStringLiteral("Vultr"), QStringLiteral("AWS"), QStringLiteral("Azure"),
                           QStringLiteral("Google Cloud"), QStringLiteral("Scaleway")}));
}

TEST(CloudRules, AwsXmlAnswersAndErrorCodes)
{
    const QString page = QStringLiteral(
        "<DescribeInstancesResponse><reservationSet><item><instancesSet>"
        "<item><instanceId>i-1</instanceId><instanceState><name>stopped</name></instanceState></item>"
        "<item><instanceState><name>running</name></instanceState></item>"
        "<item><instanceId>i-3</instanceId><networkInterfaceSet><item><ipv6AddressesSet><item><ipv6Address>2600::1"
        "</ipv6Address></item></ipv6AddressesSet></item></networkInterfaceSet></item>"
        "</instancesSet></item></reservationSet><nextToken></nextToken></DescribeInstancesResponse>");
    const auto parsed = Aws::parseInstances(page);
    ASSERT_EQ(parsed.machines.size(), 2u) << "a stopped one is listed, one without an id is not";
    EXPECT_EQ(parsed.machines[1].ipv6, QStringLiteral("2600::1"));
    EXPECT_FALSE(parsed.next);
    EXPECT_THROW(Aws::parseInstances(QStringLiteral("<Other/>")), CloudError);
    EXPECT_THROW(Aws::parseInstances(QStringLiteral("not xml")), CloudError);
    const CloudError denied = Aws::errorOf(
        {403,
         QStringLiteral("<Response><Errors><Error><Code>Client.UnauthorizedOperation</Code>"
                        "</Error></Errors></Response>")});
    EXPECT_EQ(denied.kind, CloudErrorKind::noPermission);
    EXPECT_EQ(denied.status, 403);
    const CloudError broken = Aws::errorOf({503, QStringLiteral("<html")});
    EXPECT_EQ(broken.kind, CloudErrorKind::server);
    EXPECT_EQ(broken.status, 503);
    const CloudProvider &aws = *cloudProvider(QStringLiteral("aws"));
    EXPECT_EQ(static_cast<const Aws &>(aws).regionsOf(
                  QStringLiteral(R"({"regions":"eu-west-1, us-east-1;eu-west-1 EU-WEST-1"})")),
              (QStringList{QStringLiteral("eu-west-1"), QStringLiteral("us-east-1")}));
}

} // namespace
