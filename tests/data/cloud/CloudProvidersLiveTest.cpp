// Every provider through the real core library against the loopback stand-in. The answers below
// are shaped after each provider's published API reference (paging fields, error bodies, EC2's
// XML); the clients have not met the real services.
#include "core_api/Zelvik.h"
#include "core_api/modules/Cloud.h"
#include "data/cloud/CloudProviders.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/cloud/CloudStandIn.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace cloud;
using testing_support::awaitTask;

namespace {

QJsonObject route(const QString &host, const QString &path, const QJsonValue &body, int status = 200,
                  QJsonObject query = {}, QStringList without = {})
{
    QJsonObject r{{QStringLiteral("host"), host}, {QStringLiteral("path"), path}, {QStringLiteral("status"), status}};
    r.insert(QStringLiteral("body"),
             body.isString() ? body : QJsonValue(QString::fromUtf8(QJsonDocument(body.toObject()).toJson())));
    if (!query.isEmpty()) r.insert(QStringLiteral("query"), query);
    if (!without.isEmpty()) r.insert(QStringLiteral("without"), QJsonArray::fromStringList(without));
    return r;
}

QJsonObject parse(const char *json) { return QJsonDocument::fromJson(json).object(); }

std::vector<CloudMachine> list(const char *provider, const QString &credential)
{
    const CloudProvider *p = cloudProvider(QString::fromLatin1(provider));
    // A provider's fifty pages over TLS, under the sanitizer on a busy machine, took 33-39 s: the
    // limit only keeps a hung listing from holding the run.
    return awaitTask(p->machines(credential), 120000);
}

CloudErrorKind failureOf(const char *provider, const QString &credential, std::optional<int> *status = nullptr)
{
    try {
        list(provider, credential);
    } catch (const CloudError &e) {
        if (status) *status = e.status;
        return e.kind;
    }
    ADD_FAILURE() << provider << " listed without failing";
    return CloudErrorKind::server;
}

int requestsTo(const std::vector<QJsonObject> &requests, const QString &host)
{
    return int(std::count_if(requests.begin(), requests.end(),
                             [&](const QJsonObject &r) { return r.value(QStringLiteral("host")).toString() == host; }));
}

QJsonObject baseScenario()
{
    return QJsonObject{
        {QStringLiteral("tokens"),
         QJsonObject{{QStringLiteral("digitalocean"), QStringLiteral("do-read")},
                     {QStringLiteral("hetzner"), QStringLiteral("hz-read")},
                     {QStringLiteral("linode"), QStringLiteral("li-read")},
                     {QStringLiteral("vultr"), QStringLiteral("vu-read")},
                     {QStringLiteral("scaleway"), QStringLiteral("sw-secret")}}},
        {QStringLiteral("aws"),
         QJsonObject{{QStringLiteral("accessKeyId"), QStringLiteral("AKIDEXAMPLE")},
                     {QStringLiteral("secretAccessKey"), QStringLiteral("wJalrXUtnFEMI/K7MDENG")}}},
        {QStringLiteral("azure"),
         QJsonObject{{QStringLiteral("tenant"), QStringLiteral("contoso.onmicrosoft.com")},
                     {QStringLiteral("clientId"), QStringLiteral("app-1")},
                     {QStringLiteral("clientSecret"), QStringLiteral("s3cret")}}},
    };
}

class CloudLive : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    }
    qv::test::CloudStandIn standIn;
    void SetUp() override { ASSERT_TRUE(standIn.started()); }
};

