// The screens of hiding sensitive data: the teach dialog (the chosen row is saved by Save and by
// Enter, Escape saves nothing), the hidden mark over several sessions, and the terminal settings'
// sections with the row that opens the learned rules; screenshots dark and light in the build tree.
#include "app/kit/ButtonFrame.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sensitive/LearnedRulesPage.h"
#include "app/sensitive/SensitiveSettings.h"
#include "app/sensitive/TeachDialog.h"
#include "app/sensitive/service/HideSensitive.h"
#include "app/sensitive/views/HiddenMark.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "data/vault/SensitiveRuleItem.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

QString outputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

struct Window : testing::Test {
    QWidget window;

    void SetUp() override
    {
        kit::Motion::setReduced(true);
        kit::buildTheme();
        window.resize(720, 560);
        new QVBoxLayout(&window);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { kit::Motion::setReduced(false); }
    void settle()
    {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
    QWidget *card()
    {
        kit::ModalHost *host = kit::ModalHost::of(&window);
        return host && host->top() ? host->top()->layer()->card() : nullptr;
    }
    struct Answer {
        std::optional<QString> rule;
        bool done = false;
    };
    std::shared_ptr<Answer> teach()
    {
        auto answer = std::make_shared<Answer>();
        [](QWidget *context, std::shared_ptr<Answer> a) -> QCoro::Task<void> {
            std::vector<sensitive::TeachChoice> choices{{QStringLiteral("Values of DB_PIN"), QStringLiteral("rule-a")},
                                                        {QStringLiteral("Starts with tk_"), QStringLiteral("rule-b")},
                                                        {QStringLiteral("One exact value"), QStringLiteral("rule-c")}};
            a->rule = co_await sensitive::chooseRule(context, QStringLiteral("Hide this value"),
                                                     QStringLiteral("Choose what to hide from now on."),
                                                     std::move(choices));
            a->done = true;
        }(&window, answer);
        settle();
        return answer;
    }
    void key(int k)
    {
        QWidget *target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        QTest::keyClick(target, Qt::Key(k));
        settle();
    }
};

TEST_F(Window, TeachDialogSavesTheChosenRuleByEnterAndBySave)
{
    auto first = teach();
    ASSERT_TRUE(card());
    auto *choices = card()->findChild<sensitive::TeachChoices *>(QStringLiteral("teach-dialog"));
    ASSERT_TRUE(choices);
    EXPECT_EQ(choices->chosen(), 0);
    QTest::mouseClick(card()->findChild<QWidget *>(QStringLiteral("teach-rule-1")), Qt::LeftButton);
    settle();
    EXPECT_EQ(choices->chosen(), 1);
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        card()->update();
        settle();
        EXPECT_TRUE(card()->grab().save(outputPath(brightness == kit::Brightness::dark
                                                       ? QStringLiteral("teach-dialog-dark.png")
                                                       : QStringLiteral("teach-dialog-light.png"))));
    }
    key(Qt::Key_Return);
    ASSERT_TRUE(first->done);
    EXPECT_EQ(first->rule, QStringLiteral("rule-b")) << "Enter saves the chosen rule";

    auto second = teach();
    QTest::mouseClick(card()->findChild<QWidget *>(QStringLiteral("teach-rule-2")), Qt::LeftButton);
    settle();
    QTest::mouseClick(card()->findChild<kit::ButtonFrame *>(QStringLiteral("teach-save")), Qt::LeftButton);
    settle();
    ASSERT_TRUE(second->done);
    EXPECT_EQ(second->rule, QStringLiteral("rule-c"));

    auto third = teach();
    key(Qt::Key_Escape);
    ASSERT_TRUE(third->done);
    EXPECT_FALSE(third->rule);
    auto fourth = teach();
    QTest::mouseClick(card()->findChild<kit::ButtonFrame *>(QStringLiteral("teach-cancel")), Qt::LeftButton);
    settle();
    ASSERT_TRUE(fourth->done);
    EXPECT_FALSE(fourth->rule);
}

TEST_F(Window, HiddenMarkShowsWhileAnySessionHides)
{
    terminal::TerminalSession a{QStringLiteral("a")}, b{QStringLiteral("b")}, c{QStringLiteral("c")};
    auto *mark = new sensitive::HiddenMark({&a, &b, &c}, 12, 6, 0, std::nullopt, &window);
    EXPECT_FALSE(mark->shown());
    EXPECT_EQ(mark->width(), 0);
    b.setHideSensitive(true);
    EXPECT_TRUE(mark->shown());
    EXPECT_EQ(mark->size(), QSize(6 + 14, 14));
    EXPECT_EQ(mark->toolTip(), QStringLiteral("Sensitive data hidden"));
    c.setHideSensitive(true);
    b.setHideSensitive(false);
    EXPECT_TRUE(mark->shown());
    c.setHideSensitive(false);
    EXPECT_FALSE(mark->shown());
    EXPECT_EQ(mark->width(), 0);
}

TEST_F(Window, SettingsSectionsOpenTheLearnedRulesPage)
{
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    vault::AppData data;
    sensitive::HideSensitive hide(data, {});
    ASSERT_TRUE(hide.addRule(QStringLiteral("qvsr1;hide;prefix;tk_")));
    auto *navigator = new mobile::PhoneNavigator;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    for (QWidget *section : sensitive::hideSettingsSections(hide, QStringLiteral("en"), {})) column->addWidget(section);
    navigator->push(page);
    window.layout()->addWidget(navigator);
    settle();
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("rules-section"))) << "the rules have a page of their own";
    auto *row = page->findChild<mobile::ValueRow *>(QStringLiteral("settings-learned-rules"));
    ASSERT_TRUE(row && row->tile());
    row->tile()->click();
    settle();
    ASSERT_EQ(navigator->depth(), 2);
    auto *rules = qobject_cast<sensitive::LearnedRulesPage *>(navigator->top());
    ASSERT_TRUE(rules);
    EXPECT_TRUE(rules->findChild<QWidget *>(QStringLiteral("rule-") + hide.rules()[0]->id));
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        window.update();
        settle();
        EXPECT_TRUE(window.grab().save(outputPath(brightness == kit::Brightness::dark
                                                      ? QStringLiteral("learned-rules-dark.png")
                                                      : QStringLiteral("learned-rules-light.png"))));
    }
}

} // namespace
