// The desktop feedback dialog over the real core and a real quorvane-sync: stars, the fields'
// limits, the Send rule, the refusal shown in the server's words and the form kept, the thank-you
// view; and a dialog closed while its send runs shows nothing. Screenshots dark and light.
#include "app/diagnostics/FeedbackDialog.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "core_api/Zelvik.h"
#include "support/ServerProcess.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Picture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace diagnostics {
namespace {

using testing_support::awaitTask;

class FeedbackDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        qputenv("QUORVANE_APP_SUPPORT", folder.path().toUtf8());
        product::AppInfo::versionFile() = [] { return QStringLiteral("version: 1.4.2+57\n"); };
        server = std::make_unique<qvsync::test::ServerProcess>(
            std::vector<std::string>{"--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data",
                                     folder.filePath(QStringLiteral("sync.db")).toStdString()});
        ASSERT_GT(server->port(), 0) << server->banner();
        base = QStringLiteral("http://127.0.0.1:%1").arg(server->port());
        service = std::make_unique<product::ProductService>([] { return false; }, [this] { return base; });
        service->onSent = [this] { ++sent; };
    }
    std::unique_ptr<FeedbackDialog> dialog(const QString &language = QStringLiteral("en"))
    {
        return std::make_unique<FeedbackDialog>(*service, language);
    }
    nlohmann::json stored() const { return server->get("/test/v1/feedback").json()["feedback"]; }
    // The layouts settle up the chain of widgets, one turn of the event loop each.
    static void settle()
    {
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
    }
    static void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    QTemporaryDir folder;
    std::unique_ptr<qvsync::test::ServerProcess> server;
    QString base;
    std::unique_ptr<product::ProductService> service;
    int sent = 0;
};

TEST_F(FeedbackDialogTest, TheFormFollowsItsRulesAndASendGoesThroughTheCore)
{
    auto d = dialog();
    EXPECT_TRUE(d->info()) << "the version is known";
    EXPECT_FALSE(d->sendButton()->isEnabled()) << "an empty form is not ready";
    tap(d->stars()->star(3));
    EXPECT_EQ(d->draft().rating, 3);
    EXPECT_TRUE(d->stars()->star(3)->property("selected").toBool());
    tap(d->stars()->star(3));
    EXPECT_FALSE(d->draft().rating) << "the rating's own star clears it";
    d->message()->setText(QStringLiteral("   "));
    EXPECT_FALSE(d->sendButton()->isEnabled()) << "white space is no message";
    tap(d->stars()->star(5));
    EXPECT_TRUE(d->sendButton()->isEnabled()) << "a rating alone may be sent";

    d->publish()->setChecked(true);
    EXPECT_FALSE(d->name()->isHidden());
    EXPECT_FALSE(d->sendButton()->isEnabled()) << "a review needs a message and a name";
    d->message()->setText(QStringLiteral("x").repeated(5000));
    EXPECT_EQ(d->message()->text().size(), 4000) << "the field keeps what the form keeps";
    QTest::keyClicks(d->name()->editor(), QStringLiteral("n").repeated(80));
    EXPECT_EQ(d->draft().publicName.size(), 60);
    EXPECT_TRUE(d->sendButton()->isEnabled());
    d->publish()->setChecked(false);
    EXPECT_TRUE(d->name()->isHidden());
    d->publish()->setChecked(true);
    EXPECT_EQ(d->name()->text().size(), 60) << "the name is kept while hidden";
    d->kind()->setCurrentIndex(1);
    EXPECT_EQ(d->draft().kind, QStringLiteral("problem"));
    QTest::keyClicks(d->email()->editor(), QStringLiteral("ann@example.com"));

    awaitTask(d->send());
    EXPECT_TRUE(d->sent());
    EXPECT_EQ(sent, 1);
    EXPECT_FALSE(d->closeButton()->isHidden());
    EXPECT_TRUE(d->sendButton()->isHidden());
    EXPECT_EQ(d->findChild<kit::KitLabel *>(QStringLiteral("feedback-done"))->text(),
              QStringLiteral("Thank you. We will look at your review before it appears on the website."));
    const auto kept = stored();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["rating"], 5);
    EXPECT_EQ(kept[0]["kind"], "problem");
    EXPECT_EQ(kept[0]["message"].get<std::string>().size(), 4000u);
    EXPECT_EQ(kept[0]["public_name"].get<std::string>().size(), 60u);
    EXPECT_EQ(kept[0]["email"], "ann@example.com");
    EXPECT_EQ(kept[0]["app_version"], "1.4.2");
}

TEST_F(FeedbackDialogTest, ARefusalIsShownInTheServersWordsAndTheFormKept)
{
    // Ten an hour from one address: the eleventh is refused.
    for (int i = 0; i < 10; ++i) {
        product::FeedbackDraft f;
        f.tapStar(4);
        awaitTask(service->send(f));
    }
    auto d = dialog(QStringLiteral("it"));
    tap(d->stars()->star(2));
    d->message()->setText(QStringLiteral("Crash on resize"));
    awaitTask(d->send());
    EXPECT_FALSE(d->sent());
    ASSERT_TRUE(d->error());
    EXPECT_EQ(*d->error(), QStringLiteral("Troppi messaggi da qui. Riprova più tardi."));
    EXPECT_FALSE(d->findChild<QWidget *>(QStringLiteral("feedback-error"))->isHidden());
    EXPECT_EQ(d->message()->text(), QStringLiteral("Crash on resize"));
    EXPECT_EQ(d->draft().rating, 2);
    EXPECT_TRUE(d->sendButton()->isEnabled()) << "Send may be pressed again";

    // A server that cannot be reached.
    server.reset();
    awaitTask(d->send());
    EXPECT_EQ(*d->error(), QStringLiteral("Non è stato possibile inviarlo. Controlla la connessione e riprova."));
}

TEST_F(FeedbackDialogTest, ADialogClosedWhileItSendsShowsNothingAndTheFormStillCounts)
{
    auto d = dialog();
    tap(d->stars()->star(4));
    auto sending = d->send();
    EXPECT_TRUE(d->sending());
    EXPECT_FALSE(d->sendButton()->isEnabled()) << "no second send while one runs";
    d.reset();
    awaitTask(std::move(sending));
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(FeedbackDialogTest, Screenshots)
{
    kit::Motion::setReduced(true);
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        QWidget window;
        window.resize(760, 1180);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, kit::T::paper());
        window.setPalette(pal);
        window.setAutoFillBackground(true);
        showFeedback(&window, *service, QStringLiteral("en"));
        window.show();
        QApplication::processEvents();
        auto *d = window.findChild<FeedbackDialog *>();
        ASSERT_TRUE(d);
        tap(d->stars()->star(4));
        d->message()->setText(QStringLiteral("The split panes could remember their sizes per tab."));
        d->publish()->setChecked(true);
        QTest::keyClicks(d->name()->editor(), QStringLiteral("Ann"));
        settle();
        EXPECT_TRUE(qv::test::savedReadable(&window, QStringLiteral(QV_TEST_OUTPUT_DIR "/feedback-dialog") + suffix));
        awaitTask(d->send());
        settle();
        EXPECT_TRUE(qv::test::savedReadable(&window, QStringLiteral(QV_TEST_OUTPUT_DIR "/feedback-sent") + suffix));
    }
}

} // namespace
} // namespace diagnostics
