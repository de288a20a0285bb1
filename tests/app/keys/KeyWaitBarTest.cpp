// The desktop notice of vault keys waiting for verification over a sync service whose core reports them,
// and the app icon tile.

#include "app/keys/KeyWaitBar.h"
#include "app/kit/AppIconImage.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/T.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncCore.h"
#include "data/vault/SyncService.h"
#include "data/vault/VaultRef.h"
#include "tests/app/keys/KeyWaitFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Picture.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

namespace keys {
namespace {

using kit::AppIconImage;
using testing_keys::vaultRef;
using testing_keys::WaitingCore;

QString outputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void settle()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class KeyWaitBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data.setVaults({vaultRef("p", "personal", "Mine"), vaultRef("ops", "shared", "Ops")});
        KeyWaitGate::members() = [this]() -> QCoro::Task<std::vector<KeyWaitMember>> {
            ++memberAsks;
            co_return std::vector<KeyWaitMember>(team); // a copy: QCoro moves from an lvalue
        };
        KeyWaitGate::fingerprintOf() = [this](const QString &id) -> QCoro::Task<QString> {
            if (id == QLatin1String("m1")) co_return QStringLiteral("sha256:ann key");
            throw std::runtime_error("no account is signed in");
        };
        KeyWaitGate::verifier() = [this](QWidget *, QString id, QString email, QString) -> QCoro::Task<bool> {
            verified << id + QLatin1Char(' ') + email;
            co_return verifyAnswer;
        };
    }
    void TearDown() override
    {
        window.reset();
        settle();
        KeyWaitGate::members() = {};
        KeyWaitGate::fingerprintOf() = {};
        KeyWaitGate::verifier() = {};
    }
    KeyWaitBar &show()
    {
        window = std::make_unique<QWidget>();
        window->resize(900, 400);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto *content = new QLabel(QStringLiteral("content"));
        content->setObjectName(QStringLiteral("content"));
        bar = new KeyWaitBar(
            sync, data, [] { return QStringLiteral("en"); }, content);
        column->addWidget(bar);
        window->show();
        settle();
        return *bar;
    }
    void syncWith(std::vector<wire::UnverifiedVaultKey> list)
    {
        core->waiting = std::move(list);
        testing_support::awaitTask(sync.syncNow());
        settle();
    }
    QString textOf(const QString &vault) const
    {
        auto *label = window->findChild<QLabel *>(QStringLiteral("key-wait-text-") + vault);
        return label ? label->text() : QString();
    }

    vault::AppData data;
    std::shared_ptr<WaitingCore> core = std::make_shared<WaitingCore>();
    vault::SyncService sync{data, core};
    std::vector<KeyWaitMember> team{{QStringLiteral("m1"), QStringLiteral("ann@x.io"), true},
                                    {QStringLiteral("m2"), QStringLiteral("bob@x.io"), true}};
    int memberAsks = 0;
    QStringList verified;
    bool verifyAnswer = true;
    std::unique_ptr<QWidget> window;
    KeyWaitBar *bar = nullptr;
};

TEST_F(KeyWaitBarTest, NoticeFollowsTheListOfWaitingKeys)
{
    show();
    EXPECT_FALSE(bar->bar());
    syncWith({});
    EXPECT_FALSE(window->findChild<QWidget *>(QStringLiteral("key-wait-notice")));
    EXPECT_EQ(memberAsks, 0); // nothing waits: no member looked up

    syncWith({{"ops", "SHA256:ANNKEY", true}, {"gone", "SHA256:other", false}});
    ASSERT_TRUE(window->findChild<QWidget *>(QStringLiteral("key-wait-notice")));
    EXPECT_EQ(memberAsks, 1);
    EXPECT_EQ(textOf(QStringLiteral("ops")),
              QStringLiteral("The content of Ops comes from ann@x.io, not verified yet. Connect to its servers only if "
                             "you expect them, and verify ann@x.io to trust it. Your changes stay on this device."));
    EXPECT_EQ(textOf(QStringLiteral("gone")),
              QStringLiteral("The key of Shared vault is not verified yet. Your changes stay on this device."));
    EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("key-wait-verify-ops")));
    EXPECT_FALSE(window->findChild<QWidget *>(QStringLiteral("key-wait-verify-gone")));
    // The notice stands above the content.
    auto *content = window->findChild<QWidget *>(QStringLiteral("content"));
    EXPECT_LT(bar->bar()->geometry().bottom(), content->geometry().top() + 1);

    // The same list again, or only the team changed: nothing is worked out again.
    team.clear();
    syncWith({{"ops", "SHA256:ANNKEY", true}, {"gone", "SHA256:other", false}});
    EXPECT_EQ(memberAsks, 1);
    EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("key-wait-verify-ops")));

    // "Verify": a refusal changes nothing, a verified key syncs at once.
    const int before = core->syncs;
    verifyAnswer = false;
    static_cast<kit::ButtonFrame *>(window->findChild<QWidget *>(QStringLiteral("key-wait-verify-ops")))->click();
    settle();
    EXPECT_EQ(core->syncs, before);
    verifyAnswer = true;
    static_cast<kit::ButtonFrame *>(window->findChild<QWidget *>(QStringLiteral("key-wait-verify-ops")))->click();
    settle();
    EXPECT_EQ(verified, (QStringList{QStringLiteral("m1 ann@x.io"), QStringLiteral("m1 ann@x.io")}));
    EXPECT_EQ(core->syncs, before + 1);

    // Once verified the list is empty and the notice goes.
    syncWith({});
    EXPECT_FALSE(bar->bar());
    EXPECT_TRUE(bar->waits().empty());
}

