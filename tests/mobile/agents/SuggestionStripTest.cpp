// The phone suggestion strip over a pane's completion model on a fake session: the shell's
// choices as chips with a chip for the held-back ones, history lines with the typed part muted,
// the listing offer, taps that type, a long press that opens the menu, and screenshots.
#include "mobile/assistant/SuggestionStrip.h"

#include "mobile/kit/Haptic.h"
#include "tests/support/QStringPrint.h"
#include "tests/terminal/completion/FakePane.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using completion_test::Pane;
using mobile::assistant::StripColors;
using mobile::assistant::SuggestionStrip;

namespace {

QString stripShot(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

StripColors colours(bool dark)
{
    return dark ? StripColors{QColor(28, 30, 36), QColor(235, 236, 240), QColor(140, 144, 152),
                              QColor(48, 51, 60), QColor(70, 74, 84),    QColor(232, 170, 70)}
                : StripColors{QColor(246, 246, 248), QColor(24, 26, 30),    QColor(120, 124, 132),
                              QColor(255, 255, 255), QColor(205, 208, 214), QColor(200, 120, 20)};
}

QStringList chipNames(const QWidget &strip)
{
    QStringList out;
    for (const auto *chip : strip.findChildren<QAbstractButton *>()) out.push_back(chip->objectName());
    return out;
}

} // namespace

TEST(SuggestionStrip, ChoicesAsChipsAndTheRevealChip)
{
    std::vector<mobile::HapticKind> played;
    mobile::Haptic::setPlayer([&](mobile::HapticKind k) { played.push_back(k); });
    Pane pane;
    ASSERT_EQ(completion_test::listChoices(pane, 20), terminal::completion::CompleteOutcome::choices);
    SuggestionStrip strip(&pane.model, colours(true), {}, 0, QStringLiteral("en"));
    strip.resize(390, SuggestionStrip::stripHeight);
    strip.show();
    QStringList names = chipNames(strip);
    EXPECT_EQ(names.count(), 13) << names.join(',').toStdString();
    EXPECT_TRUE(names.contains("completion-11"));
    EXPECT_FALSE(names.contains("completion-12"));
    auto *more = strip.findChild<QAbstractButton *>("completion-more");
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->accessibleName(), QStringLiteral("8 more"));
    for (const bool dark : {true, false}) {
        SuggestionStrip shot(&pane.model, colours(dark), {}, 0, QStringLiteral("en"));
        shot.resize(390, SuggestionStrip::stripHeight);
        shot.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(shot.grab().save(stripShot(dark ? "suggestion-strip-dark.png" : "suggestion-strip-light.png")));
    }
    // The strip may have made its chips again while the screenshots' events ran.
    more = strip.findChild<QAbstractButton *>("completion-more");
    ASSERT_NE(more, nullptr);
    more->click();
    EXPECT_EQ(strip.findChildren<QAbstractButton *>().size(), 20u) << "all twenty after the reveal";
    EXPECT_EQ(played.back(), mobile::HapticKind::light);
    pane.core->clear();
    auto *last = strip.findChild<QAbstractButton *>("completion-19");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->accessibleName(), QStringLiteral("Add file19"));
    last->click();
    EXPECT_EQ(pane.core->written(), QByteArray("le19"));
    mobile::Haptic::setPlayer({});
}

