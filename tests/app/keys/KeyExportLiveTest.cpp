// A key added to a throw-away sshd from the keychain page, as a person does it: the key's
// inspector, "Add to a server", the server picked in the list, then "Use to sign in" on the toast
// that follows, and a connection that signs in with that key.
#include "app/keys/KeychainPage.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/Motion.h"
#include "app/kit/Toast.h"
#include "app/sessions/AppController.h"
#include "app/sessions/ConnectDelegates.h"
#include "core_api/Zelvik.h"
#include "data/keys/KeyActions.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/TestSshd.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <pwd.h>

namespace {

using testing_support::spinUntil;

class TrustingAsker final : public app::ConnectAsker {
public:
    int prompts = 0;
    bool canAsk() const override { return true; }
    QCoro::Task<bool> askHostKey(terminal::HostKeyQuestion, bool) override { co_return true; }
    QCoro::Task<std::optional<QStringList>> askPrompts(terminal::PromptQuestion) override
    {
        ++prompts;
        co_return std::nullopt;
    }
    QCoro::Task<bool> askBeforeInput(QString, QString, QStringList, QString) override { co_return false; }
    QCoro::Task<bool> askTelnet(QString) override { co_return true; }
    QCoro::Task<bool> askRestoreTabs(QStringList) override { co_return false; }
};

void settle()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

TEST(KeyExportLive, UseToSignInFromTheToastSetsTheKeyOnTheServersLogin)
{
    if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
    QTemporaryDir support;
    qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
    kit::Motion::setReduced(true);
    // The password account, whose keys are its own ~/.ssh/authorized_keys: the export writes
    // there, in a home the fixture made and removes.
    qv::test::TestSshd::Options options;
    options.passwordUserOwnKeys = true;
    qv::test::TestSshd sshd(options);
    sshd.start();
    if (!sshd.passwordUser()) GTEST_SKIP() << sshd.passwordSkipReason();
    const auto account = *sshd.passwordUser();
    vault::AppData data;
    // The server, reached first with its password; the new key is not on it yet.
    auto password = std::make_shared<vault::Identity>();
    password->username = QString::fromStdString(account.name);
    password->password = QString::fromStdString(account.password);
    data.identities.push_back(password);
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("loopback");
    host->address = QString::fromStdString(sshd.address());
    host->ssh.port = sshd.port();
    host->ssh.identityId = password->id;
    data.hosts.push_back(host);
    const auto pair = testing_support::awaitTask(
        keys::KeyActions::generateKeyPair(QStringLiteral("ed25519"), std::nullopt, QStringLiteral("new laptop")));
    auto key = std::make_shared<vault::SshKey>();
    key->label = QStringLiteral("new laptop");
    key->privateKey = pair.privateKey;
    key->publicKey = pair.publicKey;
    data.keys.push_back(key);
    app::AppController controller(data);
    auto asker = std::make_shared<TrustingAsker>();
    controller.setAsker(asker);

    QWidget window;
    window.resize(1100, 700);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *page = new keys::KeychainPage(controller);
    column->addWidget(page);
    window.show();
    settle();

    // The key's inspector, "Add to a server", the server chosen in the list.
    auto opening = page->edit(keys::KeychainItem{key, nullptr});
    testing_support::awaitTask(std::move(opening));
    settle();
    auto *add = window.findChild<kit::ButtonFrame *>(QStringLiteral("key-export"));
    ASSERT_TRUE(add);
    QTest::mouseClick(add, Qt::LeftButton, Qt::NoModifier, add->rect().center());
    QWidget *row = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        row = window.findChild<QWidget *>(QStringLiteral("export-to-") + host->id);
        return row && row->isVisible();
    }));
    settle();
    EXPECT_EQ(row->visibleRegion().boundingRect().height(), row->height())
        << "the servers are listed whole before anything is typed";
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());

    // The toast offers the key for signing in; its action shows the next toast.
    kit::ButtonFrame *use = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            use = kit::Toast::current()
                ? kit::Toast::current()->findChild<kit::ButtonFrame *>(QStringLiteral("export-use"))
                : nullptr;
            return use != nullptr;
        },
        30000))
        << (kit::Toast::current() ? kit::Toast::current()->text().toStdString() : std::string("no toast"));
    // On the server: the key's line in the account's ~/.ssh/authorized_keys.
    const passwd *entry = ::getpwnam(account.name.c_str());
    ASSERT_TRUE(entry);
    QFile written(QString::fromLocal8Bit(entry->pw_dir) + QStringLiteral("/.ssh/authorized_keys"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(written.readAll());
    ASSERT_TRUE(lines.contains(key->publicKey.section(QLatin1Char(' '), 0, 1))) << lines.toStdString();
    QTest::mouseClick(use, Qt::LeftButton, Qt::NoModifier, use->rect().center());
    settle();
    ASSERT_TRUE(kit::Toast::current());
    EXPECT_EQ(kit::Toast::current()->text(), QStringLiteral("loopback now logs in with this key"));

    // The host's login names the new key now, and it signs in with it alone.
    const auto login = data.effectiveIdentity(*data.host(host->id));
    ASSERT_TRUE(login);
    EXPECT_EQ(login->keyId, key->id);
    controller.openServer(data.host(host->id));
    ASSERT_EQ(controller.tabs().size(), 1u);
    auto &session = controller.tabs()[0]->pane().session();
    ASSERT_TRUE(spinUntil(
        [&] {
            return session.state() == terminal::SessionState::connected ||
                session.state() == terminal::SessionState::closed;
        },
        30000));
    EXPECT_EQ(session.state(), terminal::SessionState::connected) << session.error().value_or(QString()).toStdString();
    EXPECT_EQ(asker->prompts, 0);
    const std::string log = sshd.log();
    EXPECT_NE(log.find("Accepted publickey for " + account.name), std::string::npos) << log;
    for (const auto &tab : std::vector(controller.tabs())) controller.closeTab(tab.get());
    settle();
}
