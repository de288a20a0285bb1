// Workgroups over the real core library: hosts of a throw-away sshd opened one window each by
// the window manager with the host's own window channel, saved into a real vault, the vault
// loaded again from what the core stored (as after a restart) and the workgroup reopened with
// its windows fitted onto the screens; a moved window makes it dirty, a trashed server is left
// out and counted.
#include "tests/app/sessions/SessionFakes.h"

#include "app/channels/BinaryMessenger.h"
#include "app/kit/Motion.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "app/shell/DetachedWindow.h"
#include "app/shell/DetachedWindowView.h"
#include "app/shell/WindowManager.h"
#include "app/shell/WindowManagerGeometry.h"
#include "app/teams/WorkgroupActions.h"
#include "app/teams/service/WorkgroupService.h"
#include "data/teams/WorkgroupLines.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "data/vault/Workgroup.h"
#include "host/MainWindow.h"
#include "host/WindowBridge.h"
#include "terminal/session/TerminalSession.h"
#include "tests/data/RealVaultFixture.h"
#include "tests/support/sshd/TestSshd.h"

#include <QDBusConnection>
#include <QLineEdit>

using namespace app;
using teams::WorkgroupService;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

void liveWorkgroupSettle()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// One run of the app over the vault: the host's main window and window channel, the model loaded
// from the core, its controller with workgroups and its window manager.
struct WorkgroupRun {
    std::unique_ptr<real_vault_test::Model> model;
    channels::BinaryMessenger hostEnd, appEnd;
    std::unique_ptr<host::MainWindow> main;
    std::unique_ptr<host::WindowBridge> bridge;
    std::unique_ptr<AppController> controller;
    std::shared_ptr<FakeAsker> asker = std::make_shared<FakeAsker>();
    shell::WindowManager *windows = nullptr;
    WorkgroupService *service = nullptr;

    explicit WorkgroupRun(std::unique_ptr<real_vault_test::Model> loaded) : model(std::move(loaded))
    {
        main = std::make_unique<host::MainWindow>();
        bridge = std::make_unique<host::WindowBridge>(main.get(), QDBusConnection::sessionBus(),
                                                      QDBusConnection::systemBus());
        bridge->setUp(&hostEnd);
        channels::BinaryMessenger::pair(hostEnd, appEnd);
        controller = std::make_unique<AppController>(model->data);
        controller->setAsker(asker);
        windows = new shell::WindowManager(*controller, &appEnd);
        windows->setMainWindow(main.get());
        main->setCentralWidget(new QLineEdit);
        main->move(0, 0);
        main->resize(800, 600);
        main->show();
        service = &WorkgroupService::madeFor(*controller);
    }
    ~WorkgroupRun()
    {
        for (const auto &tab : controller->allTabs()) controller->closeTab(tab.get());
        liveWorkgroupSettle();
        controller.reset();
        main.reset();
        liveWorkgroupSettle();
    }
};

class WorkgroupsLive : public real_vault_test::RealVault {
protected:
    std::shared_ptr<vault::Host> addHost(vault::AppData &data, const QString &label)
    {
        if (!identity) {
            auto key = std::make_shared<vault::SshKey>();
            key->label = QStringLiteral("test key");
            key->privateKey = QString::fromStdString(sshd.userPrivateKey());
            data.keys.push_back(key);
            identity = std::make_shared<vault::Identity>();
            identity->username = QString::fromStdString(sshd.userName());
            identity->keyId = key->id;
            data.identities.push_back(identity);
        }
        auto host = std::make_shared<vault::Host>();
        host->label = label;
        host->address = QString::fromStdString(sshd.address());
        host->ssh.port = sshd.port();
        host->ssh.identityId = identity->id;
        data.hosts.push_back(host);
        return host;
    }
    qv::test::TestSshd sshd;
    std::shared_ptr<vault::Identity> identity;
};

bool workgroupPanesConnected(const TerminalTab &tab)
{
    return std::all_of(tab.panes.begin(), tab.panes.end(),
                       [](const auto &pane) { return pane->session().state() == terminal::SessionState::connected; });
}

} // namespace