TEST_F(KeyWaitBarTest, HiddenGateStopsFollowing)
{
    show();
    bar->hide();
    syncWith({{"ops", "SHA256:other", false}});
    EXPECT_EQ(memberAsks, 0);
    EXPECT_FALSE(bar->bar());
    bar->show();
    settle();
    EXPECT_EQ(memberAsks, 1);
    EXPECT_EQ(textOf(QStringLiteral("ops")),
              QStringLiteral("The key of Ops is not verified yet. Your changes stay on this device."));
}

TEST_F(KeyWaitBarTest, AListWorkedOutWhileTheGateHidesShowsWhenItComesBack)
{
    // The team's answer is held until the gate has been hidden.
    QTimer answer;
    answer.setSingleShot(true);
    KeyWaitGate::members() = [this, &answer]() -> QCoro::Task<std::vector<KeyWaitMember>> {
        ++memberAsks;
        co_await qCoro(&answer, &QTimer::timeout);
        co_return std::vector<KeyWaitMember>(team);
    };
    show();
    syncWith({{"ops", "SHA256:ANNKEY", false}});
    EXPECT_EQ(memberAsks, 1);
    bar->hide();
    answer.start(0);
    settle();
    bar->show();
    settle();
    EXPECT_EQ(memberAsks, 1) << "the same list is not worked out again";
    EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("key-wait-verify-ops")));
    EXPECT_EQ(textOf(QStringLiteral("ops")),
              QStringLiteral("Verify ann@x.io to trust the key of Ops. Until then you can read its content, and your "
                             "changes stay on this device."));
}

TEST_F(KeyWaitBarTest, Screenshots)
{
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        show();
        syncWith({{"ops", "SHA256:ANNKEY", false}, {"gone", "SHA256:other", true}});
        const QImage shot = window->grab().toImage();
        EXPECT_TRUE(shot.save(outputPath(QStringLiteral("key-wait-bar") + suffix)));
        // The notice is set off from the content under it; its lines and the Verify button are
        // readable.
        const auto *notice = window->findChild<QWidget *>(QStringLiteral("key-wait-notice"));
        EXPECT_TRUE(qv::test::standsOut(shot, window.get(), notice)) << suffix.toStdString();
        for (const char *name : {"key-wait-text-ops", "key-wait-text-gone", "key-wait-verify-ops"})
            EXPECT_TRUE(qv::test::legible(shot, window.get(), window->findChild<QWidget *>(QLatin1String(name))))
                << name << suffix.toStdString();
        syncWith({});
        window.reset();
        settle();
    }
}

TEST(AppIconImage, GeometryAndShadowByPalette)
{
    const auto g = AppIconImage::Geometry::of(128);
    EXPECT_DOUBLE_EQ(g.radius, 29.696);
    EXPECT_DOUBLE_EQ(g.offset, 12.8);
    EXPECT_DOUBLE_EQ(g.blur, 51.2);
    EXPECT_DOUBLE_EQ(g.spread, -7.68);
    EXPECT_DOUBLE_EQ(AppIconImage::shadowOpacity(false), 0.16);
    EXPECT_DOUBLE_EQ(AppIconImage::shadowOpacity(true), 0.35);

    // Drawn on white, the shadow below the tile is darker on the dark palette, and the same tile
    // otherwise; the corner outside the rounded square shows no logo.
    QImage light(256, 320, QImage::Format_ARGB32_Premultiplied), dark = light;
    for (auto [image, isDark] : {std::pair{&light, false}, std::pair{&dark, true}}) {
        image->fill(Qt::white);
        QPainter p(image);
        AppIconImage::paint(p, QRectF(64, 64, 128, 128), isDark);
    }
    const QPoint below(128, 64 + 128 + 12), inside(128, 128), corner(65, 65);
    EXPECT_LT(qRed(dark.pixel(below)), qRed(light.pixel(below)));
    EXPECT_LT(qRed(light.pixel(below)), 255);
    EXPECT_EQ(dark.pixel(inside), light.pixel(inside));
    EXPECT_GT(qRed(light.pixel(corner)), 200);

    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        QWidget frame;
        frame.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, kit::T::paper());
        frame.setPalette(palette);
        auto *column = new QVBoxLayout(&frame);
        column->addWidget(new AppIconImage(128));
        frame.show();
        settle();
        EXPECT_TRUE(
            frame.grab().save(outputPath(brightness == kit::Brightness::dark ? QStringLiteral("app-icon-dark.png")
                                                                             : QStringLiteral("app-icon-light.png"))));
    }
}

} // namespace
} // namespace keys