TEST(SuggestionStrip, HistoryLinesTypeOnlyTheRestAndALongPressOpensTheMenu)
{
    std::vector<mobile::HapticKind> played;
    mobile::Haptic::setPlayer([&](mobile::HapticKind k) { played.push_back(k); });
    Pane pane;
    pane.history = {"git status --short"};
    pane.typed("git st");
    int menus = 0;
    SuggestionStrip strip(
        &pane.model, colours(true), [&menus] { ++menus; }, 12, QStringLiteral("en"));
    strip.resize(390, SuggestionStrip::stripHeight);
    strip.show();
    auto *line = strip.findChild<QAbstractButton *>("suggestion-0");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->accessibleName(), QStringLiteral("Add git status --short"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(strip.grab().save(stripShot("suggestion-strip-history.png")));
    pane.core->clear();
    line->click();
    EXPECT_EQ(pane.core->written(), QByteArray("atus --short"));
    strip.pressAndHold();
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(played.back(), mobile::HapticKind::medium);

    // Nothing to show: the bar stays, empty.
    pane.typed("zz");
    EXPECT_TRUE(chipNames(strip).isEmpty());
    EXPECT_EQ(strip.height(), SuggestionStrip::stripHeight);
    mobile::Haptic::setPlayer({});
}

// As the line is typed, a chip whose suggestion stays keeps its widget (a finger on it keeps its
// press) and takes its new text in place; the reveal keeps the choices already shown.
TEST(SuggestionStrip, AChipStaysAsTheLineChangesAroundIt)
{
    Pane pane;
    pane.history = {"git status --short", "git stash list"};
    pane.typed("git st");
    SuggestionStrip strip(&pane.model, colours(true), {}, 0, QStringLiteral("en"));
    strip.resize(390, SuggestionStrip::stripHeight);
    strip.show();
    const auto chipSaying = [&](const QString &spoken) -> QAbstractButton * {
        for (auto *chip : strip.findChildren<QAbstractButton *>())
            if (chip->accessibleName() == spoken) return chip;
        return nullptr;
    };
    const QPointer<QAbstractButton> stash = chipSaying(QStringLiteral("Add git stash list"));
    ASSERT_TRUE(stash);
    ASSERT_TRUE(chipSaying(QStringLiteral("Add git status --short")));
    const struct {
        const char *typed;
        bool statusShown;
    } steps[] = {{"git sta", true}, {"git stas", false}};
    for (const auto &step : steps) {
        pane.typed(step.typed);
        QCoreApplication::processEvents();
        EXPECT_EQ(chipSaying(QStringLiteral("Add git stash list")), stash.data()) << step.typed;
        EXPECT_EQ(chipSaying(QStringLiteral("Add git status --short")) != nullptr, step.statusShown) << step.typed;
    }
    ASSERT_TRUE(stash);
    EXPECT_EQ(stash->objectName(), QStringLiteral("suggestion-0")) << "its key follows its place";
    pane.core->clear();
    stash->click();
    EXPECT_EQ(pane.core->written(), QByteArray("h list"));

    Pane choices;
    ASSERT_EQ(completion_test::listChoices(choices, 20), terminal::completion::CompleteOutcome::choices);
    SuggestionStrip revealed(&choices.model, colours(true), {}, 0, QStringLiteral("en"));
    revealed.show();
    const QPointer<QAbstractButton> first = revealed.findChild<QAbstractButton *>("completion-0");
    auto *more = revealed.findChild<QAbstractButton *>("completion-more");
    ASSERT_TRUE(first && more);
    more->click();
    EXPECT_EQ(revealed.findChild<QAbstractButton *>("completion-0"), first.data());
    EXPECT_FALSE(revealed.findChild<QAbstractButton *>("completion-more"));
}

TEST(SuggestionStrip, ATapLeavesTheKeyboardWithTheLine)
{
    Pane pane;
    pane.history = {"git status --short"};
    pane.typed("git st");
    QWidget window;
    window.resize(390, 120);
    auto *line = new QLineEdit(&window); // where the person types, as the terminal is
    auto *strip = new SuggestionStrip(&pane.model, colours(true), {}, 0, QStringLiteral("en"), &window);
    strip->setGeometry(0, 60, 390, SuggestionStrip::stripHeight);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    line->setFocus();
    ASSERT_TRUE(line->hasFocus());
    auto *chip = strip->findChild<QAbstractButton *>("suggestion-0");
    ASSERT_NE(chip, nullptr);
    pane.core->clear();
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(pane.core->written(), QByteArray("atus --short"));
    EXPECT_TRUE(line->hasFocus()) << "the next words typed go where the person was typing";
}

TEST(SuggestionStrip, WithoutAModelItIsEmptyAndFlat)
{
    SuggestionStrip strip(nullptr, colours(true), {}, 0, QStringLiteral("en"));
    EXPECT_EQ(strip.height(), 0);
    EXPECT_TRUE(chipNames(strip).isEmpty());
}
