// The containers model against the real Podman of this machine, through the real core and a
// throw-away sshd whose login finds podman (and no docker) on its PATH. Podman keeps everything in
// the test's folder (its own containers.conf and storage.conf): runc with cgroupfs, file events,
// lowered default limits and slirp4netns, so that no bridge, address or firewall rule is added to
// the machine. The image is imported from a tar of the machine's busybox and its libraries; no
// registry is reached. The probe looks in /usr/local/bin too, where a machine may hold a Docker
// client without a daemon; so the login's first `docker` is Podman's Docker command line, as
// Debian's podman-docker installs it, and the runtime answering is Podman either way.

#include "app/containers/model/ContainerLog.h"
#include "app/containers/model/ContainersModel.h"
#include "app/containers/model/DockerCleanup.h"
#include "app/containers/model/DockerResources.h"
#include "app/sessions/AppController.h"
#include "core_api/Zelvik.h"
#include "data/containers/SudoPasswords.h"
#include "data/vault/AppData.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/LoopbackHost.h"
#include "tests/support/sshd/TestSshd.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace containers;
using testing_support::awaitTask;

namespace containers_podman_live_test {

const QString kSearch = QStringLiteral("/usr/sbin:/usr/bin:/sbin:/bin");

class PodmanLive : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        _podman = QStandardPaths::findExecutable(QStringLiteral("podman"), kSearch.split(QLatin1Char(':')));
        if (_podman.isEmpty()) return;
        _dir = std::make_unique<QTemporaryDir>();
        const QString d = _dir->path();
        writeFile(QStringLiteral("containers.conf"),
                  QStringLiteral("[containers]\nnetns = \"slirp4netns\"\n"
                                 "default_ulimits = [\"nofile=1024:1024\", \"nproc=1024:1024\"]\n"
                                 "[engine]\nruntime = \"runc\"\ncgroup_manager = \"cgroupfs\"\n"
                                 "events_logger = \"file\"\nevents_logfile_path = \"%1/events.log\"\n"
                                 "[network]\nnetwork_config_dir = \"%1/net\"\n")
                      .arg(d));
        writeFile(
            QStringLiteral("storage.conf"),
            QStringLiteral("[storage]\ndriver = \"vfs\"\ngraphroot = \"%1/storage\"\nrunroot = \"%1/run\"\n").arg(d));
        // A root folder of busybox, its libraries and the few names the containers run.
        const QString rootfs = QStringLiteral(
            "set -e; mkdir -p root/bin; cp /bin/busybox root/bin/busybox; "
            "for lib in $(ldd /bin/busybox 2>/dev/null | grep -o '/[^ ]*'); do "
            "mkdir -p root$(dirname $lib); cp -L $lib root$lib; done; "
            "for a in sh sleep echo cat; do ln -sf busybox root/bin/$a; done; tar -C root -cf rootfs.tar .");
        if (!shell(rootfs)) return;
        if (!shell(
                QStringLiteral("mkdir -p bin; printf '#!/bin/sh\nexec %1 \"$@\"\n' > bin/docker; chmod +x bin/docker")
                    .arg(_podman)))
            return;
        _setUp = podman({QStringLiteral("import"), d + QStringLiteral("/rootfs.tar"),
                         QStringLiteral("localhost/qvbox:1")}) &&
            podman({QStringLiteral("volume"), QStringLiteral("create"), QStringLiteral("qv-data")}) &&
            podman({QStringLiteral("network"), QStringLiteral("create"), QStringLiteral("qv-net")}) &&
            podman({QStringLiteral("create"), QStringLiteral("--name"), QStringLiteral("qv-idle"),
                    QStringLiteral("--label"), QStringLiteral("com.docker.compose.project=qvshop"),
                    QStringLiteral("localhost/qvbox:1"), QStringLiteral("sleep"), QStringLiteral("600")});
        // Running one needs the runtime to start processes here; the report says what failed.
        _running = _setUp &&
            podman({QStringLiteral("run"), QStringLiteral("-d"), QStringLiteral("--name"), QStringLiteral("qv-web"),
                    QStringLiteral("--label"), QStringLiteral("com.docker.compose.project=qvshop"),
                    QStringLiteral("localhost/qvbox:1"), QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("while :; do echo tick; sleep 1; done")});
        qv::test::TestSshd::Options options;
        options.passwordUser = false;
        options.userEnv = {"PATH=" + (d + QStringLiteral("/bin:") + kSearch).toStdString(),
                           "CONTAINERS_CONF=" + (d + QStringLiteral("/containers.conf")).toStdString(),
                           "CONTAINERS_STORAGE_CONF=" + (d + QStringLiteral("/storage.conf")).toStdString()};
        _sshd = std::make_unique<qv::test::TestSshd>(options);
        _sshd->start();
        _data = std::make_unique<vault::AppData>();
        _c = std::make_unique<app::AppController>(*_data);
    }
    static void TearDownTestSuite()
    {
        _c.reset();
        _data.reset();
        _sshd.reset();
        if (_dir) {
            podman({QStringLiteral("rm"), QStringLiteral("-a"), QStringLiteral("-f"), QStringLiteral("-t"),
                    QStringLiteral("0")});
            podman({QStringLiteral("network"), QStringLiteral("rm"), QStringLiteral("-f"), QStringLiteral("qv-net")});
        }
        _dir.reset();
    }

    void SetUp() override
    {
        if (_podman.isEmpty()) GTEST_SKIP() << "podman is not installed";
        ASSERT_TRUE(_setUp) << _failure.toStdString();
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        _c->setAsker(std::make_shared<FakeAsker>());
        SudoPasswords::clear();
        host = qv::test::addLoopbackHost(*_data, *_sshd);
        model = ContainersModel::of(*_c, host);
        model->watch();
        model->setVisible(true);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return model->phase() != ContainersPhase::checking && !model->busy(); }, 60000));
        ASSERT_EQ(model->phase(), ContainersPhase::ready) << model->error().value_or(QString()).toStdString();
    }
    void TearDown() override
    {
        if (model) {
            model->dispose();
            delete model;
        }
    }

    static void writeFile(const QString &name, const QString &text)
    {
        QFile file(_dir->filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    static bool shell(const QString &script)
    {
        QProcess p;
        p.setWorkingDirectory(_dir->path());
        p.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
        if (p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return true;
        _failure = script + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    static bool podman(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CONTAINERS_CONF"), _dir->filePath(QStringLiteral("containers.conf")));
        env.insert(QStringLiteral("CONTAINERS_STORAGE_CONF"), _dir->filePath(QStringLiteral("storage.conf")));
        p.setProcessEnvironment(env);
        p.start(_podman, args);
        if (p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return true;
        _failure = QStringLiteral("podman ") + args.join(QLatin1Char(' ')) + QStringLiteral(": ") +
            QString::fromUtf8(p.readAllStandardError());
        return false;
    }

    const DockerContainer *named(const QString &name) const
    {
        for (const DockerContainer &c : model->containers())
            if (c.name == name) return &c;
        return nullptr;
    }

    std::shared_ptr<vault::Host> host;
    ContainersModel *model = nullptr;

    static inline QString _podman, _failure;
    static inline bool _setUp = false, _running = false;
    static inline std::unique_ptr<QTemporaryDir> _dir;
    static inline std::unique_ptr<qv::test::TestSshd> _sshd;
    static inline std::unique_ptr<vault::AppData> _data;
    static inline std::unique_ptr<app::AppController> _c;
};

TEST_F(PodmanLive, ListsStartsStopsAndFollowsTheLogOfRealContainers)
{
    QStringList names;
    for (const DockerContainer &c : model->containers()) names << c.name + QLatin1Char('=') + c.id;
    ASSERT_TRUE(named(QStringLiteral("qv-idle"))) << names.join(' ').toStdString();
    EXPECT_FALSE(named(QStringLiteral("qv-idle"))->running);
    ASSERT_TRUE(model->project(QStringLiteral("qvshop"))) << "grouped by its Compose label";
    if (!_running) GTEST_SKIP() << "no container runs here: " << _failure.toStdString();
    ASSERT_TRUE(named(QStringLiteral("qv-web")));
    EXPECT_TRUE(named(QStringLiteral("qv-web"))->running);
    EXPECT_EQ(model->project(QStringLiteral("qvshop"))->containers.size(), 2u);

    // Start and stop go to the runtime and the list follows (busybox's sleep as the first process
    // ignores the stop signal, so the runtime kills it after its 10 s).
    const DockerContainer idle = *named(QStringLiteral("qv-idle"));
    EXPECT_EQ(awaitTask(model->act(idle, ContainerVerb::start), 60000), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return named(QStringLiteral("qv-idle")) && named(QStringLiteral("qv-idle"))->running; }, 30000));
    const DockerContainer started = *named(QStringLiteral("qv-idle"));
    EXPECT_EQ(awaitTask(model->act(started, ContainerVerb::stop), 60000), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return named(QStringLiteral("qv-idle")) && !named(QStringLiteral("qv-idle"))->running; }, 30000));

    // The followed log of the running one.
    ContainerLog *log = model->logs(*named(QStringLiteral("qv-web")), model);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::count(log->lines().begin(), log->lines().end(), QStringLiteral("tick")) >= 2; }, 30000))
        << log->error().value_or(QString()).toStdString();
    EXPECT_TRUE(log->running());
    log->dispose();
}

