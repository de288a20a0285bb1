// The containers' command lines: exact lines for each access, the checks of outside values as a
// table, every script read by `sh -n`, and scripts run by the machine's sh against a fake runtime
// and a fake sudo that print what reached them (quotes in Compose paths survive both quotings;
// under a typed password the password goes on standard input to one sudo).

#include "data/containers/DockerCli.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace containers;

namespace {

TEST(DockerCli, WordCommandsForEachAccess)
{
    const QString id = QStringLiteral("0123456789abcdef");
    struct Case {
        QString got;
        QString want;
    };
    const Case cases[] = {
        {DockerCli(QStringLiteral("docker"), DockerAccess::direct).list(),
         QStringLiteral("docker ps -a --format '{{json .}}'")},
        {DockerCli(QStringLiteral("docker"), DockerAccess::sudo).list(),
         QStringLiteral("sudo -n docker ps -a --format '{{json .}}'")},
        {DockerCli(QStringLiteral("docker"), DockerAccess::sudoPassword).list(),
         QStringLiteral("sudo -S -p '' docker ps -a --format '{{json .}}'")},
        {DockerCli(QStringLiteral("podman"), DockerAccess::direct).action(ContainerVerb::remove, id),
         QStringLiteral("podman rm -f ") + id},
        {DockerCli(QStringLiteral("docker"), DockerAccess::direct).logs(id),
         QStringLiteral("docker logs --tail 300 -f ") + id},
        {DockerCli(QStringLiteral("docker"), DockerAccess::direct).removeImage(QStringLiteral("sha256:") + id),
         QStringLiteral("docker rmi sha256:") + id},
        {DockerCli(QStringLiteral("docker"), DockerAccess::sudoPassword).shell(id),
         QStringLiteral("sudo docker exec -it ") + id +
             QStringLiteral(" sh -c 'command -v bash >/dev/null 2>&1 && exec bash || exec sh'")},
        {DockerCli(QStringLiteral("docker"), DockerAccess::direct).listLoop(15),
         QStringLiteral("sh -c 'x() { \"$@\"; }; d() { x docker \"$@\"; }; p=; while :; do o=$(d ps -a --format "
                        "'\\''{{json .}}'\\'') || exit 1; if [ \"$o\" != \"$p\" ]; then printf \"%s\\n\" \"$o\"; echo "
                        "QV-PS-END; p=$o; fi; sleep 15; done'")},
        {DockerCli(QStringLiteral("docker"), DockerAccess::sudo).prune({PruneKind::volumes, PruneKind::images}),
         QStringLiteral("sh -c 'x() { sudo -n \"$@\"; }; d() { x docker \"$@\"; }; d image prune -a -f; { d volume "
                        "prune -a -f 2>/dev/null || d volume prune -f; }'")},
        {DockerCli(QStringLiteral("podman"), DockerAccess::direct).detail(id, true),
         QStringLiteral("sh -c 'x() { \"$@\"; }; d() { x podman \"$@\"; }; d inspect ") + id +
             QStringLiteral(
                 " 2>&1; echo QV-INSPECT-END; while :; do d stats --no-stream --format '\\''{{json .}}'\\'' ") +
             id + QStringLiteral(" || exit 1; echo QV-STATS-END; sleep 5; done'")},
        {DockerCli(QStringLiteral("podman"), DockerAccess::direct).checkUpdates({}),
         QStringLiteral("sh -c 'x() { \"$@\"; }; d() { x podman \"$@\"; }; '")},
    };
    for (const Case &c : cases) EXPECT_EQ(c.got, c.want);
    // One sudo for the whole script, reading the password from standard input.
    EXPECT_TRUE(DockerCli(QStringLiteral("docker"), DockerAccess::sudoPassword)
                    .images()
                    .startsWith(QStringLiteral("sudo -S -p '' sh -c 'x() { \"$@\"; }; d() { x docker \"$@\"; }; ")));
    EXPECT_FALSE(DockerCli(QStringLiteral("podman"), DockerAccess::direct)
                     .checkUpdates({QStringLiteral("busybox:1")})
                     .contains(QStringLiteral("buildx")));
    EXPECT_TRUE(DockerCli(QStringLiteral("docker"), DockerAccess::direct)
                    .checkUpdates({QStringLiteral("busybox:1")})
                    .contains(QStringLiteral("buildx")));
}

TEST(DockerCli, OutsideValuesAreCheckedBeforeAnyLine)
{
    const DockerCli cli(QStringLiteral("docker"), DockerAccess::direct);
    struct Case {
        const char *what;
        std::function<QString()> build;
        const char *argument; // none: the line is built
    };
    const ComposeProject upper{QStringLiteral("Web"), {}, {}};
    const ComposeProject blank{QStringLiteral("my app"), {}, {}};
    const Case cases[] = {
        {"lower-case hexadecimal id", [&] { return cli.action(ContainerVerb::stop, QStringLiteral("0123456789ab")); },
         nullptr},
        {"upper-case id", [&] { return cli.action(ContainerVerb::stop, QStringLiteral("0123456789AB")); }, "id"},
        {"short id", [&] { return cli.logs(QStringLiteral("0123456789a")); }, "id"},
        {"id with a command", [&] { return cli.detail(QStringLiteral("0123456789ab; rm -rf /"), true); }, "id"},
        {"image id without hex", [&] { return cli.removeImage(QStringLiteral("sha256:xyz")); }, "id"},
        {"volume name", [&] { return cli.removeVolume(QStringLiteral("data_1.v-2")); }, nullptr},
        {"volume name with a slash", [&] { return cli.removeVolume(QStringLiteral("a/b")); }, "name"},
        {"network name of 256", [&] { return cli.removeNetwork(QString(256, QLatin1Char('n'))); }, "name"},
        {"project in capitals", [&] { return cli.composeAction(upper, ComposeVerb::start); }, "name"},
        {"project with a blank", [&] { return cli.composeLogs(blank); }, "name"},
        {"image reference", [&] { return cli.checkUpdates({QStringLiteral("ghcr.io/a/b:1.2")}); }, nullptr},
        {"one bad reference of two",
         [&] {
             return cli.checkUpdates({QStringLiteral("busybox"), QStringLiteral("x y")});
         },
         "ref"},
        {"shell of a bad id", [&] { return cli.shell(QStringLiteral("$(id)")); }, "id"},
        {"id with a line feed after it", [&] { return cli.detail(QStringLiteral("0123456789ab\n"), false); }, "id"},
        {"volume name with a line feed after it", [&] { return cli.removeVolume(QStringLiteral("data\n")); }, "name"},
        {"reference with a line feed after it", [&] { return cli.checkUpdates({QStringLiteral("busybox\n")}); }, "ref"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            const QString line = c.build();
            EXPECT_EQ(c.argument, nullptr) << line.toStdString();
        } catch (const DockerArgumentError &e) {
            ASSERT_NE(c.argument, nullptr) << e.what();
            EXPECT_EQ(e.name, QLatin1String(c.argument));
        }
    }
    EXPECT_TRUE(isSafePath(QStringLiteral("/srv/a b/it's.yml")));
    EXPECT_FALSE(isSafePath(QStringLiteral("compose.yml")));
    EXPECT_FALSE(isSafePath(QStringLiteral("/srv/a\\b.yml")));
    EXPECT_FALSE(isSafePath(QStringLiteral("/srv/a\nb.yml")));
}

// A folder with a fake runtime (each argument printed in brackets, one per line; `compose
// version` answers) and a fake sudo (checks the password line on standard input, then runs the
// rest of its words).
class FakeServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        write(QStringLiteral("docker"), "#!/bin/sh\nfor a; do printf '[%s]\\n' \"$a\"; done\n");
        write(QStringLiteral("sudo"),
              "#!/bin/sh\n[ \"$1\" = -S ] || exit 9\nshift 3\nread -r pw\n[ \"$pw\" = secret ] "
              "|| { echo wrong password; exit 1; }\nexec \"$@\"\n");
    }
    void write(const QString &name, const QByteArray &text)
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Runs a command line as a login shell would, with the fakes first in PATH.
    QString run(const QString &line, const QByteArray &input = {}, int *status = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), dir.path() + QStringLiteral(":/usr/bin:/bin"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(10000);
        if (status) *status = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    }
    QTemporaryDir dir;
};

