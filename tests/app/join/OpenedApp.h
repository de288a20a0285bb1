// The real app as `quorvane` starts it: its entry point and joins over a fresh support folder and
// a private keyring, the form factor of QUORVANE_FORM_FACTOR, and a vault made on the lock screen
// with its kit copied, so that the shell of the open vault is made.
#pragma once

#include "app/AppEntry.h"
#include "app/channels/BinaryMessenger.h"
#include "app/sessions/AppController.h"
#include "app/shell/PhoneLock.h"
#include "app/shell/Root.h"
#include "core_api/modules/Vault.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace qv::test::opened {

inline constexpr int kWait = 60000;

inline void settle()
{
    for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
}

// A shown widget of that object name in any top-level window, or none.
template<class W = QWidget> W *shown(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        if (top->objectName() == name)
            if (auto *w = qobject_cast<W *>(top)) return w;
        for (W *w : top->findChildren<W *>(name))
            if (w->isVisible()) return w;
    }
    return nullptr;
}

class OpenedApp : public ::testing::Test {
protected:
    // What the app finds set before it starts (an environment variable, a peer).
    virtual void beforeStart() { }

    void SetUp() override
    {
        ASSERT_NE(std::getenv("QV_TEST_KEYRING"), nullptr)
            << "run this test through tests/support/keyring/with-keyring.sh";
        ASSERT_TRUE(support.isValid());
        qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
        beforeStart();
        if (HasFatalFailure()) return;
        window = std::make_unique<QMainWindow>();
        window->resize(1280, 800);
        window->show();
        testing_support::awaitTask(app::appMain({window.get(), &appEnd}), kWait);
        root = window->findChild<shell::QuorvaneApp *>();
        ASSERT_NE(root, nullptr);
        auto *gate = qobject_cast<shell::PhoneLock *>(root->lockView());
        ASSERT_NE(gate, nullptr);
        const QString password = QStringLiteral("opened-app-password-9");
        testing_support::awaitTask(gate->create(password, password), kWait);
        ASSERT_TRUE(testing_support::spinUntil(
            [&] { return root->lockView() && root->lockView()->objectName() == "kit-panel"; }));
        QTest::mouseClick(root->lockView()->findChild<QWidget *>("kit-copy"), Qt::LeftButton);
        ASSERT_TRUE(testing_support::spinUntil(
            [&] { return root->lockView()->findChild<QWidget *>("kit-continue") != nullptr; }));
        QTest::mouseClick(root->lockView()->findChild<QWidget *>("kit-continue"), Qt::LeftButton);
        ASSERT_TRUE(testing_support::spinUntil([&] { return root->controller() != nullptr; }, kWait));
        settle();
    }
    void TearDown() override
    {
        window.reset();
        settle();
        testing_support::awaitTask(core::vault::vaultLock());
    }

    QTemporaryDir support;
    channels::BinaryMessenger hostEnd, appEnd;
    std::unique_ptr<QMainWindow> window;
    shell::QuorvaneApp *root = nullptr;
};

} // namespace qv::test::opened
