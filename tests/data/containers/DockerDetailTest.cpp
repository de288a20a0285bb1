// One statistics reading and a container's inspection, from the runtimes' documented output:
// Docker's object a line, Podman's arrays and its own key names; junk and cut-off input.

#include "data/containers/DockerDetail.h"

#include <gtest/gtest.h>

using namespace containers;

namespace docker_detail_test {

TEST(DockerDetail, StatsReadings)
{
    struct Case {
        const char *text;
        std::optional<double> cpu, usage, limit, share;
    };
    const Case cases[] = {
        {R"({"CPUPerc":"0.53%","MemUsage":"1.5MiB / 7.6GiB"})", 0.53, 1572864.0, 8160437862.4,
         1572864.0 / 8160437862.4},
        // Podman's array with its own keys and numbers.
        {R"([{"cpu_percent":"123.40%","mem_usage":"2GB / 1GB"}])", 123.4, 2e9, 1e9, 1.0},
        {R"([{"CPU":12.5,"MemUsage":1000,"MemLimit":0}])", 12.5, 1000.0, 0.0, std::nullopt},
        // A present CPU key that cannot be read stops the search.
        {R"({"CPUPerc":"--","cpu_percent":"5%","MemUsage":"1MB / 2MB"})", std::nullopt, {}, {}, {}},
        {R"({"MemUsage":"1MB / 2MB"})", std::nullopt, {}, {}, {}},
        // The last object of the block counts; a null key is passed over.
        {"{\"CPUPerc\":\"1%\"}\n{\"CPUPerc\":null,\"CPU\":\"7%\",\"MemUsage\":\"N/A\"}", 7.0, std::nullopt,
         std::nullopt, std::nullopt},
        {"", std::nullopt, {}, {}, {}},
        {"Error: no container with name or ID \"x\" found", std::nullopt, {}, {}, {}},
    };
    for (const Case &c : cases) {
        const auto got = parseStats(QString::fromUtf8(c.text));
        ASSERT_EQ(got.has_value(), c.cpu.has_value()) << c.text;
        if (!got) continue;
        EXPECT_DOUBLE_EQ(got->cpu, *c.cpu) << c.text;
        EXPECT_EQ(got->memUsage.has_value(), c.usage.has_value()) << c.text;
        if (got->memUsage && c.usage) {
            EXPECT_NEAR(*got->memUsage, *c.usage, 0.5) << c.text;
        }
        if (got->memLimit && c.limit) {
            EXPECT_NEAR(*got->memLimit, *c.limit, 0.5) << c.text;
        }
        ASSERT_EQ(got->memoryShare().has_value(), c.share.has_value()) << c.text;
        if (c.share) {
            EXPECT_NEAR(*got->memoryShare(), *c.share, 1e-9) << c.text;
        }
    }
}

const char kDockerInspect[] = R"([{
  "Id": "a1b2c3d4e5f6", "Created": "2024-03-05T14:07:12.123456789Z",
  "Path": "/docker-entrypoint.sh", "Args": ["nginx", "-g", "daemon off;"],
  "Config": {"Env": ["PATH=/usr/bin", "TOKEN", "A=", "SECRET=b=c"], "Cmd": ["nginx", "-g", "daemon off;"],
             "Entrypoint": ["/docker-entrypoint.sh"]},
  "HostConfig": {"RestartPolicy": {"Name": "on-failure", "MaximumRetryCount": 3}},
  "Mounts": [{"Type": "volume", "Name": "shop_data", "Source": "/var/lib/docker/volumes/shop_data/_data",
              "Destination": "/data", "RW": true},
             {"Type": "bind", "Name": "ignored", "Source": "/srv/conf", "Destination": "/etc/nginx", "RW": false},
             {"Type": "bind", "Source": "/tmp", "Destination": "/tmp"}, 7],
  "NetworkSettings": {"Networks": {"shop_default": {"IPAddress": "172.18.0.2"}, "bridge": {"IPAddress": ""},
                                   "alpha": 3}}
}])";

