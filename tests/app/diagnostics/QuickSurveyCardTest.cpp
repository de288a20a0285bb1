// The quick survey's card over a shell, desktop and compact: shown only while the shell allows it,
// a face leads to the text step, "Send" waits for text, closing at the first step sends nothing;
// screenshots dark and light in the build tree.
#include "app/diagnostics/QuickSurveyCard.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "data/diagnostics/Nudges.h"
#include "data/diagnostics/Product.h"
#include "data/diagnostics/QuickSurvey.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testing_support::awaitTask;

void settle()
{
    for (int i = 0; i < 6; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// One picture in the palette the scene was built in.
void shoot(QWidget &widget, const QString &name, bool dark)
{
    settle();
    widget.grab().save(QDir(QStringLiteral(QV_TEST_OUTPUT_DIR))
                           .filePath(name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
}

struct Survey {
    QTemporaryDir support;
    QDateTime clock = QDateTime(QDate(2026, 12, 1), QTime(12, 0));
    product::Nudges nudges;
    product::ProductService product{[] { return false; }, [] { return QString(); }};
    product::QuickSurvey survey{product, nudges};
    bool may = true;
    int sent = 0;

    Survey()
    {
        product::AppInfo::versionFile() = [] { return QStringLiteral("version: 1.0.2+50\n"); };
        product::AppInfo::load();
        nudges.file = [this] { return support.filePath(QStringLiteral("nudges.json")); };
        nudges.now = [this] { return clock; };
        awaitTask(nudges.load());
        clock = clock.addDays(10);
        for (int i = 0; i < 5; ++i) awaitTask(nudges.connectionWorked());
        survey.settleMs = 0;
        survey.mayShow = [this] { return std::optional<bool>(may); };
        survey.quiet = [] { return true; };
        survey.send = [this](QByteArray) -> QCoro::Task<void> {
            ++sent;
            co_return;
        };
    }
};

TEST(QuickSurveyCard, FacesThenTextAndOnlyWhereTheShellAllows)
{
    for (const auto &[compact, dark] : {std::pair{false, true}, {false, false}, {true, true}, {true, false}}) {
        kit::T::usePalette(dark ? kit::Brightness::dark : kit::Brightness::light);
        kit::buildTheme();
        Survey s;
        QWidget shell;
        QPalette palette = shell.palette();
        palette.setColor(QPalette::Window, kit::T::paper());
        shell.setPalette(palette);
        shell.setAutoFillBackground(true);
        shell.resize(compact ? 390 : 900, compact ? 700 : 560);
        shell.show();
        auto *host = new diagnostics::QuickSurveyHost(s.survey, &shell, compact, compact ? 58 : 16,
                                                      QStringLiteral("en"));
        s.survey.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return host->card(); }));
        auto *card = host->card();
        EXPECT_EQ(card->geometry().bottom(), shell.height() - (compact ? 58 : 16) - 1);
        if (compact) EXPECT_EQ(card->width(), shell.width() - 24);
        else EXPECT_EQ(card->geometry().right(), shell.width() - 17);
        EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("quick-title"))->text(),
                  QStringLiteral("How do you like Quorvane?"));
        shoot(shell, compact ? QStringLiteral("survey-ask-phone") : QStringLiteral("survey-ask-desktop"), dark);

        // Hidden while the shell shows another screen; the survey keeps its step.
        s.may = false;
        host->rebuild();
        settle();
        EXPECT_FALSE(host->card());
        s.may = true;
        host->rebuild();
        ASSERT_TRUE(host->card());

        QTest::mouseClick(host->card()->findChild<QWidget *>(QStringLiteral("quick-face-2")), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return host->card() && host->card()->findChild<kit::Field *>(QStringLiteral("quick-text")); }));
        card = host->card();
        EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("quick-title"))->text(),
                  QStringLiteral("What can we improve?"));
        auto *send = card->findChild<kit::ButtonFrame *>(QStringLiteral("quick-send"));
        ASSERT_TRUE(send);
        EXPECT_FALSE(send->isEnabled()) << "nothing typed";
        auto *field = card->findChild<kit::Field *>(QStringLiteral("quick-text"));
        QTest::keyClicks(field->textArea(), QStringLiteral("   "));
        EXPECT_FALSE(send->isEnabled()) << "blanks only";
        QTest::keyClicks(field->textArea(), QStringLiteral("Tabs in columns"));
        EXPECT_TRUE(send->isEnabled());
        shoot(shell, compact ? QStringLiteral("survey-improve-phone") : QStringLiteral("survey-improve-desktop"), dark);
        QTest::mouseClick(send, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !host->card(); }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.sent == 1; }));
    }
}

TEST(QuickSurveyCard, ClosingAtTheQuestionSendsNothing)
{
    Survey s;
    QWidget shell;
    shell.resize(900, 560);
    shell.show();
    auto *host = new diagnostics::QuickSurveyHost(s.survey, &shell, false, 16, QStringLiteral("en"));
    s.survey.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->card(); }));
    QTest::mouseClick(host->card()->findChild<QWidget *>(QStringLiteral("quick-close")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host->card(); }));
    EXPECT_EQ(s.nudges.state().surveyCloses, 1);
    EXPECT_EQ(s.sent, 0);
}

} // namespace
