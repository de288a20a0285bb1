#include "app/kit/TypingPlace.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kit;

namespace {

// A part as a rebuild makes it: rows named by their field, each with an edit of the same name
// as every other row's, and a button.
QWidget *part(QWidget *into, const QStringList &texts)
{
    auto *part = new QWidget;
    auto *column = new QVBoxLayout(part);
    for (int i = 0; i < texts.size(); ++i) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("row-%1").arg(i));
        auto *edit = new QLineEdit(texts[i], row);
        edit->setObjectName(QStringLiteral("field-edit"));
        column->addWidget(row);
    }
    auto *button = new QPushButton(QStringLiteral("Check"));
    button->setObjectName(QStringLiteral("check"));
    column->addWidget(button);
    into->layout()->addWidget(part);
    return part;
}

} // namespace

TEST(TypingPlace, TheRebuiltFieldOfTheSameRowTakesTheKeyboardWithTheCursorAndSelection)
{
    QWidget window;
    new QVBoxLayout(&window);
    QWidget *old = part(&window, {QStringLiteral("alpha"), QStringLiteral("bravo")});
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto *typing = old->findChild<QWidget *>(QStringLiteral("row-1"))->findChild<QLineEdit *>();
    typing->setFocus();
    typing->setCursorPosition(3);

    TypingPlace place = TypingPlace::in(&window);
    EXPECT_EQ(place.key, "row-1") << "the edit's own name is every row's";
    EXPECT_TRUE(place.text);
    QWidget *fresh = part(&window, {QStringLiteral("alpha"), QStringLiteral("bravo!")});
    old->hide();
    ASSERT_TRUE(place.retake({fresh}));
    auto *again = fresh->findChild<QWidget *>(QStringLiteral("row-1"))->findChild<QLineEdit *>();
    EXPECT_TRUE(again->hasFocus());
    EXPECT_EQ(again->cursorPosition(), 3);

    again->setSelection(1, 4);
    place = TypingPlace::in(&window);
    // Asked of both, the old part (hidden, going) gives nothing: the new one has the field.
    QWidget *third = part(&window, {QStringLiteral("alpha"), QStringLiteral("bravo!")});
    fresh->hide();
    ASSERT_TRUE(place.retake({fresh, third}));
    auto *third1 = third->findChild<QWidget *>(QStringLiteral("row-1"))->findChild<QLineEdit *>();
    EXPECT_TRUE(third1->hasFocus());
    EXPECT_EQ(third1->selectedText(), "ravo");

    // A button that had the keyboard gets it back too; nothing outside the scope is taken.
    third->findChild<QPushButton *>(QStringLiteral("check"))->setFocus();
    place = TypingPlace::in(third);
    EXPECT_EQ(place.key, "check");
    EXPECT_FALSE(place.text);
    QWidget *fourth = part(&window, {QStringLiteral("alpha")});
    third->hide();
    ASSERT_TRUE(place.retake({fourth}));
    EXPECT_TRUE(fourth->findChild<QPushButton *>(QStringLiteral("check"))->hasFocus());
    EXPECT_TRUE(TypingPlace::in(third).key.isEmpty());
    EXPECT_FALSE(TypingPlace{}.retake({fourth}));
}
