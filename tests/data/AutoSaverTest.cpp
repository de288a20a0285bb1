#include "data/vault/AutoSaver.h"

#include "tests/support/AwaitTask.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vault;
using testing_support::spinUntil;

namespace {

// A form with a label field, a password field and a switch; the test moves the focus and types.
struct FakeForm {
    QString label;
    QString password;
    bool toggle = false;
    int focused = 0; // 0 none, 1 label, 2 password
    int saves = 0;
    bool refuse = false;
    QString stored;
    const int labelController = 1, passwordController = 2;

    QString print() const { return label + QLatin1Char('|') + password + QLatin1Char('|') + (toggle ? "1" : "0"); }

    std::unique_ptr<AutoSaver> makeSaver()
    {
        auto saver = std::make_unique<AutoSaver>(
            [this] { return std::any(print()); }, [this] { return print(); },
            [this](const std::any &value) {
                const QStringList parts = std::any_cast<QString>(value).split(QLatin1Char('|'));
                label = parts[0];
                password = parts[1];
                toggle = parts[2] == QLatin1String("1");
            },
            [this] {
                if (refuse) return false;
                ++saves;
                stored = print();
                return true;
            },
            [this]() -> std::optional<FocusedField> {
                if (focused == 1) return FocusedField{&labelController, &labelController, false, label};
                if (focused == 2) return FocusedField{&passwordController, &passwordController, true, password};
                return std::nullopt;
            });
        saver->setDelay(std::chrono::milliseconds(20));
        saver->start();
        return saver;
    }
};

} // namespace

TEST(AutoSaver, TypingIsSavedOnceAfterThePause)
{
    FakeForm form;
    form.focused = 1;
    auto saver = form.makeSaver();
    for (const char *text : {"w", "we", "web"}) {
        form.label = QString::fromLatin1(text);
        saver->check();
        EXPECT_EQ(saver->state(), AutoSaveState::waiting);
    }
    ASSERT_TRUE(spinUntil([&] { return form.saves > 0; }));
    EXPECT_EQ(form.saves, 1);
    EXPECT_EQ(form.stored, QStringLiteral("web||0"));
    EXPECT_EQ(saver->state(), AutoSaveState::saved);
}

TEST(AutoSaver, ASecretFieldWaitsForTheFocusToLeave)
{
    FakeForm form;
    form.focused = 2;
    auto saver = form.makeSaver();
    form.password = QStringLiteral("hunter2");
    saver->check();
    EXPECT_EQ(saver->state(), AutoSaveState::waiting);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.saves, 0);
    form.focused = 1;
    saver->focusMoved();
    EXPECT_EQ(form.saves, 1);
    EXPECT_TRUE(saver->canUndo());
}

TEST(AutoSaver, ASwitchSavesAtOnceTogetherWithPendingTyping)
{
    FakeForm form;
    form.focused = 1;
    auto saver = form.makeSaver();
    form.label = QStringLiteral("a");
    saver->check();
    form.focused = 0;
    form.toggle = true;
    saver->check();
    EXPECT_EQ(form.saves, 1);
    EXPECT_EQ(form.stored, QStringLiteral("a||1"));
}

TEST(AutoSaver, UndoTakesBackPendingChangesWithoutWriting)
{
    FakeForm form;
    auto saver = form.makeSaver();
    form.toggle = true;
    saver->check();
    form.focused = 2;
    saver->focusMoved();
    form.password = QStringLiteral("x");
    saver->check();
    EXPECT_TRUE(saver->pending());
    EXPECT_TRUE(saver->undo());
    EXPECT_EQ(form.password, QString());
    EXPECT_TRUE(form.toggle);
    EXPECT_EQ(form.saves, 1);
    EXPECT_TRUE(saver->canUndo()) << "the history is untouched";
}

TEST(AutoSaver, HistoryKeepsFiftyStepsAndUndoWritesThem)
{
    FakeForm form;
    auto saver = form.makeSaver();
    for (int i = 1; i <= 51; ++i) {
        form.label = QString::number(i);
        saver->check();
    }
    EXPECT_EQ(form.saves, 51);
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(saver->undo());
    EXPECT_EQ(form.label, QStringLiteral("1")) << "back to the values before the second save";
    EXPECT_EQ(form.stored, QStringLiteral("1||0"));
    EXPECT_FALSE(saver->undo());
}

TEST(AutoSaver, ARefusedSaveLeavesTheChangePending)
{
    FakeForm form;
    auto saver = form.makeSaver();
    form.refuse = true;
    form.toggle = true;
    saver->check();
    EXPECT_EQ(saver->state(), AutoSaveState::idle);
    EXPECT_TRUE(saver->pending());
    EXPECT_FALSE(saver->flush());
    form.refuse = false;
    EXPECT_TRUE(saver->flush());
    EXPECT_EQ(form.saves, 1);
    EXPECT_FALSE(saver->pending());
}

TEST(AutoSaver, DisposedSaverDoesNothing)
{
    FakeForm form;
    auto saver = form.makeSaver();
    saver->dispose();
    form.toggle = true;
    saver->check();
    EXPECT_TRUE(saver->flush());
    EXPECT_FALSE(saver->undo());
    EXPECT_EQ(form.saves, 0);
}