TEST_F(FakeServer, EveryScriptReadsAsShell)
{
    const QString id = QStringLiteral("0123456789abcdef");
    ComposeProject project{
        QStringLiteral("web"), {QStringLiteral("/srv/it's here/compose.yml")}, QStringLiteral("/srv/it's here")};
    for (const auto access : {DockerAccess::direct, DockerAccess::sudo, DockerAccess::sudoPassword}) {
        for (const char *runtime : {"docker", "podman"}) {
            const DockerCli cli(QLatin1String(runtime), access);
            const QStringList scripts = {cli.listLoop(15),
                                         cli.detail(id, true),
                                         cli.detail(id, false),
                                         cli.composeAction(project, ComposeVerb::update),
                                         cli.composeLogs(ComposeProject{QStringLiteral("web"), {}, {}}),
                                         cli.images(),
                                         cli.volumes(),
                                         cli.networks(),
                                         cli.checkUpdates({QStringLiteral("busybox:1"), QStringLiteral("a/b")}),
                                         cli.cleanupInfo(),
                                         cli.prune({PruneKind::containers, PruneKind::networks, PruneKind::images,
                                                    PruneKind::volumes, PruneKind::buildCache}),
                                         dockerProbeCommand()};
            for (QString line : scripts) {
                SCOPED_TRACE(line.toStdString());
                line.replace(QStringLiteral("sudo -S -p '' sh -c "), QStringLiteral("sh -c "));
                ASSERT_TRUE(line.startsWith(QStringLiteral("sh -c ")));
                int status = -1;
                const QString said = run(QStringLiteral("sh -n -c ") + line.mid(6), {}, &status);
                EXPECT_EQ(status, 0) << said.toStdString();
            }
        }
    }
}