TEST_F(CloudLive, DigitalOceanPagesByItsLinksAndNeverSendsTheTokenElsewhere)
{
    QJsonObject s = baseScenario();
    const QString host = QStringLiteral("digitalocean.cloud.test");
    QJsonArray routes;
    routes.append(route(host, QStringLiteral("/v2/droplets"), parse(R"({"droplets":[
        {"id":3164444,"name":"web-1","networks":{"v4":[{"ip_address":"10.128.0.2","type":"private"},
         {"ip_address":null,"type":"public"},{"ip_address":"104.236.32.182","type":"public"}],
         "v6":[{"ip_address":"2604:a880:0:1010::18a:a001","type":"public"}]},
         "image":{"distribution":"Ubuntu","name":"22.04 (LTS) x64"},"tags":["web","env:prod",7]}],
        "links":{"pages":{"next":"https://digitalocean.cloud.test/v2/droplets?page=2&per_page=200"}},"meta":{"total":2}})"),
                        200, {}, {QStringLiteral("page")}));
    routes.append(route(host, QStringLiteral("/v2/droplets"), parse(R"({"droplets":[
        {"id":3164444,"name":"again"},{"id":"3164445","name":42}],"links":{},"meta":{"total":2}})"),
                        200, QJsonObject{{QStringLiteral("page"), QStringLiteral("2")}}));
    s.insert(QStringLiteral("routes"), routes);
    standIn.setScenario(s);
    const auto machines = list("digitalocean", QStringLiteral("do-read"));
    ASSERT_EQ(machines.size(), 2u) << "the droplet on both pages once, with the first page's values";
    EXPECT_EQ(machines[0].id, QStringLiteral("3164444"));
    EXPECT_EQ(machines[0].name, QStringLiteral("web-1"));
    EXPECT_EQ(machines[0].publicIp, QStringLiteral("104.236.32.182"));
    EXPECT_EQ(machines[0].privateIp, QStringLiteral("10.128.0.2"));
    EXPECT_EQ(machines[0].ipv6, QStringLiteral("2604:a880:0:1010::18a:a001"));
    ASSERT_TRUE(machines[0].os);
    EXPECT_EQ(machines[0].os->id, QStringLiteral("ubuntu"));
    EXPECT_EQ(machines[0].os->version, QStringLiteral("22.04"));
    EXPECT_EQ(machines[0].tags, (QStringList{QStringLiteral("web"), QStringLiteral("env:prod")}));
    EXPECT_EQ(machines[1].name, QString()) << "a number is no name for DigitalOcean";

    // A next link to another host fails the listing; nothing is sent there.
    routes[0] = route(
        host, QStringLiteral("/v2/droplets"),
        parse(R"({"droplets":[],"links":{"pages":{"next":"https://evil.cloud.test/v2/droplets?page=2"}}})"));
    s.insert(QStringLiteral("routes"), routes);
    standIn.setScenario(s);
    EXPECT_EQ(failureOf("digitalocean", QStringLiteral("do-read")), CloudErrorKind::server);
    EXPECT_EQ(requestsTo(standIn.requests(), QStringLiteral("evil.cloud.test")), 0);
    // The core refuses such a URL by itself too, without sending the credential.
    const wire::CloudAnswer refused = awaitTask(
        core::cloud::cloudGet("digitalocean", "do-read", "https://evil.cloud.test/v2/droplets"));
    EXPECT_EQ(refused.error, "server");
    const wire::CloudAnswer http = awaitTask(
        core::cloud::cloudGet("digitalocean", "do-read", "http://digitalocean.cloud.test/v2/droplets"));
    EXPECT_EQ(http.error, "server");
    EXPECT_EQ(requestsTo(standIn.requests(), QStringLiteral("evil.cloud.test")), 0);
}

// The failures every provider shares: a bad token, no permission, a rate limit, a server error, a
// body that does not parse, and the stand-in gone.
TEST_F(CloudLive, FailuresAreNamedAsTheUserIsTold)
{
    const QString host = QStringLiteral("hetzner.cloud.test");
    struct Case {
        const char *name;
        int status;
        const char *body;
        const char *token;
        CloudErrorKind kind;
        std::optional<int> expectedStatus;
    };
    const Case cases[] = {
        {"bad token", 200, "{}", "wrong", CloudErrorKind::badToken, 401},
        {"no permission", 403, R"({"error":{"code":"forbidden","message":"insufficient permissions"}})", "hz-read",
         CloudErrorKind::noPermission, 403},
        {"rate limited", 429, R"({"error":{"code":"rate_limit_exceeded","message":"limit"}})", "hz-read",
         CloudErrorKind::rateLimited, 429},
        {"server error", 500, R"({"error":{"code":"server_error"}})", "hz-read", CloudErrorKind::server, 500},
        {"unparsable body", 200, "<html>maintenance</html>", "hz-read", CloudErrorKind::server, std::nullopt},
        {"no list", 200, R"({"servers":{}})", "hz-read", CloudErrorKind::server, std::nullopt},
        {"a number beyond a double", 200, R"({"servers":[],"meta":{"pagination":{"next_page":1e400}}})", "hz-read",
         CloudErrorKind::server, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject s = baseScenario();
        s.insert(QStringLiteral("routes"),
                 QJsonArray{route(host, QStringLiteral("/v1/servers"), QString::fromLatin1(c.body), c.status)});
        standIn.setScenario(s);
        std::optional<int> status;
        EXPECT_EQ(failureOf("hetzner", QString::fromLatin1(c.token), &status), c.kind);
        EXPECT_EQ(status, c.expectedStatus);
    }
    // Nothing listens: the provider cannot be reached.
    setenv("QUORVANE_CLOUD_CONNECT_TO", "127.0.0.1:1", 1);
    std::optional<int> status;
    EXPECT_EQ(failureOf("hetzner", QStringLiteral("hz-read"), &status), CloudErrorKind::network);
    EXPECT_FALSE(status);
    setenv("QUORVANE_CLOUD_CONNECT_TO", ("127.0.0.1:" + std::to_string(standIn.port())).c_str(), 1);
}

TEST_F(CloudLive, TheOtherJsonProvidersListAcrossTheirPages)
{
    QJsonObject s = baseScenario();
    QJsonArray routes;
    // Hetzner: meta.pagination.next_page; a label with and without value.
    routes.append(route(QStringLiteral("hetzner.cloud.test"), QStringLiteral("/v1/servers"), parse(R"({"servers":[
        {"id":42,"name":"db-1","public_net":{"ipv4":{"ip":"1.2.3.4"},"ipv6":{"ip":"2001:db8::/64"}},
         "private_net":[{"ip":""},{"ip":"10.0.0.2"}],"image":{"os_flavor":"debian","os_version":"12","name":"debian-12"},
         "labels":{"env":"prod","backup":""}}],"meta":{"pagination":{"page":1,"next_page":2}}})"),
                        200,
                        QJsonObject{{QStringLiteral("page"), QStringLiteral("1")},
                                    {QStringLiteral("per_page"), QStringLiteral("50")}}));
    routes.append(route(QStringLiteral("hetzner.cloud.test"), QStringLiteral("/v1/servers"),
                        parse(R"({"servers":[{"id":43,"name":7}],"meta":{"pagination":{"page":2,"next_page":null}}})"),
                        200, QJsonObject{{QStringLiteral("page"), QStringLiteral("2")}}));
    // Linode: page and pages.
    routes.append(route(QStringLiteral("linode.cloud.test"), QStringLiteral("/v4/linode/instances"), parse(R"({"data":[
        {"id":123,"label":"li-1","ipv4":["192.168.139.2","45.79.1.2"],"ipv6":"2600:3c00::f03c:91ff:fe24:3a2f/128",
         "image":"linode/rocky9","tags":["a"]}],"page":1,"pages":2,"results":2})"),
                        200,
                        QJsonObject{{QStringLiteral("page"), QStringLiteral("1")},
                                    {QStringLiteral("page_size"), QStringLiteral("500")}}));
    routes.append(route(QStringLiteral("linode.cloud.test"), QStringLiteral("/v4/linode/instances"),
                        parse(R"({"data":[{"id":124,"label":"li-2","ipv4":["100.64.0.1"]}],"page":2,"pages":2})"), 200,
                        QJsonObject{{QStringLiteral("page"), QStringLiteral("2")}}));
    // Vultr: cursors, placeholder addresses of an instance being set up.
    routes.append(route(QStringLiteral("vultr.cloud.test"), QStringLiteral("/v2/instances"), parse(R"({"instances":[
        {"id":"cb676a46","label":"","hostname":"vu-host","main_ip":"0.0.0.0","internal_ip":"10.1.96.3","v6_main_ip":"::",
         "os":"Ubuntu 22.04 LTS x64","tags":["x"]}],"meta":{"total":2,"links":{"next":"bmV4dA==","prev":""}}})"),
                        200, QJsonObject{{QStringLiteral("per_page"), QStringLiteral("500")}},
                        {QStringLiteral("cursor")}));
    routes.append(
        route(QStringLiteral("vultr.cloud.test"), QStringLiteral("/v2/instances"),
              parse(R"({"instances":[{"id":"cb676a47","label":"vu-2"}],"meta":{"links":{"next":"bmV4dA=="}}})"), 200,
              QJsonObject{{QStringLiteral("cursor"), QStringLiteral("bmV4dA==")}}));
    // Scaleway: two servers in fr-par-1 over two pages, every other zone empty.
    routes.append(route(QStringLiteral("scaleway.cloud.test"), QStringLiteral("/instance/v1/zones/fr-par-1/servers"),
                        parse(R"({"servers":[
        {"id":"11111111-1111-1111-1111-111111111111","name":"sw-1","public_ips":[{"address":"2001:bc8::1","family":"inet6"},
         {"address":"51.15.1.1","family":"inet"}],"private_ip":"10.2.0.1","image":{"name":"Ubuntu 22.04 Jammy Jellyfish"},"tags":["t"]}],
        "total_count":2})"),
                        200,
                        QJsonObject{{QStringLiteral("page"), QStringLiteral("1")},
                                    {QStringLiteral("per_page"), QStringLiteral("100")}}));
    routes.append(route(
        QStringLiteral("scaleway.cloud.test"), QStringLiteral("/instance/v1/zones/fr-par-1/servers"),
        parse(
            R"({"servers":[{"id":"22222222-2222-2222-2222-222222222222","name":"","hostname":"sw-2"}],"total_count":2})"),
        200, QJsonObject{{QStringLiteral("page"), QStringLiteral("2")}}));
    routes.append(route(QStringLiteral("scaleway.cloud.test"), QString(), parse(R"({"servers":[],"total_count":0})")));
    s.insert(QStringLiteral("routes"), routes);
    standIn.setScenario(s);

    const auto hetzner = list("hetzner", QStringLiteral("hz-read"));
    ASSERT_EQ(hetzner.size(), 2u);
    EXPECT_EQ(hetzner[0].ipv6, QStringLiteral("2001:db8::1"));
    EXPECT_EQ(hetzner[0].privateIp, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(hetzner[0].tags, (QStringList{QStringLiteral("backup"), QStringLiteral("env=prod")}))
        << "in the answer's order (the fixture's keys are sorted)";
    ASSERT_TRUE(hetzner[0].os);
    EXPECT_EQ(hetzner[0].os->name, QStringLiteral("Debian"));
    EXPECT_EQ(hetzner[1].name, QStringLiteral("7")) << "Hetzner takes a number's text";

    const auto linode = list("linode", QStringLiteral("li-read"));
    ASSERT_EQ(linode.size(), 2u);
    EXPECT_EQ(linode[0].publicIp, QStringLiteral("45.79.1.2"));
    EXPECT_EQ(linode[0].privateIp, QStringLiteral("192.168.139.2"));
    EXPECT_EQ(linode[0].ipv6, QStringLiteral("2600:3c00::f03c:91ff:fe24:3a2f"));
    EXPECT_EQ(linode[1].privateIp, QStringLiteral("100.64.0.1"));

    const auto vultr = list("vultr", QStringLiteral("vu-read"));
    ASSERT_EQ(vultr.size(), 2u) << "the repeated cursor ends the listing";
    EXPECT_EQ(vultr[0].name, QStringLiteral("vu-host"));
    EXPECT_EQ(vultr[0].publicIp, QString());
    EXPECT_EQ(vultr[0].ipv6, QString());
    EXPECT_EQ(vultr[0].address(false), QStringLiteral("10.1.96.3"));

    standIn.clearRequests();
    const auto scaleway = list("scaleway", QStringLiteral("sw-secret"));
    ASSERT_EQ(scaleway.size(), 2u);
    EXPECT_EQ(scaleway[0].publicIp, QStringLiteral("51.15.1.1"));
    EXPECT_EQ(scaleway[0].ipv6, QStringLiteral("2001:bc8::1"));
    EXPECT_EQ(scaleway[1].name, QStringLiteral("sw-2"));
    const auto requests = standIn.requests();
    EXPECT_EQ(requests.size(), 11u) << "two pages of fr-par-1, one request for each of the nine other zones";
    for (const QJsonObject &r : requests) EXPECT_TRUE(r.value(QStringLiteral("xAuthToken")).toBool());
}

