// The readers of the runtime's answers: Docker's object per line and Podman's array (ports,
// labels, states), the probe's five results, the Compose grouping, short names, and junk, cut or
// random input read without a throw.

#include "data/containers/DockerList.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <random>

using namespace containers;

namespace docker_list_test {

const QString kId = QStringLiteral("0123456789ab");

QString dockerLine(const QString &name, const QString &state, const QString &status, const QString &ports = {},
                   const QString &labels = {}, const QString &id = kId)
{
    return QStringLiteral("{\"ID\":\"%1\",\"Image\":\"docker.io/library/nginx:1.25\",\"Names\":\"%2\",\"State\":\"%3\","
                          "\"Status\":\"%4\",\"Ports\":\"%5\",\"Labels\":\"%6\"}")
        .arg(id, name, state, status, ports, labels);
}

TEST(DockerPs, DockersObjectPerLine)
{
    const auto list = parseDockerPs(
        dockerLine(QStringLiteral("web"), QStringLiteral("running"), QStringLiteral("Up 2 hours (healthy)"),
                   QStringLiteral("0.0.0.0:8080->80/tcp, :::8080->80/tcp"),
                   QStringLiteral("com.docker.compose.project=shop,com.docker.compose.service=web")) +
        QStringLiteral("\r\nnot json\n{broken\n"));
    ASSERT_EQ(list.size(), 1u);
    const DockerContainer &c = list[0];
    EXPECT_EQ(c.name, QStringLiteral("web"));
    EXPECT_TRUE(c.running);
    EXPECT_EQ(c.health, ContainerHealth::healthy);
    EXPECT_EQ(c.state(), ContainerState::running);
    EXPECT_EQ(c.ports, QStringList{QStringLiteral("8080:80")});
    EXPECT_EQ(c.labels.size(), 2u);
    EXPECT_EQ(c.project(), QStringLiteral("shop"));
    EXPECT_EQ(c.service(), QStringLiteral("web"));
    EXPECT_EQ(c.shortStatus(), QStringLiteral("Up 2 hours"));
    EXPECT_EQ(c.shortImage(), QStringLiteral("nginx:1.25"));
}

TEST(DockerPs, PodmansArray)
{
    const QString text =
        QStringLiteral(
            "[{\"Id\":\"%1\",\"Names\":[\"dns\"],\"State\":\"running\",\"Status\":\"\",\"Image\":\"quay.io/x/dns\","
            "\"Ports\":[{\"host_port\":5353,\"container_port\":53,\"protocol\":\"udp\",\"range\":1},"
            "{\"host_port\":8000,\"container_port\":80,\"protocol\":\"tcp\",\"range\":3},"
            "{\"host_port\":0,\"container_port\":9}],"
            "\"Labels\":{\"a\":\"1\",\"b\":null}},{\"Id\":\"nothex\"},5]")
            .arg(kId);
    // On one line, and indented over many as Podman 4 prints it.
    const QString indented = QString::fromStdString(nlohmann::json::parse(text.toStdString()).dump(2));
    for (const QString &answer : {text, indented}) {
        const auto list = parseDockerPs(answer);
        ASSERT_EQ(list.size(), 1u) << answer.toStdString();
        EXPECT_EQ(list[0].name, QStringLiteral("dns"));
        EXPECT_EQ(list[0].ports, (QStringList{QStringLiteral("5353:53/udp"), QStringLiteral("8000-8002:80-82")}));
        EXPECT_EQ(list[0].status, QStringLiteral("Running")) << "the state word when the status is empty";
        EXPECT_EQ(list[0].labels.at(QStringLiteral("b")), QString());
    }
}

TEST(DockerPs, StatesFromStateAndStatus)
{
    struct Case {
        QString state, status;
        bool running, paused, restarting;
        ContainerState derived;
        QString shown;
    };
    const Case cases[] = {
        {{}, QStringLiteral("Up 3 minutes (PAUSED)"), true, true, false, ContainerState::paused, {}},
        {QStringLiteral("exited"), {}, false, false, false, ContainerState::stopped, QStringLiteral("Exited")},
        {{}, QStringLiteral("Restarting (1) 2 seconds ago"), true, false, true, ContainerState::restarting, {}},
        {QStringLiteral("running"),
         QStringLiteral("Up 1 hour (unhealthy)"),
         true,
         false,
         false,
         ContainerState::unhealthy,
         {}},
        {QStringLiteral("created"), QStringLiteral("Created"), false, false, false, ContainerState::stopped, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.status.toStdString() + "/" + k.state.toStdString());
        const auto list = parseDockerPs(
            QStringLiteral("{\"ID\":\"%1\",\"State\":\"%2\",\"Status\":\"%3\"}").arg(kId, k.state, k.status));
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].running, k.running);
        EXPECT_EQ(list[0].paused, k.paused);
        EXPECT_EQ(list[0].restarting, k.restarting);
        EXPECT_EQ(list[0].state(), k.derived);
        if (!k.shown.isEmpty()) {
            EXPECT_EQ(list[0].status, k.shown);
        }
        EXPECT_EQ(list[0].name, kId) << "no names: the id's first 12";
    }
}

