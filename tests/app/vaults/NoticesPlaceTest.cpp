// Where the desktop shell the root makes for an opened vault puts the vault's notices: across the
// top of the main area, the repaired and save-problem notices over the keys waiting for
// verification, the refused items under them, right over the main area; the menu bar stays above
// all of them. A refused key's "Open" opens that key.

#include "app/AppRoot.h"
#include "app/channels/BinaryMessenger.h"
#include "app/keys/KeyWaitBar.h"
#include "app/keys/KeychainPage.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/AppController.h"
#include "app/shell/StartUp.h"
#include "app/vaults/VaultNotices.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "data/vault/SshKey.h"
#include "mobile/kit/FormFactor.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/OwnRuntime.h"

#include <QAbstractButton>
#include <QDir>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(NoticesPlace, TheDesktopStacksTheVaultsNoticesAroundTheKeysWaitingOverTheMainArea)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    testing_support::useOwnRuntime(runtime);
    channels::BinaryMessenger hostEnd, appEnd;
    channels::BinaryMessenger::pair(hostEnd, appEnd);
    QMainWindow window;
    app::joinAreas({&window, &appEnd});
    qputenv(mobile::FormFactor::kVariable, "desktop");
    vault::AppData data;
    auto key = std::make_shared<vault::SshKey>();
    key->label = QStringLiteral("deploy");
    data.keys.push_back(key);
    auto controller = std::make_unique<app::AppController>(data);
    controller->setAppLock(new app::AppLock(controller.get()));
    std::unique_ptr<QWidget> shown(shell::shellFactory()(*controller, &window));
    ASSERT_TRUE(shown);
    EXPECT_EQ(qobject_cast<vaults::VaultNotices *>(shown.get()), nullptr) << "the notices wrap the main area only";

    QWidget *main = shown->findChild<QWidget *>(QStringLiteral("shell-side"));
    ASSERT_NE(main, nullptr);
    // From the main area outwards.
    std::vector<QString> layers;
    for (QWidget *up = main->parentWidget(); up && up != shown.get(); up = up->parentWidget()) {
        if (qobject_cast<vaults::VaultNotices *>(up)) layers.push_back(QStringLiteral("notices"));
        else if (qobject_cast<keys::KeyWaitBar *>(up)) layers.push_back(QStringLiteral("keys waiting"));
    }
    EXPECT_EQ(
        layers,
        (std::vector<QString>{QStringLiteral("notices"), QStringLiteral("keys waiting"), QStringLiteral("notices")}));
    if (QWidget *menus = shown->findChild<QWidget *>(QStringLiteral("menu-bar"))) {
        for (QWidget *up = menus->parentWidget(); up; up = up->parentWidget()) {
            EXPECT_EQ(qobject_cast<vaults::VaultNotices *>(up), nullptr) << "the menu bar stands above the notices";
        }
    }

    // A refused key's "Open" opens that key in the keychain's inspector.
    vault::RefusedItem refused;
    refused.key = QStringLiteral("entity-1");
    refused.type = QStringLiteral("ssh_key");
    refused.itemId = key->id;
    data.setRefused({refused});
    QAbstractButton *open = nullptr;
    ASSERT_TRUE(testing_support::spinUntil([&] {
        open = shown->findChild<QAbstractButton *>(QStringLiteral("refused-open-entity-1"));
        return open != nullptr;
    }));
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_TRUE(testing_support::spinUntil(
        [&] {
            auto *page = shown->findChild<keys::KeychainPage *>(QStringLiteral("keychain-page"));
            return page && page->entryEdit() && page->entryEdit()->stored() == key.get();
        },
        10000));
    shown.reset();
    controller.reset();
    qunsetenv(mobile::FormFactor::kVariable);
}

} // namespace