TEST_F(CloudLive, AScalewayZoneWhoseTotalIsZeroEndsAfterItsFirstFullPage)
{
    QJsonObject s = baseScenario();
    QJsonArray servers;
    for (int i = 0; i < 100; ++i)
        servers.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("sw-%1").arg(i)},
                                   {QStringLiteral("name"), QStringLiteral("node-%1").arg(i)},
                                   {QStringLiteral("private_ip"), QStringLiteral("10.3.0.%1").arg(i + 1)}});
    QJsonArray routes;
    // A full page of 100 whose total_count reads 0: the zone ends there, and page 2 would fail.
    routes.append(route(QStringLiteral("scaleway.cloud.test"), QStringLiteral("/instance/v1/zones/fr-par-1/servers"),
                        QJsonObject{{QStringLiteral("servers"), servers}, {QStringLiteral("total_count"), 0}}, 200,
                        QJsonObject{{QStringLiteral("page"), QStringLiteral("1")}}));
    routes.append(route(QStringLiteral("scaleway.cloud.test"), QStringLiteral("/instance/v1/zones/fr-par-1/servers"),
                        parse(R"({"message":"page 2 was asked"})"), 500));
    routes.append(route(QStringLiteral("scaleway.cloud.test"), QString(), parse(R"({"servers":[],"total_count":0})")));
    s.insert(QStringLiteral("routes"), routes);
    standIn.setScenario(s);
    const auto machines = list("scaleway", QStringLiteral("sw-secret"));
    ASSERT_EQ(machines.size(), 100u);
    EXPECT_EQ(machines[99].name, QStringLiteral("node-99"));
    EXPECT_EQ(standIn.requests().size(), 10u) << "one request for each of the ten zones";
}