TEST_F(WorkgroupsLive, WindowsSavedIntoTheVaultReopenAfterARestartAtFittedFrames)
{
    kit::buildTheme();
    sshd.start();
    std::vector<vault::SavedFrame> savedFrames;
    {
        WorkgroupRun run(open());
        auto web = addHost(run.model->data, QStringLiteral("web"));
        auto db = addHost(run.model->data, QStringLiteral("db"));
        auto spare = addHost(run.model->data, QStringLiteral("spare"));
        ASSERT_TRUE(write(run.model->data));
        const WorkgroupService::HostList hosts{web, db};
        const auto opened = awaitTask(run.service->openHostsInWindows(hosts), 30000);
        ASSERT_TRUE(opened);
        ASSERT_EQ(run.windows->windows().size(), 2u) << "one window a host";
        EXPECT_TRUE(run.controller->tabs().empty());
        for (const auto &tab : opened->liveTabs())
            EXPECT_TRUE(spinUntil([&] { return workgroupPanesConnected(*tab); }, 20000)) << tab->name.toStdString();
        EXPECT_FALSE(awaitTask(run.service->isDirty(opened)));

        const auto saved = awaitTask(run.service->save(opened, QStringLiteral("pair")));
        ASSERT_TRUE(saved);
        ASSERT_EQ(saved->windows.size(), 2u);
        for (const auto &window : saved->windows) {
            ASSERT_TRUE(window.frame) << "the host reports each window's frame";
            EXPECT_GE(window.frame->w, 100);
            savedFrames.push_back(*window.frame);
        }
        EXPECT_FALSE(awaitTask(run.service->isDirty(opened)));
        // Moving a detached window changes the saved form, though the layout was not touched.
        shell::DetachedWindow *first = run.windows->windows().front();
        vault::SavedFrame moved = savedFrames.front();
        moved.x += 40;
        moved.y += 30;
        awaitTask(run.windows->channel().setFrame(first->handle(), moved));
        EXPECT_TRUE(spinUntil([&] { return awaitTask(run.service->isDirty(opened)); }, 5000));
        EXPECT_FALSE(opened->touched);
        // Saved again at the moved place, then written to the vault.
        awaitTask(run.service->save(opened, QStringLiteral("pair")));
        savedFrames.clear();
        for (const auto &window : saved->windows) savedFrames.push_back(*window.frame);
        run.model->data.trash(spare);
        ASSERT_TRUE(write(run.model->data));
    }
    {
        // A restart: the model is read again from what the core stored.
        WorkgroupRun run(open());
        ASSERT_EQ(run.model->data.workgroups.size(), 1u);
        const auto saved = run.model->data.workgroups.front();
        EXPECT_FALSE(saved->id.isEmpty()) << "the store keeps it under the core's id";
        EXPECT_EQ(saved->label, QStringLiteral("pair"));
        ASSERT_EQ(saved->windows.size(), 2u);
        const teams::OpenChecks checks = teams::checkBeforeOpening(run.model->data, *saved);
        EXPECT_EQ(checks.live, 2);
        EXPECT_EQ(checks.leftOut, 0);

        const auto reopened = awaitTask(run.service->reopen(saved), 30000);
        ASSERT_TRUE(reopened);
        ASSERT_EQ(run.windows->windows().size(), 2u);
        const std::vector<shell::ScreenInfo> screens = awaitTask(run.windows->channel().screens());
        for (size_t i = 0; i < 2; ++i) {
            const auto frame = awaitTask(run.windows->savedFrameOf(run.windows->windows()[i]));
            ASSERT_TRUE(frame);
            const vault::SavedFrame fitted = shell::placeFrame(savedFrames[i], screens);
            EXPECT_NEAR(frame->x, fitted.x, 1) << i;
            EXPECT_NEAR(frame->y, fitted.y, 1) << i;
            EXPECT_NEAR(frame->w, fitted.w, 1) << i;
            EXPECT_NEAR(frame->h, fitted.h, 1) << i;
        }
        for (const auto &tab : reopened->liveTabs())
            EXPECT_TRUE(spinUntil([&] { return workgroupPanesConnected(*tab); }, 20000)) << tab->name.toStdString();
        EXPECT_FALSE(awaitTask(run.service->isDirty(reopened))) << "clean right after reopening";

        // A tab dropped 200 right of and 100 below a window's content origin makes a window there,
        // 900 × 560, from the host's own frames: for a detached window and for the main one.
        struct {
            const char *what;
            QWidget *view;
            int64_t handle;
        } const drops[] = {
            {"detached", run.windows->windows().front()->view(), run.windows->windows().front()->handle()},
            {"main", run.main->centralWidget(), 0},
        };
        for (const auto &d : drops) {
            const auto content = awaitTask(run.windows->channel().contentFrameOf(d.handle));
            ASSERT_TRUE(content && content->x && content->y) << d.what;
            const auto dropped = awaitTask(teams::dropFrameAt(d.view, QPoint(200, 100)));
            ASSERT_TRUE(dropped) << d.what;
            EXPECT_DOUBLE_EQ(dropped->x, *content->x + 200) << d.what;
            EXPECT_DOUBLE_EQ(dropped->y, *content->y + 100) << d.what;
            EXPECT_EQ(dropped->w, 900) << d.what;
            EXPECT_EQ(dropped->h, 560) << d.what;
            EXPECT_FALSE(dropped->monitor) << d.what;
        }

        // A server moved to the trash is left out and counted.
        run.model->data.trash(run.model->data.host(saved->hostIds().front()));
        const teams::OpenChecks after = teams::checkBeforeOpening(run.model->data, *saved);
        EXPECT_EQ(after.live, 1);
        EXPECT_EQ(after.leftOut, 1);
    }
}