TEST(DockerDetail, Inspection)
{
    const auto got = parseInspect(QString::fromUtf8(kDockerInspect));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->command, QStringLiteral("/docker-entrypoint.sh nginx -g \"daemon off;\""));
    EXPECT_EQ(got->restart, QStringLiteral("on-failure:3"));
    ASSERT_TRUE(got->created);
    EXPECT_EQ(got->created->toUTC(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 12, 123), Qt::UTC));
    EXPECT_EQ(got->created->timeSpec(), Qt::LocalTime);
    ASSERT_EQ(got->mounts.size(), 3u);
    EXPECT_EQ(got->mounts[0].name, QStringLiteral("shop_data"));
    EXPECT_FALSE(got->mounts[0].readOnly);
    EXPECT_FALSE(got->mounts[1].name) << "a bind mount has no name";
    EXPECT_TRUE(got->mounts[1].readOnly);
    EXPECT_FALSE(got->mounts[2].readOnly) << "no RW is not read-only";
    const std::vector<std::pair<QString, QString>> networks{
        {QStringLiteral("shop_default"), QStringLiteral("172.18.0.2")},
        {QStringLiteral("bridge"), QString()},
        {QStringLiteral("alpha"), QString()}};
    EXPECT_EQ(got->networks, networks) << "in the runtime's order";
    EXPECT_EQ(got->env,
              (QStringList{QStringLiteral("PATH=/usr/bin"), QStringLiteral("TOKEN"), QStringLiteral("A="),
                           QStringLiteral("SECRET=b=c")}));

    struct Case {
        const char *text;
        const char *command;
        const char *restart;
    };
    const Case cases[] = {
        // Neither Entrypoint nor Cmd: the process path and its arguments.
        {R"([{"Path":"nginx","Args":["-g","daemon off;"],"Config":{"Cmd":null}}])", "nginx -g \"daemon off;\"", "no"},
        {R"([{"Config":{"Cmd":"sleep 5"},"HostConfig":{"RestartPolicy":{"Name":"on-failure","MaximumRetryCount":0}}}])",
         "\"sleep 5\"", "on-failure"},
        {R"([{"Config":{"Cmd":["a",null,""]},"HostConfig":{"RestartPolicy":{"Name":" always "}}}])", "a null \"\"",
         "always"},
        // Podman's policy name may be empty for none; a count that is text.
        {R"([{"Config":7,"HostConfig":{"RestartPolicy":{"Name":"","MaximumRetryCount":"x"}}}])", "", "no"},
        {R"({"HostConfig":{"RestartPolicy":{"Name":"unless-stopped"}},"Created":"2024-03-05T15:07:12+01:00"})", "",
         "unless-stopped"},
    };
    for (const Case &c : cases) {
        const auto one = parseInspect(QString::fromUtf8(c.text));
        ASSERT_TRUE(one) << c.text;
        EXPECT_EQ(one->command, QString::fromUtf8(c.command)) << c.text;
        EXPECT_EQ(one->restart, QString::fromUtf8(c.restart)) << c.text;
    }
    const auto zoned = parseInspect(QString::fromUtf8(cases[4].text));
    ASSERT_TRUE(zoned->created);
    EXPECT_EQ(zoned->created->toUTC(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 12), Qt::UTC));
    for (const char *none : {"", "[]", "[1,2]", "Error: No such object: a1b2c3d4e5f6", "42"})
        EXPECT_FALSE(parseInspect(QString::fromUtf8(none))) << none;
}

TEST(DockerDetail, NeverThrowsAndMasksEnvironmentInErrors)
{
    const QString text = QString::fromUtf8(kDockerInspect) + QStringLiteral("\nQV-INSPECT-END\n{\"CPUPerc\":\"1%\"}");
    for (int i = 0; i <= text.size(); ++i) {
        EXPECT_NO_THROW(parseInspect(text.left(i)));
        EXPECT_NO_THROW(parseStats(text.mid(i)));
        EXPECT_NO_THROW(parseInspect(QStringLiteral("junk\n") + text.mid(i)));
    }
    const QString cut = QString::fromUtf8(kDockerInspect).left(200);
    ASSERT_FALSE(parseInspect(cut));
    const QString masked = maskEnvironmentValues(cut);
    EXPECT_FALSE(masked.contains(QStringLiteral("/usr/bin"))) << masked.toStdString();
    EXPECT_TRUE(masked.contains(QStringLiteral("\"PATH=••••••\""))) << masked.toStdString();
    EXPECT_TRUE(masked.contains(QStringLiteral("\"TOKEN\"")));
    EXPECT_EQ(maskEnvironmentValues(QStringLiteral("\"com.docker.compose.project=shop\" \"A=\\\"x\\\"\"")),
              QStringLiteral("\"com.docker.compose.project=shop\" \"A=••••••\""));
}

} // namespace docker_detail_test