QString awsXml(const char *root, const QString &inner)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<%1 xmlns=\"http://ec2.amazonaws.com/doc/2016-11-15/\">"
               "<requestId>59dbff89-35bd-4eac-99ed-be587EXAMPLE</requestId>%2</%1>")
        .arg(QLatin1String(root), inner);
}

QString awsInstance(const QString &id, const QString &image, const char *state, const QString &extra = {})
{
    return QStringLiteral("<item><instanceId>%1</instanceId><imageId>%2</imageId><instanceState><code>16</code><name>%3"
                          "</name></instanceState><privateIpAddress>10.0.0.%4</privateIpAddress>%5</item>")
        .arg(id, image, QLatin1String(state), QString::number(id.size()), extra);
}

TEST_F(CloudLive, AwsSignsEveryRequestAndReadsRegionsPagesAndImages)
{
    QJsonObject s = baseScenario();
    QJsonArray routes;
    const QString east = QStringLiteral("us-east-1.aws.cloud.test");
    const QString west = QStringLiteral("eu-west-1.aws.cloud.test");
    routes.append(route(
        east, QStringLiteral("/"),
        awsXml("DescribeRegionsResponse",
               QStringLiteral(
                   "<regionInfo><item><regionName>eu-west-1</regionName><regionEndpoint>ec2.eu-west-1.amazonaws.com"
                   "</regionEndpoint><optInStatus>opt-in-not-required</optInStatus></item>"
                   "<item><regionName>af-south-1</regionName><optInStatus>not-opted-in</optInStatus></item>"
                   "<item><regionName>bogus</regionName></item></regionInfo>")),
        200, QJsonObject{{QStringLiteral("Action"), QStringLiteral("DescribeRegions")}}));
    // 250 instances over two pages, each with its own image: DescribeImages asks for the first 200.
    QString page1, page2;
    for (int i = 0; i < 250; ++i) {
        const QString id = QStringLiteral("i-%1").arg(i, 4, 10, QLatin1Char('0'));
        const QString image = QStringLiteral("ami-%1").arg(i, 4, 10, QLatin1Char('0'));
        QString extra;
        if (i == 0)
            extra = QStringLiteral(
                "<ipAddress>54.1.2.3</ipAddress><tagSet><item><key>Name</key><value>web</value></item>"
                "<item><key>env</key><value/></item><item><key>aws:cloudformation:stack-name</key>"
                "<value>x</value></item><item><key>team</key><value>ops</value></item></tagSet>");
        if (i == 1) extra = QStringLiteral("<platform>windows</platform><platformDetails>Windows</platformDetails>");
        (i < 125 ? page1 : page2) +=
            QStringLiteral("<item><reservationId>r-%1</reservationId><instancesSet>%2</instancesSet></item>")
                .arg(i)
                .arg(awsInstance(id, image, i == 2 ? "terminated" : "running", extra));
    }
    routes.append(
        route(west, QStringLiteral("/"),
              awsXml("DescribeInstancesResponse",
                     QStringLiteral("<reservationSet>%1</reservationSet><nextToken>tok2</nextToken>").arg(page1)),
              200, QJsonObject{{QStringLiteral("Action"), QStringLiteral("DescribeInstances")}},
              {QStringLiteral("NextToken")}));
    routes.append(route(
        west, QStringLiteral("/"),
        awsXml("DescribeInstancesResponse", QStringLiteral("<reservationSet>%1</reservationSet>").arg(page2)), 200,
        QJsonObject{{QStringLiteral("Action"), QStringLiteral("DescribeInstances")},
                    {QStringLiteral("NextToken"), QStringLiteral("tok2")}}));
    QString images;
    for (int i = 0; i < 200; ++i)
        images +=
            QStringLiteral(
                "<item><imageId>ami-%1</imageId><name>ubuntu/images/hvm-ssd/ubuntu-jammy-22.04-amd64-server</name>"
                "<description>Canonical</description></item>")
                .arg(i, 4, 10, QLatin1Char('0'));
    routes.append(route(west, QStringLiteral("/"),
                        awsXml("DescribeImagesResponse", QStringLiteral("<imagesSet>%1</imagesSet>").arg(images)), 200,
                        QJsonObject{{QStringLiteral("Action"), QStringLiteral("DescribeImages")}}));
    s.insert(QStringLiteral("routes"), routes);
    standIn.setScenario(s);

    const QString credential = QStringLiteral(
        R"({"accessKeyId":"AKIDEXAMPLE","secretAccessKey":"wJalrXUtnFEMI/K7MDENG"})");
    const auto machines = list("aws", credential);
    ASSERT_EQ(machines.size(), 249u) << "the terminated one is left out";
    EXPECT_EQ(machines[0].name, QStringLiteral("web"));
    EXPECT_EQ(machines[0].tags, (QStringList{QStringLiteral("env"), QStringLiteral("team:ops")}));
    EXPECT_EQ(machines[0].publicIp, QStringLiteral("54.1.2.3"));
    ASSERT_TRUE(machines[0].os);
    EXPECT_EQ(machines[0].os->version, QStringLiteral("22.04"));
    ASSERT_TRUE(machines[1].os);
    EXPECT_EQ(machines[1].os->family, QStringLiteral("windows")) << "the platform wins over the image";
    EXPECT_EQ(machines[2].name, QStringLiteral("i-0003")) << "named by its id";
    EXPECT_FALSE(machines.back().os) << "its image is past the first 200";
    const auto requests = standIn.requests();
    ASSERT_EQ(requests.size(), 4u);
    const QJsonObject describeImages = requests[3].value(QStringLiteral("query")).toObject();
    EXPECT_TRUE(describeImages.contains(QStringLiteral("ImageId.200")));
    EXPECT_FALSE(describeImages.contains(QStringLiteral("ImageId.201")));

    // A wrong secret: the stand-in's own signature check refuses it with EC2's AuthFailure.
    std::optional<int> status;
    EXPECT_EQ(
        failureOf("aws",
                  QStringLiteral(R"({"accessKeyId":"AKIDEXAMPLE","secretAccessKey":"nope","regions":"eu-west-1"})"),
                  &status),
        CloudErrorKind::badToken);
    EXPECT_EQ(status, 401);
    // A malformed region fails before any request.
    standIn.clearRequests();
    EXPECT_EQ(failureOf("aws", QStringLiteral(R"({"accessKeyId":"A","secretAccessKey":"B","regions":"europe"})")),
              CloudErrorKind::badToken);
    EXPECT_TRUE(standIn.requests().empty());
}

