// The phone file sheets under the offscreen platform with QUORVANE_FORM_FACTOR=phone: the transfer
// card; screenshots in the build tree, phone and tablet, dark and light.

#include "app/kit/Theme.h"
#include "mobile/files/sheets/PermissionsSheet.h"
#include "mobile/files/sheets/TransferCard.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"

#include "tests/mobile/kit/PhoneTestSupport.h"
#include "tests/support/AwaitTask.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QPromise>
#include <QTest>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

using namespace mobile;
using namespace mobile::files;

namespace {

QString sheetsWidgetShotPath(const QString &name)
{
    const QString dir = QStringLiteral(QV_TEST_OUTPUT_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

} // namespace

TEST(TransferCard, ShowsDirectionNameAndProgress)
{
    qputenv("QUORVANE_FORM_FACTOR", "phone");
    TransferCard card(QStringLiteral("en"));
    card.resize(358, 64);
    card.show(CardTransfer{7, true, "big.iso", 0, 0});
    EXPECT_TRUE(card.findChild<QWidget *>("transfer-up")->isVisibleTo(&card));
    EXPECT_FALSE(card.findChild<QWidget *>("transfer-down")->isVisibleTo(&card));
    EXPECT_FALSE(card.findChild<TextBlock *>("transfer-percent")->isVisibleTo(&card))
        << "no percentage before the size is known";
    EXPECT_DOUBLE_EQ(card.findChild<ProgressLine *>()->shownFraction(), 0.08) << "the fixed stub";
    card.show(CardTransfer{7, false, "half.bin", 512, 1024});
    EXPECT_TRUE(card.findChild<QWidget *>("transfer-down")->isVisibleTo(&card));
    EXPECT_EQ(card.findChild<TextBlock *>("transfer-name")->text(), "half.bin");
    EXPECT_EQ(card.percentText(), "50%");
    EXPECT_DOUBLE_EQ(card.findChild<ProgressLine *>()->shownFraction(), 0.5);
    EXPECT_EQ(TransferCard(QStringLiteral("fr")).percentText(), QString()) << "an empty file has no percentage";

    QWidget frame;
    frame.resize(390, 120);
    auto *shown = new TransferCard(QStringLiteral("en"), &frame);
    shown->setGeometry(16, 28, 358, 64);
    shown->show(CardTransfer{7, false, "backup-2026-12-17.tar.gz", 700, 1000});
    frame.show();
    for (const auto &[b, shade] : {std::pair{kit::Brightness::light, "light"}, {kit::Brightness::dark, "dark"}}) {
        Ws::setBrightness(&frame, b);
        QPalette palette = frame.palette();
        palette.setColor(QPalette::Window, Ws::page.on(b == kit::Brightness::dark));
        frame.setPalette(palette);
        frame.setAutoFillBackground(true);
        frame.update();
        QCoreApplication::processEvents();
        frame.grab().save(sheetsWidgetShotPath(QStringLiteral("transfer-card-phone-") + shade));
    }

    uint64_t cancelled = 0;
    TransferCard::cancel() = [&](uint64_t id) { cancelled = id; };
    QTest::mouseClick(card.findChild<QWidget *>("transfer-cancel"), Qt::LeftButton);
    EXPECT_EQ(cancelled, 7u);
}

namespace {

wire::FileItem fileItem(const char *name, uint32_t mode, std::optional<uint32_t> uid = 1000,
                        std::optional<uint32_t> gid = 1000)
{
    wire::FileItem item;
    item.name = name;
    item.path = std::string("/srv/") + name;
    item.mode = 0100000 | mode;
    item.uid = uid;
    item.gid = gid;
    return item;
}

// The permission routines' core calls, recorded; chmod can be held until released.
struct FakePermissionCore {
    QStringList calls;
    std::optional<QPromise<void>> gate;

    ::files::PermissionCore core()
    {
        ::files::PermissionCore c;
        c.readText = [](std::optional<uint64_t>, std::string path, uint64_t) -> QCoro::Task<std::string> {
            if (path == "/etc/passwd")
                co_return "root:x:0:0::/root:/bin/sh\nalice:x:1000:1000::/home/a:/bin/sh\n"
                          "bob:x:1001:1001::/home/b:/bin/sh\n";
            co_return "root:x:0:\nstaff:x:1000:\nwheel:x:10:\n";
        };
        c.chmod = [this](std::optional<uint64_t>, std::string path, uint32_t mode) -> QCoro::Task<void> {
            calls << QStringLiteral("chmod %1 %2").arg(QString::fromStdString(path)).arg(mode, 0, 8);
            if (gate) co_await gate->future();
        };
        c.chown = [this](std::optional<uint64_t>, std::string path, std::optional<uint32_t> uid,
                         std::optional<uint32_t> gid) -> QCoro::Task<void> {
            calls << QStringLiteral("chown %1 %2 %3")
                         .arg(QString::fromStdString(path), uid ? QString::number(*uid) : "-",
                              gid ? QString::number(*gid) : "-");
            co_return;
        };
        return c;
    }
};

class PermissionsSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QUORVANE_FORM_FACTOR", "phone");
        kit::buildTheme();
        window.resize(390, 844);
        window.show();
    }
    // Opens the sheet over the window; the answer lands in `answer` when it closes.
    void open(std::vector<wire::FileItem> items)
    {
        [](PermissionsSheetTest *self, std::vector<wire::FileItem> items) -> QCoro::Task<void> {
            self->answer = co_await openPermissionsSheet(&self->window, 7, std::move(items), "en", self->fake.core());
        }(this, std::move(items));
        ASSERT_TRUE(testing_support::spinUntil([&] { return sheet() != nullptr; }));
    }
    FittedSheet *sheet() const { return window.findChild<FittedSheet *>("perm-sheet"); }
    PermissionsSheet *page() const { return window.findChild<PermissionsSheet *>(); }
    QLineEdit *field(const char *key) const
    {
        auto *row = window.findChild<QWidget *>(key);
        return row ? row->findChild<QLineEdit *>() : nullptr;
    }
    void tap(const QString &key)
    {
        auto *button = window.findChild<QAbstractButton *>(key);
        ASSERT_TRUE(button) << qPrintable(key);
        button->click();
    }
    void type(const char *key, const QString &text)
    {
        QLineEdit *edit = field(key);
        ASSERT_TRUE(edit);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    void settle()
    {
        // The answer comes through a queued signal posted before the closed sheet's deletion.
        testing_support::spinUntil([&] { return answer.has_value(); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QWidget window;
    FakePermissionCore fake;
    std::optional<bool> answer;
};

} // namespace

TEST_F(PermissionsSheetTest, BoxesAndNumberStayInStep)
{
    open({fileItem("a.txt", 0644), fileItem("b.sh", 0744)});
    using ::files::PermWhat;
    using ::files::PermWho;
    using ::files::Tick;
    EXPECT_EQ(field("perm-octal")->text(), "") << "the items differ";
    EXPECT_EQ(page()->edit().tick(PermWho::owner, PermWhat::execute), Tick::mixed);
    HapticLog haptics;
    tap("perm-owner-execute");
    EXPECT_EQ(page()->edit().tick(PermWho::owner, PermWhat::execute), Tick::on);
    EXPECT_EQ(field("perm-octal")->text(), "744") << "the items agree now";
    EXPECT_EQ(haptics.played, std::vector<HapticKind>{HapticKind::select});
    EXPECT_EQ(qobject_cast<TextBlock *>(window.findChild<QWidget *>("section-footer"))->text(), "rwxr--r--");

    type("perm-octal", "0755");
    EXPECT_EQ(field("perm-octal")->text(), "755") << "four digits without special bits read back as three";
    EXPECT_EQ(page()->edit().tick(PermWho::group, PermWhat::execute), Tick::on);
    type("perm-octal", "9");
    EXPECT_EQ(field("perm-octal")->text(), "9") << "not a mode: nothing changes, the text stays";
    EXPECT_EQ(page()->edit().tick(PermWho::group, PermWhat::execute), Tick::on);
    tap("perm-owner-write");
    EXPECT_EQ(field("perm-octal")->text(), "555");
    for (const auto &[b, shade] : {std::pair{kit::Brightness::light, "light"}, {kit::Brightness::dark, "dark"}}) {
        Ws::setBrightness(&window, b);
        window.update();
        QCoreApplication::processEvents();
        window.grab().save(sheetsWidgetShotPath(QStringLiteral("permissions-phone-") + shade));
    }
    window.resize(1024, 768);
    QCoreApplication::processEvents();
    window.grab().save(sheetsWidgetShotPath("permissions-tablet-dark"));
    Ws::setBrightness(&window, kit::Brightness::light);
    window.grab().save(sheetsWidgetShotPath("permissions-tablet-light"));

    tap("perm-apply");
    settle();
    EXPECT_EQ(answer, true);
    EXPECT_EQ(fake.calls, (QStringList{"chmod /srv/a.txt 555", "chmod /srv/b.sh 555"}))
        << "owner and group as shown send no change";
}

TEST_F(PermissionsSheetTest, OwnerByNameUnknownNamesAndFailures)
{
    open({fileItem("a", 0644, 1000, 1000), fileItem("b", 0644, 1001, 1000)});
    EXPECT_EQ(field("perm-owner")->text(), "") << "the owners differ";
    EXPECT_EQ(field("perm-group")->text(), "staff");
    type("perm-owner", "carol");
    tap("perm-apply");
    EXPECT_EQ(page()->error(), "No account called carol on this server.");
    EXPECT_TRUE(fake.calls.isEmpty()) << "nothing is sent";
    type("perm-owner", "wheel");
    type("perm-group", "wheel");
    tap("perm-apply");
    EXPECT_EQ(page()->error(), "No account called wheel on this server.") << "a group's name is no account";
    EXPECT_TRUE(fake.calls.isEmpty());
    type("perm-owner", " bob ");
    type("perm-group", "staff");
    tap("perm-apply");
    settle();
    EXPECT_EQ(answer, true);
    EXPECT_EQ(fake.calls, QStringList{"chown /srv/a 1001 -"}) << "b is bob's already; the group was left as shown";
}

TEST_F(PermissionsSheetTest, BusyRefusesClosingFromOutsideIdleDismissalAnswersFalse)
{
    fake.gate.emplace();
    fake.gate->start();
    open({fileItem("a", 0600)});
    tap("perm-others-read");
    tap("perm-apply");
    ASSERT_TRUE(page()->busy());
    EXPECT_FALSE(window.findChild<QWidget *>("perm-owner-read")->isEnabled()) << "the boxes rest while busy";
    bool closed = true;
    sheet()->close([&](bool yes) { closed = yes; });
    EXPECT_FALSE(closed) << "a request from outside is refused while applying";
    fake.gate->finish();
    settle();
    EXPECT_EQ(answer, true);

    answer.reset();
    open({fileItem("a", 0600)});
    sheet()->close();
    settle();
    EXPECT_EQ(answer, false);
}
