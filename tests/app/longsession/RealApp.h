// The real app started through its own entry point, the real core library and a vault made on a
// private keyring, offscreen, with a throw-away sshd and the server a user saves for it: the
// set-up the first-start and long-session programs share.
#pragma once

#include "app/AppEntry.h"
#include "app/channels/BinaryMessenger.h"
#include "app/hosts/HostsPage.h"
#include "app/sessions/AppController.h"
#include "app/shell/PhoneLock.h"
#include "app/shell/Root.h"
#include "app/shell/RootGates.h"
#include "core_api/modules/Vault.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/TestSshd.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace qv::test::realapp {

inline constexpr int kWait = 60000;

inline void settle()
{
    for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
}

template<class W = QWidget> W *visibleChild(QWidget *root, const QString &name)
{
    for (W *w : root->findChildren<W *>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// Every top-level widget's visible child of that name (dialogs and settings windows are
// top-level widgets of their own).
template<class W = QWidget> W *anywhere(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            if (W *w = top->objectName() == name ? qobject_cast<W *>(top) : visibleChild<W>(top, name)) return w;
    return nullptr;
}

inline bool connected(const app::TerminalTab &tab)
{
    for (const auto &pane : tab.panes)
        if (pane->session().state() != terminal::SessionState::connected) return false;
    return !tab.panes.empty();
}

class RealApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("QV_TEST_KEYRING"), nullptr)
            << "run this test through tests/support/keyring/with-keyring.sh";
        ASSERT_TRUE(support.isValid());
        qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
        sshd.start();
        window = std::make_unique<QMainWindow>();
        window->resize(1280, 800);
        window->show();
        testing_support::awaitTask(app::appMain({window.get(), &messenger}), kWait);
        root = window->findChild<shell::QuorvaneApp *>();
        ASSERT_NE(root, nullptr);
    }
    void TearDown() override
    {
        if (root && root->controller())
            for (const auto &tab : std::vector(root->controller()->tabs())) root->controller()->closeTab(tab.get());
        settle();
        window.reset();
        settle();
        testing_support::awaitTask(core::vault::vaultLock());
    }

    // First start: a vault on the keyring, its recovery kit kept, then the desktop shell.
    app::AppController &openVault(const char *password)
    {
        auto *gate = qobject_cast<shell::PhoneLock *>(root->lockView());
        EXPECT_NE(gate, nullptr);
        testing_support::awaitTask(gate->create(QString::fromLatin1(password), QString::fromLatin1(password)), kWait);
        EXPECT_TRUE(testing_support::spinUntil(
            [&] { return root->lockView() && root->lockView()->objectName() == "kit-panel"; }));
        // The kit is copied (kept), then the person goes on.
        QTest::mouseClick(root->lockView()->findChild<QWidget *>("kit-copy"), Qt::LeftButton);
        EXPECT_TRUE(testing_support::spinUntil(
            [&] { return root->lockView()->findChild<QWidget *>("kit-continue") != nullptr; }));
        QTest::mouseClick(root->lockView()->findChild<QWidget *>("kit-continue"), Qt::LeftButton);
        EXPECT_TRUE(testing_support::spinUntil([&] { return root->controller() != nullptr; }, kWait));
        settle();
        return *root->controller();
    }

    // The test server with its key, as a user saves it.
    std::shared_ptr<vault::Host> saveServer(app::AppController &c)
    {
        vault::AppData &data = c.data();
        auto key = std::make_shared<vault::SshKey>();
        key->label = QStringLiteral("test key");
        key->privateKey = QString::fromStdString(sshd.userPrivateKey());
        data.keys.push_back(key);
        auto identity = std::make_shared<vault::Identity>();
        identity->username = QString::fromStdString(sshd.userName());
        identity->keyId = key->id;
        data.identities.push_back(identity);
        auto host = std::make_shared<vault::Host>();
        host->label = QStringLiteral("loopback");
        host->address = QStringLiteral("127.0.0.1");
        host->ssh.port = sshd.port();
        host->ssh.identityId = identity->id;
        data.hosts.push_back(host);
        data.changed();
        return host;
    }

    // Clicks what a user clicks to trust the server's key until the new tab's panes are connected.
    bool trustUntilConnected(const app::TerminalTab &tab)
    {
        return testing_support::spinUntil(
            [&] {
                for (const char *button : {"key-trust", "guard-accept"})
                    if (QWidget *b = anywhere(QString::fromLatin1(button))) QTest::mouseClick(b, Qt::LeftButton);
                // The trust card fades out after its answer: until it is gone it is still a
                // shown dialog, and a test looking for the next dialog would find it.
                return connected(tab) && !anywhere(QStringLiteral("key-trust"));
            },
            kWait);
    }

    // The hosts page's editor for a saved server, opened from its menu as a user does; the page, or
    // none (with the test failed) when it did not open.
    hosts::HostsPage *openHostEditor(app::AppController &c, const std::shared_ptr<vault::Host> &host)
    {
        c.showVault(app::VaultSection::hosts);
        settle();
        auto *page = visibleChild<hosts::HostsPage>(window.get(), QStringLiteral("hosts-page"));
        EXPECT_NE(page, nullptr);
        if (!page) return nullptr;
        page->hostMenu(host, page->mapToGlobal(QPoint(200, 200)));
        QAction *edit = nullptr;
        const bool menu = testing_support::spinUntil([&] {
            if (auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
                for (QAction *a : shown->actions())
                    if (a->objectName() == QLatin1String("edit")) edit = a;
            return edit != nullptr;
        });
        EXPECT_TRUE(menu) << "the server's menu has no edit entry";
        if (!menu) return nullptr;
        edit->trigger();
        const bool editing = testing_support::spinUntil([&] { return page->editing(host->id); });
        EXPECT_TRUE(editing) << "the editor did not open";
        return editing ? page : nullptr;
    }

    QTemporaryDir support;
    qv::test::TestSshd sshd;
    channels::BinaryMessenger messenger;
    std::unique_ptr<QMainWindow> window;
    shell::QuorvaneApp *root = nullptr;
};

} // namespace qv::test::realapp