// A region's listing may take 50 pages; one that asks for a 51st fails whole.
TEST_F(CloudLive, AwsReadsAtMostFiftyPagesOfARegion)
{
    const QString west = QStringLiteral("eu-west-1.aws.cloud.test");
    const QString credential = QStringLiteral(
        R"({"accessKeyId":"AKIDEXAMPLE","secretAccessKey":"wJalrXUtnFEMI/K7MDENG","regions":"eu-west-1"})");
    for (const bool fiftyFirst : {false, true}) {
        SCOPED_TRACE(fiftyFirst ? "a 51st page asked for" : "50 pages");
        QJsonObject s = baseScenario();
        QJsonArray routes;
        for (int page = 1; page <= 50; ++page) {
            const QString next = page < 50 || fiftyFirst ? QStringLiteral("<nextToken>t%1</nextToken>").arg(page + 1)
                                                         : QString();
            const QString instance = awsInstance(QStringLiteral("i-%1").arg(page, 4, 10, QLatin1Char('0')),
                                                 QStringLiteral("ami-1"), "running");
            QJsonObject query{{QStringLiteral("Action"), QStringLiteral("DescribeInstances")}};
            if (page > 1) query.insert(QStringLiteral("NextToken"), QStringLiteral("t%1").arg(page));
            routes.append(route(west, QStringLiteral("/"),
                                awsXml("DescribeInstancesResponse",
                                       QStringLiteral("<reservationSet><item><reservationId>r-%1</reservationId>"
                                                      "<instancesSet>%2</instancesSet></item></reservationSet>%3")
                                           .arg(page)
                                           .arg(instance, next)),
                                200, query, page == 1 ? QStringList{QStringLiteral("NextToken")} : QStringList{}));
        }
        routes.append(route(west, QStringLiteral("/"),
                            awsXml("DescribeImagesResponse", QStringLiteral("<imagesSet></imagesSet>")), 200,
                            QJsonObject{{QStringLiteral("Action"), QStringLiteral("DescribeImages")}}));
        s.insert(QStringLiteral("routes"), routes);
        standIn.setScenario(s);
        standIn.clearRequests();
        if (fiftyFirst) {
            EXPECT_EQ(failureOf("aws", credential), CloudErrorKind::server);
        } else {
            const auto machines = list("aws", credential);
            ASSERT_EQ(machines.size(), 50u);
            EXPECT_EQ(machines.back().name, QStringLiteral("i-0050"));
        }
        int pages = 0;
        for (const QJsonObject &r : standIn.requests())
            if (r.value(QStringLiteral("query")).toObject().value(QStringLiteral("Action")).toString() ==
                QLatin1String("DescribeInstances"))
                ++pages;
        EXPECT_EQ(pages, 50) << "the 51st page is never asked for";
    }
}

