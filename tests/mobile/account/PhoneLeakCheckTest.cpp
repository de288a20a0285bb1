// The leaked-password section: its count and button, a check against the loopback range
// stand-in with found, none found and failed ends, and screenshots in a phone frame and at the
// desktop settings window's width, dark and light.

#include "app/account/views/PhoneLeakCheck.h"

#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Picture.h"
#include "tests/support/RangeStandIn.h"

#include <QDir>
#include <QScrollArea>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using account::LeakCheck;
using mobile::PhoneLeakCheck;
using qv::test::RangeStandIn;
using testing_support::spinUntil;

namespace {

QString leakShotPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

class LeakSection : public ::testing::Test {
protected:
    void SetUp() override { kit::buildTheme(); }
    void TearDown() override { window.reset(); }

    void addLogin(const QString &label, const QString &password)
    {
        auto identity = std::make_shared<vault::Identity>();
        identity->label = label;
        identity->username = label;
        identity->password = password;
        data.identities.push_back(identity);
    }
    void addHost(const QString &label, const QString &root)
    {
        auto host = std::make_shared<vault::Host>();
        host->label = label;
        host->address = label + QStringLiteral(".example");
        host->rootPassword = root;
        data.hosts.push_back(host);
    }
    PhoneLeakCheck *show(int width = 390, kit::Brightness brightness = kit::Brightness::light)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, 560);
        mobile::Ws::setBrightness(window.get(), brightness);
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, mobile::Ws::page.on(brightness == kit::Brightness::dark));
        window->setPalette(palette);
        window->setAutoFillBackground(true);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 16, 0, 0);
        auto *section = new PhoneLeakCheck(data, QStringLiteral("en"));
        section->setFetch([base = standIn.base()](QString prefix) {
            LeakCheck::Options options;
            options.base = base;
            return LeakCheck::fetchRange(std::move(prefix), options);
        });
        column->addWidget(section);
        column->addStretch();
        window->show();
        QCoreApplication::processEvents();
        return section;
    }
    mobile::ActionRow *runButton() const
    {
        // A rebuild leaves the old section hidden until it is deleted.
        for (auto *row : window->findChildren<mobile::ActionRow *>(QStringLiteral("leak-check-run")))
            if (row->isVisibleTo(window.get())) return row;
        return nullptr;
    }
    bool check(PhoneLeakCheck *section)
    {
        QSignalSpy finished(section, &PhoneLeakCheck::finished);
        runButton()->click();
        EXPECT_TRUE(section->running());
        EXPECT_FALSE(runButton()->isEnabled()) << "one check at a time";
        return spinUntil([&] { return finished.count() > 0; }, 20000);
    }
    QStringList rowTexts() const
    {
        QStringList texts;
        for (int i = 0;; ++i) {
            QWidget *row = nullptr;
            for (auto *shown : window->findChildren<QWidget *>(QStringLiteral("leak-") + QString::number(i)))
                if (shown->isVisibleTo(window.get())) row = shown;
            if (!row) break;
            QStringList parts;
            for (auto *text : row->findChildren<mobile::TextBlock *>()) parts << text->text();
            texts << parts.join(QLatin1Char('|'));
        }
        return texts;
    }

    vault::AppData data;
    RangeStandIn standIn;
    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(LeakSection, ChecksAndListsWhatItFound)
{
    auto *section = show();
    EXPECT_EQ(runButton()->text(), QStringLiteral("Check 0 passwords"));
    EXPECT_FALSE(runButton()->isEnabled()) << "nothing to check";

    addLogin(QStringLiteral("deploy"), QStringLiteral("password"));
    addHost(QStringLiteral("web"), QStringLiteral("hunter22"));
    addLogin(QStringLiteral("short"), QStringLiteral("abc"));
    Q_EMIT data.updated();
    ASSERT_TRUE(spinUntil([&] { return runButton()->text() == QStringLiteral("Check 2 passwords"); }));
    EXPECT_TRUE(runButton()->isEnabled());
    EXPECT_EQ(section->footer().first, QString()) << "no footer before a check";

    const QByteArray hunter = RangeStandIn::sha1(QStringLiteral("hunter22"));
    standIn.set("5BAA6",
                {200, "1E4C9B93F3F0682250B6CF8331B7EE68FD8:3861493\r\n0000000000000000000000000000000000A:0\r\n"});
    standIn.set(hunter.left(5), {200, hunter.mid(5) + ":17\r\n"});
    ASSERT_TRUE(check(section));
    EXPECT_EQ(rowTexts(), (QStringList{QStringLiteral("deploy|3861493 times"), QStringLiteral("web (root)|17 times")}));
    EXPECT_EQ(section->footer(),
              std::make_pair(
                  QStringLiteral("2 found in known breaches: Change these on the servers, then in the vault."), true));
    EXPECT_TRUE(runButton()->isEnabled());

    standIn.set(hunter.left(5), {429, "slow down"});
    ASSERT_TRUE(check(section));
    EXPECT_EQ(rowTexts(), QStringList()) << "results gathered before the failure are dropped";
    EXPECT_EQ(section->footer(),
              std::make_pair(QStringLiteral("The check could not be done: The service answered 429"), true));

    standIn.set("5BAA6", {200, "0000000000000000000000000000000000A:0\r\n"});
    standIn.set(hunter.left(5), {200, ""});
    ASSERT_TRUE(check(section));
    EXPECT_EQ(section->footer(),
              std::make_pair(QStringLiteral("None of the 2 passwords was found in known breaches."), false));
}

TEST_F(LeakSection, Screenshots)
{
    addLogin(QStringLiteral("deploy@build-server"), QStringLiteral("password"));
    addHost(QStringLiteral("web"), QStringLiteral("hunter22"));
    addHost(QStringLiteral("db"), QStringLiteral("a-strong-unlisted-one"));
    const QByteArray hunter = RangeStandIn::sha1(QStringLiteral("hunter22"));
    standIn.set("5BAA6", {200, "1E4C9B93F3F0682250B6CF8331B7EE68FD8:3861493\r\n"});
    standIn.set(hunter.left(5), {200, hunter.mid(5) + ":17\r\n"});
    standIn.set(RangeStandIn::sha1(QStringLiteral("a-strong-unlisted-one")).left(5), {200, ""});
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        for (const int width : {390, 640}) {
            const QString form = width == 390 ? QStringLiteral("phone") : QStringLiteral("desktop");
            auto *section = show(width, brightness);
            EXPECT_TRUE(qv::test::savedReadable(window.get(),
                                                leakShotPath(form + QStringLiteral("-leak-check-idle") + suffix)));
            ASSERT_TRUE(check(section));
            QCoreApplication::processEvents();
            EXPECT_TRUE(qv::test::savedReadable(window.get(),
                                                leakShotPath(form + QStringLiteral("-leak-check-found") + suffix)));
        }
    }
}