TEST(DockerPs, LabelValuesKeepTheirCommas)
{
    const auto list = parseDockerPs(dockerLine(QStringLiteral("a"), QStringLiteral("running"), QStringLiteral("Up"), {},
                                               QStringLiteral("junk,a=1,2,3,b=4,b=5,x y=6")));
    ASSERT_EQ(list.size(), 1u);
    const std::map<QString, QString> want{{QStringLiteral("a"), QStringLiteral("1,2,3")},
                                          {QStringLiteral("b"), QStringLiteral("5,x y=6")}};
    EXPECT_EQ(list[0].labels, want);
}

TEST(DockerPs, AtMost256PortsAndNoRepeats)
{
    nlohmann::json ports = nlohmann::json::array();
    for (int i = 0; i < 300; ++i) ports.push_back({{"host_port", 1000 + i}, {"container_port", 80}});
    ports.push_back({{"host_port", 1000}, {"container_port", 80}});
    const QStringList out = publishedPorts(ports);
    ASSERT_EQ(out.size(), 256);
    EXPECT_EQ(out.front(), QStringLiteral("1000:80"));
    EXPECT_EQ(publishedPorts(nlohmann::json("[::]:53->53/udp, 0.0.0.0:53->53/udp, 80/tcp")),
              QStringList{QStringLiteral("53:53/udp")});
}

TEST(DockerPs, ShortImageNames)
{
    struct Case {
        const char *image, *want;
    };
    const Case cases[] = {
        {"docker.io/library/nginx:1.25", "nginx:1.25"},
        {"docker.io/bitnami/redis", "bitnami/redis"},
        {"library/busybox", "busybox"},
        {"sha256:0123456789abcdef0123", "0123456789ab"},
        {"sha256:01234", "01234"},
        {"nginx@sha256:abcd", "nginx"},
        {"quay.io/podman/hello", "quay.io/podman/hello"},
    };
    for (const Case &k : cases) EXPECT_EQ(shortImageName(QString::fromLatin1(k.image)), QString::fromLatin1(k.want));
}

TEST(DockerProbe, FiveResults)
{
    const QString list = dockerLine(QStringLiteral("web"), QStringLiteral("running"), QStringLiteral("Up"));
    EXPECT_TRUE(std::holds_alternative<DockerMissing>(parseDockerProbe(QStringLiteral("QV-DOCKER-MISSING\n"))));
    const auto failed = parseDockerProbe(QStringLiteral("  sh: 1: syntax error\n"));
    ASSERT_TRUE(std::holds_alternative<DockerFailed>(failed));
    EXPECT_EQ(std::get<DockerFailed>(failed).message, QStringLiteral("sh: 1: syntax error"));

    const auto direct = parseDockerProbe(QStringLiteral("QV-RUNTIME podman\nQV-ACCESS-DIRECT\n") + list);
    ASSERT_TRUE(std::holds_alternative<DockerReady>(direct));
    EXPECT_EQ(std::get<DockerReady>(direct).cli.runtime(), QStringLiteral("podman"));
    EXPECT_EQ(std::get<DockerReady>(direct).cli.access(), DockerAccess::direct);
    EXPECT_EQ(std::get<DockerReady>(direct).containers.size(), 1u);
    const auto sudo = parseDockerProbe(QStringLiteral("QV-RUNTIME docker\nQV-ACCESS-SUDO\n") + list);
    ASSERT_TRUE(std::holds_alternative<DockerReady>(sudo));
    EXPECT_EQ(std::get<DockerReady>(sudo).cli.access(), DockerAccess::sudo);

    const QString deniedText = QStringLiteral(
        "QV-RUNTIME docker\nQV-ACCESS-DENIED\npermission denied while trying to connect to the Docker daemon socket "
        "at unix:///var/run/docker.sock\nQV-SUDO\n");
    const auto wants = parseDockerProbe(deniedText + QStringLiteral("sudo: a password is required\n"));
    ASSERT_TRUE(std::holds_alternative<DockerDenied>(wants));
    EXPECT_TRUE(std::get<DockerDenied>(wants).sudoWantsPassword);
    const auto noSudo = parseDockerProbe(deniedText + QStringLiteral("sh: 1: sudo: not found\n"));
    ASSERT_TRUE(std::holds_alternative<DockerDenied>(noSudo));
    EXPECT_FALSE(std::get<DockerDenied>(noSudo).sudoWantsPassword);

    const auto down = parseDockerProbe(QStringLiteral(
        "QV-RUNTIME docker\nQV-ACCESS-DENIED\nCANNOT CONNECT TO THE DOCKER DAEMON at unix:///x.sock\nQV-SUDO\nx\n"));
    ASSERT_TRUE(std::holds_alternative<DockerNotRunning>(down));
    EXPECT_EQ(std::get<DockerNotRunning>(down).runtime, QStringLiteral("docker"));
    const auto other = parseDockerProbe(QStringLiteral("QV-RUNTIME docker\nQV-ACCESS-DENIED\n\nQV-SUDO\nboom\n"));
    ASSERT_TRUE(std::holds_alternative<DockerFailed>(other));
    EXPECT_EQ(std::get<DockerFailed>(other).message, QStringLiteral("boom"));
}