TEST_F(CloudLive, AzureFetchesItsTokenOnceAndFollowsNextLinksOnlyOnItsHost)
{
    QJsonObject s = baseScenario();
    const QString host = QStringLiteral("azure.cloud.test");
    const QString sub = QStringLiteral("00000000-1111-2222-3333-444444444444");
    QJsonArray routes;
    routes.append(route(host, QStringLiteral("/subscriptions"), parse(R"({"value":[
        {"subscriptionId":"00000000-1111-2222-3333-444444444444","state":"Warned"},
        {"subscriptionId":"99999999-1111-2222-3333-444444444444","state":"Disabled"},{"subscriptionId":"short","state":"Enabled"}]})")));
    const QString vms = QStringLiteral("/subscriptions/") + sub +
        QStringLiteral("/providers/Microsoft.Compute/virtualMachines");
    routes.append(route(host, vms,
                        QJsonObject{{QStringLiteral("value"),
                                     QJsonDocument::fromJson(R"([
        {"id":"/subscriptions/S/resourceGroups/RG/providers/Microsoft.Compute/virtualMachines/VM-One","name":"vm-one",
         "tags":{"env":"prod","n":5,"flag":true},
         "properties":{"networkProfile":{"networkInterfaces":[{"id":"/nic/a"},{"id":"/NIC/B","properties":{"primary":true}}]},
          "storageProfile":{"osDisk":{"osType":"Linux"},"imageReference":{"offer":"0001-com-ubuntu-server-jammy","sku":"22_04-lts-gen2"}}}}])")
                                         .array()},
                                    {QStringLiteral("nextLink"),
                                     QStringLiteral("https://azure.cloud.test") + vms +
                                         QStringLiteral("?api-version=2024-07-01&$skiptoken=2")}},
                        200, QJsonObject{}, {QStringLiteral("$skiptoken")}));
    routes.append(route(
        host, vms,
        parse(
            R"({"value":[{"id":"/vm/two","name":"vm-two","properties":{"storageProfile":{"osDisk":{"osType":"Windows"}}}}]})"),
        200, QJsonObject{{QStringLiteral("$skiptoken"), QStringLiteral("2")}}));
    routes.append(route(host,
                        QStringLiteral("/subscriptions/") + sub +
                            QStringLiteral("/providers/Microsoft.Network/networkInterfaces"),
                        parse(R"({"value":[
        {"id":"/nic/A","properties":{"ipConfigurations":[{"properties":{"privateIPAddress":"10.0.0.4"}}]}},
        {"id":"/nic/b","properties":{"ipConfigurations":[{"properties":{"privateIPAddress":"fd00::4","privateIPAddressVersion":"IPv6"}},
         {"properties":{"privateIPAddress":"10.0.1.4","publicIPAddress":{"id":"/ip/v4"}}},{"properties":{"publicIPAddress":{"id":"/ip/v6"}}}]}}]})")));
    routes.append(route(host,
                        QStringLiteral("/subscriptions/") + sub +
                            QStringLiteral("/providers/Microsoft.Network/publicIPAddresses"),
                        parse(R"({"value":[
        {"id":"/IP/V4","properties":{"ipAddress":"20.1.2.3"}},{"id":"/ip/v6","properties":{"ipAddress":"2603:1030::5","publicIPAddressVersion":"IPv6"}}]})")));
    s.insert(QStringLiteral("routes"), routes);
    standIn.setScenario(s);
    const QString credential = QStringLiteral(
        R"({"tenant":"contoso.onmicrosoft.com","clientId":"app-1","clientSecret":"s3cret"})");
    const auto machines = list("azure", credential);
    ASSERT_EQ(machines.size(), 2u);
    EXPECT_EQ(machines[0].id,
              QStringLiteral("/subscriptions/s/resourcegroups/rg/providers/microsoft.compute/virtualmachines/vm-one"));
    EXPECT_EQ(machines[0].privateIp, QStringLiteral("10.0.1.4"))
        << "the primary interface first, IPv6 private passed over";
    EXPECT_EQ(machines[0].publicIp, QStringLiteral("20.1.2.3"));
    EXPECT_EQ(machines[0].ipv6, QStringLiteral("2603:1030::5"));
    EXPECT_EQ(machines[0].tags,
              (QStringList{QStringLiteral("env:prod"), QStringLiteral("flag"), QStringLiteral("n:5")}));
    ASSERT_TRUE(machines[0].os);
    EXPECT_EQ(machines[0].os->version, QStringLiteral("22.04"));
    EXPECT_EQ(machines[1].os->family, QStringLiteral("windows"));
    int tokenRequests = 0;
    for (const QJsonObject &r : standIn.requests())
        if (r.value(QStringLiteral("host")).toString() == QLatin1String("login.cloud.test")) ++tokenRequests;
    EXPECT_EQ(tokenRequests, 1) << "the token is kept until it expires";

    // A nextLink to another host ends the listing; the credential never goes there.
    routes[1] = route(host, vms,
                      QJsonObject{{QStringLiteral("value"), QJsonArray{}},
                                  {QStringLiteral("nextLink"), QStringLiteral("https://evil.cloud.test/steal")}});
    s.insert(QStringLiteral("routes"), routes);
    standIn.setScenario(s);
    EXPECT_EQ(failureOf("azure", credential), CloudErrorKind::server);
    EXPECT_EQ(requestsTo(standIn.requests(), QStringLiteral("evil.cloud.test")), 0);
    // A wrong client secret is refused at the token endpoint.
    EXPECT_EQ(
        failureOf("azure",
                  QStringLiteral(R"({"tenant":"contoso.onmicrosoft.com","clientId":"app-1","clientSecret":"bad"})")),
        CloudErrorKind::badToken);
}

