// The password generator: lengths held to 8..64, every chosen set present, never a symbol first,
// no look-alike characters, characters drawn evenly (a chi-square test over 100,000 passwords),
// the strength text; the desktop dialog's Use answering the password shown and the last recipe
// kept for the next opening; screenshots of the dialog's panel and the phone sheet.

#include "app/lock/PasswordGenerator.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/lock/PasswordGen.h"
#include "tests/support/AwaitTask.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <map>
#include <string_view>

namespace {

using app::PasswordRecipe;

bool holdsOneOf(const QString &text, std::string_view set)
{
    for (QChar c : text)
        if (set.find(char(c.unicode())) != std::string_view::npos) return true;
    return false;
}

TEST(PasswordGen, LengthsSetsAndTheFirstCharacter)
{
    EXPECT_EQ(app::generatePassword({5, true, true}).size(), 8);
    EXPECT_EQ(app::generatePassword({100, true, true}).size(), 64);
    const std::string symbols = app::kSymbolSet;
    struct Case {
        bool digits, symbols;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        const PasswordRecipe recipe{12, c.digits, c.symbols};
        for (int i = 0; i < 25'000; ++i) {
            const QString p = app::generatePassword(recipe);
            ASSERT_EQ(p.size(), 12);
            ASSERT_TRUE(holdsOneOf(p, app::kLowerSet)) << p.toStdString();
            ASSERT_TRUE(holdsOneOf(p, app::kUpperSet)) << p.toStdString();
            ASSERT_EQ(holdsOneOf(p, app::kDigitSet), c.digits) << p.toStdString();
            ASSERT_EQ(holdsOneOf(p, app::kSymbolSet), c.symbols) << p.toStdString();
            ASSERT_EQ(symbols.find(char(p.at(0).unicode())), std::string::npos) << p.toStdString();
            for (QChar look : {u'l', u'o', u'I', u'O', u'0', u'1'}) ASSERT_FALSE(p.contains(look)) << p.toStdString();
        }
    }
}

TEST(PasswordGen, CharactersAreDrawnEvenly)
{
    // Within each set every character is equally likely (the forced character, the pool draws and
    // the shuffle keep that): a chi-square test of each set's counts against the set's mean.
    const PasswordRecipe recipe{64, true, true};
    std::map<QChar, int> counts;
    for (int i = 0; i < 100'000; ++i)
        for (QChar c : app::generatePassword(recipe)) ++counts[c];
    ASSERT_EQ(counts.size(), 71u);
    double chi = 0;
    for (std::string_view set : {std::string_view(app::kLowerSet), std::string_view(app::kUpperSet),
                                 std::string_view(app::kDigitSet), std::string_view(app::kSymbolSet)}) {
        double sum = 0;
        for (char c : set) sum += counts[QChar(c)];
        const double expected = sum / double(set.size());
        for (char c : set) {
            const double seen = counts[QChar(c)];
            chi += (seen - expected) * (seen - expected) / expected;
        }
    }
    // 67 degrees of freedom; a sound generator passes this bound but once in a million runs.
    EXPECT_LT(chi, 137.4);
}

TEST(PasswordGen, StrengthInBits)
{
    EXPECT_EQ(app::passwordBits({24, true, true}), 148);
    EXPECT_EQ(app::passwordBits({32, true, true}), 197);
    EXPECT_EQ(app::passwordBits({8, false, false}), 45);
}

TEST(PasswordGeneratorPanelTest, TheSliderMakesANewPasswordAndTheRecipeIsKept)
{
    app::PasswordGeneratorPanel::lastRecipe(app::PasswordGeneratorPanel::Form::desktop) = PasswordRecipe{};
    {
        app::PasswordGeneratorPanel panel(app::PasswordGeneratorPanel::Form::desktop);
        EXPECT_EQ(panel.strengthText(), "About 148 bits: strong");
        auto *slider = panel.findChild<QSlider *>("password-length");
        ASSERT_NE(slider, nullptr);
        slider->setValue(32);
        EXPECT_EQ(panel.strengthText(), "About 197 bits: strong");
        EXPECT_EQ(panel.password().size(), 32);
        slider->setValue(40);
        PasswordRecipe noSymbols = panel.recipe();
        noSymbols.symbols = false;
        panel.setRecipe(noSymbols);
        const QString before = panel.password();
        panel.findChild<QPushButton *>("generate-again")->click();
        EXPECT_NE(panel.password(), before);
        EXPECT_EQ(panel.findChild<QPlainTextEdit *>("generated-password")->toPlainText(), panel.password());
    }
    app::PasswordGeneratorPanel again(app::PasswordGeneratorPanel::Form::desktop);
    EXPECT_EQ(again.recipe().length, 40);
    EXPECT_FALSE(again.recipe().symbols);
    EXPECT_EQ(again.password().size(), 40);
    // The phone sheet keeps its own.
    EXPECT_EQ(app::PasswordGeneratorPanel::lastRecipe(app::PasswordGeneratorPanel::Form::phone).length, 24);
}

// Opens the desktop dialog over the window; the answer lands in `out` once it closes.
void openDialog(QWidget *window, std::optional<QString> *out, bool *finished)
{
    *finished = false;
    [](QWidget *context, std::optional<QString> *answer, bool *done) -> QCoro::Task<void> {
        *answer = co_await app::showPasswordGenerator(context);
        *done = true;
    }(window, out, finished);
}

TEST(PasswordGeneratorPanelTest, TheDialogUsesThePasswordShownAndCancelGivesNone)
{
    QWidget window;
    window.resize(900, 700);
    window.show();
    std::optional<QString> answer;
    bool done = false;
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        openDialog(&window, &answer, &done);
        QWidget *card = nullptr;
        ASSERT_TRUE(testing_support::spinUntil([&] {
            for (QWidget *w : window.findChildren<QWidget *>("password-generator"))
                if (w->isVisible()) card = w;
            return card != nullptr;
        }));
        const QString file = QStringLiteral("password-generator-") +
            (brightness == kit::Brightness::dark ? "dark.png" : "light.png");
        // The card itself: the modal layer fades in over the window.
        EXPECT_TRUE(card->grab().save(QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(file)));
        card->findChild<QAbstractButton *>("password-cancel")->click();
        ASSERT_TRUE(testing_support::spinUntil([&] { return done; }));
        EXPECT_EQ(answer, std::nullopt);
    }
    kit::T::usePalette(kit::Brightness::dark);
    kit::buildTheme();

    openDialog(&window, &answer, &done);
    app::PasswordGeneratorPanel *panel = nullptr;
    ASSERT_TRUE(testing_support::spinUntil([&] {
        for (auto *p : window.findChildren<app::PasswordGeneratorPanel *>())
            if (p->isVisible()) panel = p;
        return panel != nullptr;
    }));
    const QString shown = panel->password();
    panel->parentWidget()->findChild<QAbstractButton *>("password-use")->click();
    ASSERT_TRUE(testing_support::spinUntil([&] { return done; }));
    EXPECT_EQ(answer, shown);
}

TEST(PasswordGeneratorPanelTest, ThePhoneSheetAnswersUseAndCancel)
{
    QWidget window;
    window.resize(420, 760);
    window.show();
    std::optional<QString> answer;
    int answers = 0;
    app::openPasswordGenerator(&window, [&](std::optional<QString> p) {
        answer = p;
        ++answers;
    });
    auto *panel = window.findChild<app::PasswordGeneratorPanel *>();
    ASSERT_NE(panel, nullptr);
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        window.update();
        QCoreApplication::processEvents();
        const QString file = QStringLiteral("password-sheet-") +
            (brightness == kit::Brightness::dark ? "dark.png" : "light.png");
        EXPECT_TRUE(window.grab().save(QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(file)));
    }
    const QString shown = panel->password();
    window.findChild<QPushButton *>("password-use")->click();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(answer, shown);

    app::openPasswordGenerator(&window, [&](std::optional<QString> p) {
        answer = p;
        ++answers;
    });
    // The sheet closed before may still wait for its deletion: the new one is the last child.
    const auto cancels = window.findChildren<QPushButton *>("password-cancel");
    ASSERT_FALSE(cancels.isEmpty());
    cancels.last()->click();
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(answer, std::nullopt);
}

} // namespace