TEST_F(FakeServer, ComposePathsWithQuotesReachTheRuntimeWhole)
{
    const QString folder = dir.filePath(QStringLiteral("it's \"here\""));
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/compose.yml");
    QFile(file).open(QIODevice::WriteOnly);
    const ComposeProject project{QStringLiteral("web"), {file, QStringLiteral("relative.yml")}, folder};
    const QString said = run(
        DockerCli(QStringLiteral("docker"), DockerAccess::direct).composeAction(project, ComposeVerb::restart));
    const QString want = QStringLiteral("[compose]\n[-p]\n[web]\n[-f]\n[%1]\n[--project-directory]\n[%2]\n[restart]\n")
                             .arg(file, folder);
    EXPECT_EQ(said, want);
    // A file that is gone: the project by its name alone.
    QFile::remove(file);
    EXPECT_EQ(run(DockerCli(QStringLiteral("docker"), DockerAccess::direct).composeAction(project, ComposeVerb::stop)),
              QStringLiteral("[compose]\n[-p]\n[web]\n[stop]\n"));
}

TEST_F(FakeServer, ATypedPasswordGoesToOneSudoOnStandardInput)
{
    const DockerCli cli(QStringLiteral("docker"), DockerAccess::sudoPassword);
    int status = -1;
    // Inside $(…) too: the runtime runs as the script does.
    const QString said = run(cli.images(), "secret\n", &status);
    EXPECT_EQ(status, 0) << said.toStdString();
    EXPECT_EQ(said,
              QStringLiteral("[images]\n[--no-trunc]\n[--format]\n[{{json .}}]\nQV-USED\n[inspect]\n[--format]\n["
                             "{{.Image}}]\n[[ps]]\n[[-aq]]\n"));
    EXPECT_FALSE(cli.images().contains(QStringLiteral("secret")));
    const QString refused = run(cli.images(), "wrong\n", &status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(refused, QStringLiteral("wrong password\n"));
}

} // namespace