TEST_F(CloudLive, GoogleSignsItsAssertionAndSkipsZonesThatOnlyWarn)
{
    QTemporaryDir dir;
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("openssl"),
                                {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("RSA"),
                                 QStringLiteral("-pkeyopt"), QStringLiteral("rsa_keygen_bits:2048"),
                                 QStringLiteral("-out"), keyPath}),
              0);
    QProcess pub;
    pub.start(QStringLiteral("openssl"),
              {QStringLiteral("pkey"), QStringLiteral("-in"), keyPath, QStringLiteral("-pubout")});
    ASSERT_TRUE(pub.waitForFinished(20000));
    QFile keyFile(keyPath);
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    const QString privatePem = QString::fromUtf8(keyFile.readAll());
    QJsonObject s = baseScenario();
    s.insert(QStringLiteral("google"),
             QJsonObject{{QStringLiteral("clientEmail"), QStringLiteral("reader@corp-proj.iam.gserviceaccount.com")},
                         {QStringLiteral("publicKey"), QString::fromUtf8(pub.readAllStandardOutput())}});
    const QString host = QStringLiteral("google.cloud.test");
    const QString path = QStringLiteral("/compute/v1/projects/corp%3Amy-project/aggregated/instances");
    QJsonArray routes;
    routes.append(route(host, QString(), parse(R"({"kind":"compute#instanceAggregatedList","items":{
        "zones/us-central1-a":{"instances":[{"id":"8129","name":"g-1","networkInterfaces":[{"networkIP":"10.128.0.2",
          "accessConfigs":[{"natIP":""},{"natIP":"34.1.2.3"}]}],"disks":[{"boot":false,"licenses":["x/windows-server"]},
          {"boot":true,"licenses":["https://www.googleapis.com/compute/v1/projects/debian-cloud/global/licenses/debian-12-bookworm"]}],
          "labels":{"env":"prod","tier":""}}]},
        "zones/europe-west1-b":{"warning":{"code":"NO_RESULTS_ON_PAGE","message":"There are no results for scope"}}},
        "nextPageToken":"p2"})"),
                        200,
                        QJsonObject{{QStringLiteral("maxResults"), QStringLiteral("500")},
                                    {QStringLiteral("returnPartialSuccess"), QStringLiteral("true")}},
                        {QStringLiteral("pageToken")}));
    routes.append(route(host, QString(), parse(R"({"kind":"compute#instanceAggregatedList","nextPageToken":"p2"})"),
                        200, QJsonObject{{QStringLiteral("pageToken"), QStringLiteral("p2")}}));
    s.insert(QStringLiteral("routes"), routes);
    standIn.setScenario(s);
    const QJsonObject key{{QStringLiteral("type"), QStringLiteral("service_account")},
                          {QStringLiteral("project_id"), QStringLiteral("corp:my-project")},
                          {QStringLiteral("client_email"), QStringLiteral("reader@corp-proj.iam.gserviceaccount.com")},
                          {QStringLiteral("private_key"), privatePem},
                          {QStringLiteral("token_uri"), QStringLiteral("https://evil.cloud.test/token")}};
    const QString keyJson = QString::fromUtf8(QJsonDocument(key).toJson(QJsonDocument::Compact));
    const QString credential = QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("key"), keyJson}}).toJson(QJsonDocument::Compact));
    const auto machines = list("google", credential);
    ASSERT_EQ(machines.size(), 1u);
    EXPECT_EQ(machines[0].publicIp, QStringLiteral("34.1.2.3"));
    EXPECT_EQ(machines[0].privateIp, QStringLiteral("10.128.0.2"));
    ASSERT_TRUE(machines[0].os);
    EXPECT_EQ(machines[0].os->name, QStringLiteral("Debian"));
    EXPECT_EQ(machines[0].os->version, QStringLiteral("12"));
    EXPECT_EQ(machines[0].tags, (QStringList{QStringLiteral("env:prod"), QStringLiteral("tier")}));
    const auto requests = standIn.requests();
    EXPECT_EQ(requestsTo(requests, QStringLiteral("evil.cloud.test")), 0) << "the key's token_uri is not trusted";
    EXPECT_EQ(requestsTo(requests, QStringLiteral("oauth.cloud.test")), 1);
    int pages = 0;
    for (const QJsonObject &r : requests)
        if (r.value(QStringLiteral("path")).toString() == path) ++pages;
    EXPECT_EQ(pages, 2) << "the repeated token ends the listing";

    // 50 pages are read; a 51st asked for fails the whole listing, and is never sent.
    for (const bool fiftyFirst : {false, true}) {
        SCOPED_TRACE(fiftyFirst ? "a 51st page asked for" : "50 pages");
        QJsonArray pagesRoutes;
        for (int page = 1; page <= 50; ++page) {
            QJsonObject body{
                {QStringLiteral("kind"), QStringLiteral("compute#instanceAggregatedList")},
                {QStringLiteral("items"),
                 QJsonObject{
                     {QStringLiteral("zones/us-central1-a"),
                      QJsonObject{{QStringLiteral("instances"),
                                   QJsonArray{QJsonObject{
                                       {QStringLiteral("id"), QString::number(9000 + page)},
                                       {QStringLiteral("name"), QStringLiteral("g-%1").arg(page)},
                                       {QStringLiteral("networkInterfaces"),
                                        QJsonArray{QJsonObject{{QStringLiteral("networkIP"),
                                                                QStringLiteral("10.9.0.%1").arg(page)}}}}}}}}}}}};
            if (page < 50 || fiftyFirst)
                body.insert(QStringLiteral("nextPageToken"), QStringLiteral("n%1").arg(page + 1));
            pagesRoutes.append(route(
                host, QString(), body, 200,
                page == 1 ? QJsonObject{} : QJsonObject{{QStringLiteral("pageToken"), QStringLiteral("n%1").arg(page)}},
                page == 1 ? QStringList{QStringLiteral("pageToken")} : QStringList{}));
        }
        s.insert(QStringLiteral("routes"), pagesRoutes);
        standIn.setScenario(s);
        standIn.clearRequests();
        if (fiftyFirst) {
            EXPECT_EQ(failureOf("google", credential), CloudErrorKind::server);
        } else {
            const auto many = list("google", credential);
            ASSERT_EQ(many.size(), 50u);
            EXPECT_EQ(many.back().name, QStringLiteral("g-50"));
        }
        int asked = 0;
        for (const QJsonObject &r : standIn.requests())
            if (r.value(QStringLiteral("path")).toString() == path) ++asked;
        EXPECT_EQ(asked, 50);
    }

    // A key that is not a service account's names no project: badToken before any request.
    standIn.clearRequests();
    EXPECT_EQ(failureOf("google", QStringLiteral(R"({"key":"{\"type\":\"authorized_user\"}"})")),
              CloudErrorKind::badToken);
    EXPECT_TRUE(standIn.requests().empty());
}

