// The app joined as the host joins it starts each opened vault's SSH agent service whatever the
// form factor: the shell the root makes for a vault, the phone's included, brings the agent up
// with the vault's keys, which ssh-add then lists through the socket; leaving the vault stops it.

#include "app/AppRoot.h"
#include "app/channels/BinaryMessenger.h"
#include "app/keys/SshAgentService.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/AppController.h"
#include "app/shell/StartUp.h"
#include "core_api/Zelvik.h"
#include "data/keys/SshAgentPrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/SshKey.h"
#include "mobile/kit/FormFactor.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/OwnRuntime.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString agentFileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(AgentFormFactor, EveryShellOfAnOpenedVaultStartsTheAgent)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    testing_support::useOwnRuntime(runtime);
    const QString file = runtime.filePath(QStringLiteral("id_phone"));
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("/usr/bin/ssh-keygen"),
                          {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                           QString(), QStringLiteral("-C"), QStringLiteral("phone"), QStringLiteral("-f"), file}),
        0);

    channels::BinaryMessenger hostEnd, appEnd;
    channels::BinaryMessenger::pair(hostEnd, appEnd);
    QMainWindow window;
    app::joinAreas({&window, &appEnd});
    keys::SshAgentPrefs &prefs = app::SshAgentService::sharedPrefs();
    testing_support::awaitTask(prefs.load());
    prefs.change([](keys::SshAgentPrefs &p) { p.agentOn = true; });

    for (const char *form : {"phone", "tablet", "desktop"}) {
        SCOPED_TRACE(form);
        qputenv(mobile::FormFactor::kVariable, form);
        vault::AppData data;
        auto key = std::make_shared<vault::SshKey>();
        key->label = QStringLiteral("Phone key %1").arg(QLatin1String(form));
        key->privateKey = agentFileText(file);
        key->publicKey = agentFileText(file + QStringLiteral(".pub")).trimmed();
        data.keys.push_back(key);
        auto controller = std::make_unique<app::AppController>(data);
        controller->setAppLock(new app::AppLock(controller.get()));
        std::unique_ptr<QWidget> shown(shell::shellFactory()(*controller, &window));
        ASSERT_TRUE(shown);
        app::SshAgentService &service = app::SshAgentService::of(*controller);
        ASSERT_TRUE(testing_support::spinUntil([&] { return service.running() || service.error(); }, 30000));
        ASSERT_TRUE(service.running()) << service.error().value_or(QString()).toStdString();

        QProcess list;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SSH_AUTH_SOCK"), *service.socketPath());
        list.setProcessEnvironment(env);
        list.start(QStringLiteral("/usr/bin/ssh-add"), {QStringLiteral("-l")});
        ASSERT_TRUE(testing_support::spinUntil([&] { return list.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(list.exitCode(), 0);
        EXPECT_TRUE(QString::fromUtf8(list.readAllStandardOutput()).contains(key->label));

        const QString socket = *service.socketPath();
        testing_support::awaitTask(app::SshAgentService::vaultLeft(*controller));
        EXPECT_FALSE(QFile::exists(socket)); // leaving the vault stops the agent
        shown.reset();
        controller.reset();
    }
    qunsetenv(mobile::FormFactor::kVariable);
}

} // namespace
