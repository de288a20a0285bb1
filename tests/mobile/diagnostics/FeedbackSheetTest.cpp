// The phone feedback sheet over the real core and a real quorvane-sync: the field's limits, Send
// in the bar by the form's rule, a refusal shown in place of the introduction with the form kept,
// a send that went closes the sheet with the thanks toast. Screenshots dark and light.
#include "mobile/diagnostics/FeedbackSheet.h"

#include "app/diagnostics/views/StarRow.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "core_api/Zelvik.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/TextAreaRow.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"
#include "support/ServerProcess.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Picture.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace mobile::diagnostics {
namespace {

using testing_support::awaitTask;

class FeedbackSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        kit::Motion::setReduced(true);
        qputenv("QUORVANE_APP_SUPPORT", folder.path().toUtf8());
        product::AppInfo::versionFile() = [] { return QStringLiteral("version: 1.4.2+57\n"); };
        server = std::make_unique<qvsync::test::ServerProcess>(
            std::vector<std::string>{"--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data",
                                     folder.filePath(QStringLiteral("sync.db")).toStdString()});
        ASSERT_GT(server->port(), 0) << server->banner();
        base = QStringLiteral("http://127.0.0.1:%1").arg(server->port());
        service = std::make_unique<product::ProductService>([] { return false; }, [this] { return base; });
        window.resize(390, 844);
        setBrightness(kit::Brightness::light);
        window.show();
    }
    void setBrightness(kit::Brightness b)
    {
        Ws::setBrightness(&window, b);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Ws::page.on(b == kit::Brightness::dark));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
    }
    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    FeedbackSheet *open()
    {
        closed = false;
        opened = openFeedback(&window, *service, QStringLiteral("en"));
        settle();
        return window.findChild<FeedbackSheet *>();
    }
    static bool sendEnabled(FeedbackSheet *s) { return s->bar()->doneButton() && s->bar()->doneButton()->isEnabled(); }
    nlohmann::json stored() const { return server->get("/test/v1/feedback").json()["feedback"]; }

    QTemporaryDir folder;
    std::unique_ptr<qvsync::test::ServerProcess> server;
    QString base;
    std::unique_ptr<product::ProductService> service;
    QWidget window;
    std::optional<QCoro::Task<void>> opened;
    bool closed = false;
};

TEST_F(FeedbackSheetTest, TheSheetKeepsTheLimitsAndASendThatWentClosesItWithThanks)
{
    FeedbackSheet *s = open();
    ASSERT_TRUE(s);
    EXPECT_FALSE(sendEnabled(s));
    s->message()->setPlainText(QStringLiteral("m").repeated(4500));
    EXPECT_EQ(s->message()->toPlainText().size(), 4000) << "the field refuses what the form would not keep";
    EXPECT_EQ(s->draft().message.size(), 4000);
    EXPECT_TRUE(sendEnabled(s));
    s->publish()->click();
    EXPECT_TRUE(s->draft().publish);
    EXPECT_FALSE(s->name()->isHidden());
    EXPECT_FALSE(sendEnabled(s)) << "a review needs stars and a name";
    QTest::mouseClick(s->stars()->star(5), Qt::LeftButton, {}, s->stars()->star(5)->rect().center());
    QTest::keyClicks(s->name()->field(), QStringLiteral("a").repeated(61));
    EXPECT_EQ(s->name()->field()->text().size(), 60) << "the 61st character is not kept";
    EXPECT_TRUE(sendEnabled(s));
    s->chooseKind(2);
    EXPECT_EQ(s->draft().kind, QStringLiteral("praise"));
    EXPECT_TRUE(s->findChild<QWidget *>(QStringLiteral("feedback-kind-praise")));

    awaitTask(s->send());
    settle();
    EXPECT_FALSE(window.findChild<FeedbackSheet *>()) << "a send that went closes the sheet";
    PhoneToast *toast = PhoneToast::current(&window);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->request().text,
              QStringLiteral("Thank you. We will look at your review before it appears on the website."));
    const auto kept = stored();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["kind"], "praise");
    EXPECT_EQ(kept[0]["public_name"].get<std::string>().size(), 60u);
}

TEST_F(FeedbackSheetTest, ARefusalStandsInPlaceOfTheIntroductionAndTheFormStays)
{
    server.reset();
    FeedbackSheet *s = open();
    ASSERT_TRUE(s);
    QTest::mouseClick(s->stars()->star(2), Qt::LeftButton, {}, s->stars()->star(2)->rect().center());
    awaitTask(s->send());
    settle();
    ASSERT_EQ(window.findChild<FeedbackSheet *>(), s) << "a failed send leaves the sheet open";
    ASSERT_TRUE(s->error());
    EXPECT_EQ(*s->error(), QStringLiteral("This could not be sent. Check the connection and try again."));
    EXPECT_EQ(s->draft().rating, 2);
    EXPECT_TRUE(sendEnabled(s));
}

TEST_F(FeedbackSheetTest, Screenshots)
{
    for (const auto &[b, shade] : {std::pair{kit::Brightness::light, "light"}, {kit::Brightness::dark, "dark"}}) {
        setBrightness(b);
        // The app's style, whose scroll bars the sheet shows.
        kit::T::usePalette(b);
        kit::buildTheme();
        FeedbackSheet *s = open();
        ASSERT_TRUE(s);
        QTest::mouseClick(s->stars()->star(4), Qt::LeftButton, {}, s->stars()->star(4)->rect().center());
        s->message()->setPlainText(QStringLiteral("Reconnecting after sleep is quick now."));
        s->publish()->click();
        QTest::keyClicks(s->name()->field(), QStringLiteral("Ann"));
        settle();
        const QImage shot = window.grab().toImage();
        EXPECT_TRUE(shot.save(QStringLiteral(QV_TEST_OUTPUT_DIR "/feedback-sheet-") + QLatin1String(shade) +
                              QStringLiteral(".png")));
        // The message's card is set off from the sheet, and the rows and the Send button are in
        // the window and readable.
        EXPECT_TRUE(qv::test::standsOut(shot, &window, s->message())) << shade;
        EXPECT_TRUE(qv::test::legible(shot, &window, s->bar()->doneButton())) << shade;
        EXPECT_TRUE(qv::test::legible(shot, &window, s->message())) << shade;
        EXPECT_TRUE(qv::test::legible(shot, &window, s->name()->field())) << shade;
        EXPECT_TRUE(qv::test::apart(&window, s->message(), s->name())) << shade;
        window.findChild<FittedSheet *>()->close();
        settle();
    }
    kit::T::usePalette(kit::Brightness::dark);
    kit::buildTheme();
}

} // namespace
} // namespace mobile::diagnostics