// The credential kept by the core: a reference goes to the request, its public fields come back,
// and no secret ever does.
TEST_F(CloudLive, ACredentialHeldByTheCoreIsUsedAndNeverShown)
{
    QJsonObject s = baseScenario();
    s.insert(QStringLiteral("routes"),
             QJsonArray{route(QStringLiteral("us-east-1.aws.cloud.test"), QStringLiteral("/"),
                              awsXml("DescribeInstancesResponse", QStringLiteral("<reservationSet/>")))});
    standIn.setScenario(s);
    const std::vector<wire::CloudPublicField> fields{
        {"accessKeyId", "AKIDEXAMPLE"}, {"secretAccessKey", "wJalrXUtnFEMI/K7MDENG"}, {"regions", "us-east-1"}};
    const std::string first = core::cloud::cloudCredential("aws", fields, "");
    ASSERT_EQ(first.rfind("\x01qvsec:", 0), 0u) << "a reference, not the text";
    // A change that leaves the secret blank keeps the stored one.
    const std::vector<wire::CloudPublicField> changed{
        {"accessKeyId", "AKIDEXAMPLE"}, {"secretAccessKey", ""}, {"regions", "us-east-1"}};
    const std::string stored = core::cloud::cloudCredential("aws", changed, first);
    const auto shown = core::cloud::cloudPublicFields("aws", stored);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].name, "accessKeyId");
    EXPECT_EQ(shown[1].value, "us-east-1");
    for (const auto &f : shown) EXPECT_EQ(f.value.find("wJalr"), std::string::npos);
    const auto *aws = static_cast<const Aws *>(cloudProvider(QStringLiteral("aws")));
    EXPECT_EQ(aws->regionsOf(QString::fromStdString(stored)), QStringList{QStringLiteral("us-east-1")});
    EXPECT_TRUE(list("aws", QString::fromStdString(stored)).empty()) << "signed with the kept secret, accepted";
}

} // namespace
