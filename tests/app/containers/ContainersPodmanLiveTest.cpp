// The containers model against the real Podman of this machine, through the real core and a
// throw-away sshd whose login finds podman first on its PATH (the shared Podman login: its own
// configuration and storage in the test's folder, no bridge, address or firewall rule added, an
// image imported from busybox). The probe looks in /usr/local/bin too, where a machine may hold a
// Docker client without a daemon; so the login's first `docker` is Podman's Docker command line,
// and the runtime answering is Podman either way.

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
#include "tests/support/sshd/PodmanLogin.h"
#include "tests/support/sshd/TestSshd.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace containers;
using testing_support::awaitTask;

namespace containers_podman_live_test {

class PodmanLive : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        _login = std::make_unique<qv::test::PodmanLogin>();
        if (!_login->ready()) return;
        // A volume and a network beside the login's image and containers.
        _setUp = _login->podman({QStringLiteral("volume"), QStringLiteral("create"), QStringLiteral("qv-data")}) &&
            _login->podman({QStringLiteral("network"), QStringLiteral("create"), QStringLiteral("qv-net")});
        _data = std::make_unique<vault::AppData>();
        _c = std::make_unique<app::AppController>(*_data);
    }
    static void TearDownTestSuite()
    {
        _c.reset();
        _data.reset();
        if (_login && _login->ready())
            _login->podman(
                {QStringLiteral("network"), QStringLiteral("rm"), QStringLiteral("-f"), QStringLiteral("qv-net")});
        _login.reset();
    }

    void SetUp() override
    {
        if (!_login->installed()) GTEST_SKIP() << "podman is not installed";
        ASSERT_TRUE(_login->ready() && _setUp) << _login->failure().toStdString();
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        _c->setAsker(std::make_shared<FakeAsker>());
        SudoPasswords::clear();
        host = qv::test::addLoopbackHost(*_data, _login->sshd());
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

    const DockerContainer *named(const QString &name) const
    {
        for (const DockerContainer &c : model->containers())
            if (c.name == name) return &c;
        return nullptr;
    }

    std::shared_ptr<vault::Host> host;
    ContainersModel *model = nullptr;

    static inline bool _setUp = false;
    static inline std::unique_ptr<qv::test::PodmanLogin> _login;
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
    if (!_login->running()) GTEST_SKIP() << "no container runs here: " << _login->failure().toStdString();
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
