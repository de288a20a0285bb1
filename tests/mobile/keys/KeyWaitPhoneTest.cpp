// The phone's notice of vault keys waiting for verification over the tab area, over a sync
// service whose core reports them; screenshots in a phone-sized frame, dark and light. Its Verify
// runs the gate's verification, which the desktop notice's test covers.

#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "mobile/keys/KeyWaitBarPhone.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"
#include "tests/app/keys/KeyWaitFixture.h"
#include "tests/support/AwaitTask.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace keys {
namespace {

using testing_keys::vaultRef;
using testing_keys::WaitingCore;

void settlePhone()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class KeyWaitPhoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data.setVaults({vaultRef("p", "personal", "Mine"), vaultRef("ops", "shared", "Ops")});
        // A copy: QCoro moves from a non-const lvalue given to co_return, which emptied the team
        // for every notice after the first.
        KeyWaitGate::members() = [this]() -> QCoro::Task<std::vector<KeyWaitMember>> {
            co_return std::vector<KeyWaitMember>(team);
        };
        KeyWaitGate::fingerprintOf() = [this](const QString &id) -> QCoro::Task<QString> {
            if (id == QLatin1String("m1")) co_return QStringLiteral("sha256:ann key");
            throw std::runtime_error("no account is signed in");
        };
    }
    void TearDown() override
    {
        window.reset();
        settlePhone();
        KeyWaitGate::members() = {};
        KeyWaitGate::fingerprintOf() = {};
    }
    void syncWith(std::vector<wire::UnverifiedVaultKey> list)
    {
        core->waiting = std::move(list);
        testing_support::awaitTask(sync.syncNow());
        settlePhone();
    }
    QString outputPath(const QString &name) const { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

    vault::AppData data;
    std::shared_ptr<WaitingCore> core = std::make_shared<WaitingCore>();
    vault::SyncService sync{data, core};
    std::vector<KeyWaitMember> team{{QStringLiteral("m1"), QStringLiteral("ann@x.io"), true},
                                    {QStringLiteral("m2"), QStringLiteral("bob@x.io"), true}};
    std::unique_ptr<QWidget> window;
};

// The phone's notice over the tab area: the same lines and Verify, in the phone's band; screenshots
// in a phone-sized frame, dark and light.
TEST_F(KeyWaitPhoneTest, NoticeOverTheTabsWithVerify)
{
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        window = std::make_unique<QWidget>();
        window->resize(390, 640);
        mobile::Ws::setBrightness(window.get(), brightness);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto *content = new QLabel(QStringLiteral("tabs"));
        content->setObjectName(QStringLiteral("content"));
        auto *phone = new mobile::keys::KeyWaitBarPhone(
            sync, data, [] { return QStringLiteral("en"); }, content);
        column->addWidget(phone);
        window->show();
        settlePhone();
        syncWith({});
        syncWith({{"ops", "SHA256:ANNKEY", false}, {"gone", "SHA256:other", true}});
        ASSERT_TRUE(phone->bar());
        EXPECT_EQ(phone->bar()->objectName(), QStringLiteral("key-wait-notice"));
        auto *text = window->findChild<mobile::TextBlock *>(QStringLiteral("key-wait-text-gone"));
        ASSERT_TRUE(text);
        EXPECT_EQ(
            text->text(),
            QStringLiteral("The content of Shared vault comes from a sender not verified yet. Connect to its servers "
                           "only if you expect them. Your changes stay on this device."));
        EXPECT_FALSE(window->findChild<QWidget *>(QStringLiteral("key-wait-verify-gone")));
        // The vault whose key has a member's fingerprint names the member and offers Verify, in
        // each palette's round alike.
        auto *ops = window->findChild<mobile::TextBlock *>(QStringLiteral("key-wait-text-ops"));
        ASSERT_TRUE(ops);
        EXPECT_TRUE(ops->text().contains(QStringLiteral("ann@x.io"))) << ops->text().toStdString();
        EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("key-wait-verify-ops")));
        EXPECT_LT(phone->bar()->geometry().bottom(), content->geometry().top() + 1);
        window->grab().save(outputPath(brightness == kit::Brightness::dark
                                           ? QStringLiteral("phone-key-wait-dark.png")
                                           : QStringLiteral("phone-key-wait-light.png")));
        syncWith({});
        EXPECT_FALSE(phone->bar());
        window.reset();
        settlePhone();
    }
}

} // namespace
} // namespace keys