TEST(DockerGroups, ProjectsByNameThenTheOthers)
{
    auto make = [](const char *id, const char *name, const char *project, const char *service) {
        DockerContainer c;
        c.id = QString::fromLatin1(id);
        c.name = QString::fromLatin1(name);
        if (project) c.labels[QStringLiteral("com.docker.compose.project")] = QString::fromLatin1(project);
        if (service) c.labels[QStringLiteral("com.docker.compose.service")] = QString::fromLatin1(service);
        return c;
    };
    std::vector<DockerContainer> list{make("1", "zeta", nullptr, nullptr),    make("2", "shop-web-2", "shop", "web"),
                                      make("3", "blank", "  ", nullptr),      make("4", "shop-db", "shop", "db"),
                                      make("5", "Alpha-x", "Alpha", nullptr), make("6", "shop-web-1", "shop", "web"),
                                      make("7", "Beta", nullptr, nullptr)};
    list[3].labels[QStringLiteral("com.docker.compose.project.config_files")] = QStringLiteral(" /srv/a.yml, ,b.yml");
    const auto groups = groupByProject(list);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].project, QStringLiteral("Alpha"));
    EXPECT_EQ(groups[1].project, QStringLiteral("shop"));
    ASSERT_EQ(groups[1].containers.size(), 3u);
    EXPECT_EQ(groups[1].containers[0].name, QStringLiteral("shop-db"));
    EXPECT_EQ(groups[1].containers[1].service(), QStringLiteral("web"));
    EXPECT_EQ(groups[1].containers[2].service(), QStringLiteral("web")) << "replicas side by side";
    EXPECT_EQ(groups[2].project, std::nullopt);
    ASSERT_EQ(groups[2].containers.size(), 3u);
    EXPECT_EQ(groups[2].containers[0].name, QStringLiteral("Beta"));
    EXPECT_EQ(groups[2].containers[1].name, QStringLiteral("blank")) << "a blank project is none";

    const auto shop = composeProjectOf(groups[1]);
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->files, (QStringList{QStringLiteral("/srv/a.yml"), QStringLiteral("b.yml")}));
    EXPECT_EQ(shop->file(), QStringLiteral("/srv/a.yml"));
    EXPECT_EQ(shop->containers.size(), 3u);
    EXPECT_FALSE(composeProjectOf(groups[0])) << "not a valid project name";
    EXPECT_FALSE(composeProjectOf(groups[2]));
}

TEST(DockerClassifiers, Phrases)
{
    EXPECT_TRUE(isDaemonDown(QStringLiteral("Is the docker daemon running?")));
    EXPECT_TRUE(isDaemonDown(QStringLiteral("Cannot connect to Podman. Please verify")));
    EXPECT_TRUE(isPermissionDenied(QStringLiteral("dial unix /run/x.sock: connect: Permission denied")));
    EXPECT_FALSE(isPermissionDenied(QStringLiteral("open /etc/shadow: permission denied")));
    EXPECT_TRUE(sudoPasswordWrong(QStringLiteral("Sorry, try again.")));
    EXPECT_TRUE(sudoPasswordWrong(QStringLiteral("sudo: no password was provided")));
    EXPECT_TRUE(sudoWantsPassword(QStringLiteral("sudo: a terminal is required to read the password")));
    EXPECT_FALSE(sudoWantsPassword(QStringLiteral("sudo: not found")));
}

TEST(DockerParsers, NeverThrowOnJunk)
{
    const QString good = QStringLiteral("QV-RUNTIME docker\nQV-ACCESS-DIRECT\n") +
        dockerLine(QStringLiteral("web"), QStringLiteral("running"), QStringLiteral("Up"),
                   QStringLiteral("0.0.0.0:1->2/tcp"), QStringLiteral("a=b")) +
        QStringLiteral("\n[{\"Id\":\"%1\",\"Names\":[],\"Ports\":[{\"host_port\":\"x\",\"range\":\"9\"}],"
                       "\"Labels\":[1]}]\n")
            .arg(kId);
    std::mt19937 random(7);
    for (int i = 0; i <= good.size(); ++i) {
        EXPECT_NO_THROW(parseDockerProbe(good.left(i)));
        EXPECT_NO_THROW(parseDockerPs(good.mid(i)));
    }
    for (int round = 0; round < 200; ++round) {
        QString junk = good;
        for (int k = 0; k < 8; ++k) junk[int(random() % uint32_t(junk.size()))] = QChar(char16_t(random() % 0x3000));
        EXPECT_NO_THROW(groupByProject(parseDockerPs(junk)));
        EXPECT_NO_THROW(parseDockerProbe(QStringLiteral("\xef\xbb\xbf") + junk));
    }
    EXPECT_NO_THROW(parseDockerPs(QString(100000, QLatin1Char('['))));
}

} // namespace docker_list_test