TEST_F(PodmanLive, ReadsAndDeletesImagesVolumesAndNetworksAndMeasuresTheCleanUp)
{
    DockerResources images(*model, DockerKind::images);
    awaitTask(images.load());
    ASSERT_TRUE(images.loaded()) << images.error().value_or(QString()).toStdString();
    const auto box = std::find_if(images.images().begin(), images.images().end(),
                                  [](const DockerImage &i) { return i.ref() == QStringLiteral("localhost/qvbox:1"); });
    ASSERT_NE(box, images.images().end());
    EXPECT_TRUE(box->used) << "qv-idle is made from it";
    EXPECT_TRUE(box->size && *box->size > 0);

    DockerResources volumes(*model, DockerKind::volumes);
    awaitTask(volumes.load());
    ASSERT_TRUE(volumes.loaded()) << volumes.error().value_or(QString()).toStdString();
    ASSERT_EQ(volumes.volumes().size(), 1u);
    EXPECT_EQ(volumes.volumes().front().name, QStringLiteral("qv-data"));
    EXPECT_FALSE(volumes.volumes().front().used);
    EXPECT_EQ(awaitTask(volumes.remove(QStringLiteral("qv-data"))), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return volumes.loaded() && volumes.volumes().empty(); }, 30000));

    DockerResources networks(*model, DockerKind::networks);
    awaitTask(networks.load());
    ASSERT_TRUE(networks.loaded()) << networks.error().value_or(QString()).toStdString();
    QStringList names;
    for (const DockerNetwork &n : networks.networks()) names << n.name;
    EXPECT_TRUE(names.contains(QStringLiteral("qv-net"))) << names.join(' ').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("podman"))) << names.join(' ').toStdString();

    DockerCleanup cleanup(*model);
    awaitTask(cleanup.load());
    ASSERT_FALSE(cleanup.uses().empty()) << cleanup.error().value_or(QString()).toStdString();
    EXPECT_GE(cleanup.unusedNetworks(), 1) << "qv-net";
    cleanup.dispose();
    images.dispose();
    volumes.dispose();
    networks.dispose();
}

} // namespace containers_podman_live_test
