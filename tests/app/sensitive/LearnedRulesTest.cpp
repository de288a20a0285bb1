// The learned rules page over a real vault and the real core: rules listed in words through the
// core's reading of their text, a rule the core cannot read left out and kept, Delete written to
// the vault, and "Forget learned rules" after its action sheet.
#include "app/kit/ButtonFrame.h"
#include "app/kit/Motion.h"
#include "app/kit/Theme.h"
#include "app/sensitive/LearnedRulesPage.h"
#include "app/sensitive/service/HideSensitive.h"
#include "data/vault/SensitiveRuleItem.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/ValueRow.h"
#include "tests/data/RealVaultFixture.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

void settleRules()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class LearnedRules : public real_vault_test::RealVault {
protected:
    // The page over the rules, in a phone-sized window that has the focus.
    sensitive::LearnedRulesPage *show(sensitive::HideSensitive &hide)
    {
        window = std::make_unique<QWidget>();
        window->resize(390, 700);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto *page = new sensitive::LearnedRulesPage(hide, QStringLiteral("en"));
        column->addWidget(page);
        window->show();
        QApplication::setActiveWindow(window.get());
        settleRules();
        return page;
    }

    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(LearnedRules, ListedInWordsDeletedIntoTheVaultAndForgotten)
{
    kit::Motion::setReduced(true);
    kit::buildTheme();
    auto model = open();
    {
        sensitive::HideSensitive hide(model->data, {});
        ASSERT_TRUE(hide.addRule(QStringLiteral("qvsr1;hide;prefix;tk_")));
        ASSERT_TRUE(hide.addRule(QStringLiteral("qvsr1;keep;label;HOST")));
        ASSERT_TRUE(hide.addRule(QStringLiteral("qvsr9;hide;label;X"))); // a rule of no version the core reads
        ASSERT_TRUE(hide.addRule(QStringLiteral("qvsr1;keep;exact;5;") + QString(32, QLatin1Char('a'))));
    }
    ASSERT_TRUE(write(model->data));
    model = open();
    ASSERT_EQ(model->data.sensitiveRules.size(), 4u);
    const QString prefix = model->data.sensitiveRules[0]->id, label = model->data.sensitiveRules[1]->id,
                  unread = model->data.sensitiveRules[2]->id, odd = model->data.sensitiveRules[3]->id;

    sensitive::HideSensitive hide(model->data, {});
    auto *page = show(hide);

    const auto check = [&](const QString &id, const QString &words) {
        auto *row = page->findChild<QWidget *>(QStringLiteral("rule-") + id);
        ASSERT_TRUE(row) << words.toStdString();
        QStringList texts;
        for (auto *block : row->findChildren<mobile::TextBlock *>()) texts << block->text();
        EXPECT_TRUE(texts.contains(words)) << texts.join(u'|').toStdString();
    };
    check(prefix, QStringLiteral("Starts with tk_"));
    check(label, QStringLiteral("Not hidden: values of HOST"));
    check(odd, QStringLiteral("Not hidden: one exact value"));
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("rule-") + unread)) << "a rule the core cannot read";

    // Delete: gone from the list and from the vault; the unread rule stays.
    auto *remove = page->findChild<kit::ButtonFrame *>(QStringLiteral("rule-delete-") + prefix);
    ASSERT_TRUE(remove);
    QTest::mouseClick(remove, Qt::LeftButton);
    settleRules();
    EXPECT_TRUE(spinUntil([&] { return !page->findChild<QWidget *>(QStringLiteral("rule-") + prefix); }));
    ASSERT_TRUE(write(model->data));
    std::vector<std::string> stored;
    for (const auto &entity : entities("sensitive_rule")) stored.push_back(entity.id);
    EXPECT_EQ(stored.size(), 3u) << "the deletion reached the vault";
    {
        auto again = open();
        QStringList ids;
        for (const auto &item : again->data.sensitiveRules) ids << item->id;
        EXPECT_EQ(ids, (QStringList{label, unread, odd}));
    }

    // Forget: the action sheet asks first; its destructive action empties the list, unread rule too.
    auto *forget = page->findChild<mobile::ActionRow *>(QStringLiteral("settings-forget-rules"));
    ASSERT_TRUE(forget);
    forget->click();
    QAbstractButton *confirm = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        confirm = window->findChild<QAbstractButton *>(QStringLiteral("forget-rules-confirm"));
        return confirm && confirm->isVisible();
    }));
    confirm->click();
    ASSERT_TRUE(spinUntil([&] { return model->data.sensitiveRules.empty(); }));
    settleRules();
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("settings-forget-section")));
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("rules-section")));
    ASSERT_TRUE(write(model->data));
    EXPECT_TRUE(entities("sensitive_rule").empty());
    kit::Motion::setReduced(false);
}

// A rule learned or deleted beside "Starts with tk_" while its Delete has keyboard focus: the row
// and the focus stay.
TEST_F(LearnedRules, AChangeToAnotherRuleKeepsARow)
{
    kit::Motion::setReduced(true);
    kit::buildTheme();
    auto model = open();
    sensitive::HideSensitive hide(model->data, {});
    ASSERT_TRUE(hide.addRule(QStringLiteral("qvsr1;hide;prefix;tk_")));
    ASSERT_TRUE(hide.addRule(QStringLiteral("qvsr1;keep;label;HOST")));
    const QString prefix = model->data.sensitiveRules[0]->id, label = model->data.sensitiveRules[1]->id;
    auto *page = show(hide);
    const QPointer<QWidget> row = page->findChild<QWidget *>(QStringLiteral("rule-") + prefix);
    const QPointer<QWidget> remove = page->findChild<QWidget *>(QStringLiteral("rule-delete-") + prefix);
    ASSERT_TRUE(row && remove);
    remove->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), remove.data());
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"another rule is learned", [&] { ASSERT_TRUE(hide.addRule(QStringLiteral("qvsr1;hide;label;TOKEN"))); }},
        {"another rule is deleted", [&] { hide.deleteRule(label); }},
    };
    for (const auto &c : cases) {
        c.change();
        settleRules();
        EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("rule-") + prefix), row.data()) << c.name;
        EXPECT_EQ(QApplication::focusWidget(), remove.data()) << c.name;
    }
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("rule-") + label));
    EXPECT_EQ(model->data.sensitiveRules.size(), 2u);
}
