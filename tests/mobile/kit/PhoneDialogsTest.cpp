#include "PhoneTestSupport.h"

#include "app/kit/Motion.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/FieldFrame.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Separator.h"
#include "mobile/kit/SheetFrame.h"
#include "mobile/kit/SheetHolds.h"
#include "mobile/kit/TextAlert.h"
#include "mobile/kit/TextBlock.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using namespace mobile;

namespace {

struct Window {
    QWidget widget;
    explicit Window(QSize size = {390, 844})
    {
        widget.resize(size);
        widget.show();
    }
};

QVariant run(PhoneOverlay *overlay, const std::function<void()> &action)
{
    QVariant result = QStringLiteral("unset");
    QObject scope;
    QObject::connect(overlay, &PhoneOverlay::finished, &scope, [&](const QVariant &value) { result = value; });
    action();
    return result;
}

} // namespace

TEST(PhoneAlert, TwoActionsSitSideBySideOthersStack)
{
    Window window;
    for (int count : {1, 2, 3}) {
        std::vector<AlertAction> actions;
        for (int i = 0; i < count; ++i) actions.push_back(AlertAction::closingWith(QString("Action %1").arg(i), i));
        auto *box = new AlertBox(QStringLiteral("Title"), QStringLiteral("Body"), actions);
        PhoneOverlay::open(&window.widget, box, PhoneOverlay::Placement::centre);
        QApplication::processEvents();
        const auto buttons = box->buttonsBox()->findChildren<AlertButton *>();
        ASSERT_EQ(buttons.size(), count);
        if (count == 2) {
            EXPECT_EQ(buttons[0]->y(), buttons[1]->y()) << "two actions share one row";
            EXPECT_NEAR(buttons[0]->width(), buttons[1]->width(), 1);
        } else {
            for (int i = 1; i < count; ++i) EXPECT_GT(buttons[i]->y(), buttons[i - 1]->y()) << "stacked";
        }
        for (auto *button : buttons) EXPECT_EQ(button->height(), 48);
        EXPECT_EQ(box->card().width(), AlertBox::kWidth);
        box->close();
    }
}

TEST(PhoneAlert, EnterRunsTheFirstBoldSafeActionEscapeDismisses)
{
    Window window;
    auto *box = new AlertBox(QStringLiteral("Remove?"), QString(),
                             {AlertAction::closingWith("Cancel", 0),
                              AlertAction::closingWith("Remove", 1, "confirm-remove", true, true),
                              AlertAction::closingWith("Keep", 2, "keep", true)});
    auto *overlay = PhoneOverlay::open(&window.widget, box, PhoneOverlay::Placement::centre);
    overlay->setEnterAction([box] { box->runEnter(); });
    EXPECT_EQ(box->enterAction(), 2) << "a dangerous bold action is never the Enter action";
    const QVariant result = run(overlay, [&] { QTest::keyClick(overlay, Qt::Key_Return); });
    EXPECT_EQ(result, QVariant(2));

    auto *dangerOnly = new AlertBox(
        QStringLiteral("Remove?"), QString(),
        {AlertAction::closingWith("Cancel", 0), AlertAction::closingWith("Remove", 1, {}, true, true)});
    auto *second = PhoneOverlay::open(&window.widget, dangerOnly, PhoneOverlay::Placement::centre);
    second->setEnterAction([dangerOnly] { dangerOnly->runEnter(); });
    EXPECT_FALSE(dangerOnly->enterAction());
    EXPECT_EQ(run(second, [&] { QTest::keyClick(second, Qt::Key_Return); }), QVariant("unset"))
        << "no Enter action: Return does nothing";
    EXPECT_FALSE(run(second, [&] { QTest::keyClick(second, Qt::Key_Escape); }).isValid()) << "Escape: no value";
}

TEST(PhoneAlert, LongBodyScrollsWhileButtonsStayVisible)
{
    Window window({390, 500});
    auto *box = new AlertBox(QStringLiteral("Licence"), QString(400, QLatin1Char('x')).replace("xxxxx", "word "),
                             {AlertAction::closingWith("OK", 1, {}, true)});
    PhoneOverlay::open(&window.widget, box, PhoneOverlay::Placement::centre);
    QApplication::processEvents();
    EXPECT_LE(box->card().height(), int(500 * 0.8) + 1);
    EXPECT_TRUE(box->buttonsBox()->isVisible());
    EXPECT_GE(box->buttonsBox()->geometry().bottom(), box->card().bottom() - 1);
}

TEST(PhoneActionSheet, RowsSectionsIconsAndHaptics)
{
    Window window;
    HapticLog haptics;
    std::vector<SheetAction> actions(4);
    actions[0] = {.label = "Copy", .value = "copy", .key = "copy", .icon = kit::QvGlyph::share};
    actions[1] = {.label = "Rename",
                  .detail = QString("Give it a new name"),
                  .checked = true,
                  .value = "rename",
                  .key = "rename"};
    actions[2] = {.label = "Move", .section = QString(), .value = "move", .key = "move"};
    actions[3] = {.label = "Delete", .section = QString("Danger"), .value = "delete", .danger = true, .key = "delete"};
    auto *sheet = new ActionSheet(actions);
    auto *overlay = PhoneOverlay::open(&window.widget, sheet, PhoneOverlay::Placement::bottom);
    QApplication::processEvents();
    EXPECT_EQ(sheet->header(), nullptr) << "no title, no message: no header";
    const auto bands = sheet->findChildren<QWidget *>("sheet-band");
    EXPECT_EQ(bands.size(), 2) << "one band per later section, none before the first row";
    EXPECT_EQ(sheet->findChildren<TextBlock *>("sheet-heading").size(), 1) << "an empty section text has no heading";
    const auto rows = sheet->rows();
    EXPECT_GE(rows[1]->height(), 64) << "a row with a detail";
    EXPECT_EQ(rows[0]->height(), 54);
    EXPECT_FALSE(rows[1]->checkRect().isEmpty());
    const auto separators = sheet->findChildren<Separator *>();
    bool indented = false;
    for (auto *s : separators) indented |= s->startIndent() == 58;
    EXPECT_TRUE(indented) << "one icon gives every separator the 58 indent";

    const QVariant chosen = run(overlay, [&] { QTest::mouseClick(rows[3], Qt::LeftButton); });
    EXPECT_EQ(chosen, QVariant("delete"));
    ASSERT_EQ(haptics.played.size(), 1u);
    EXPECT_EQ(haptics.played[0], HapticKind::medium);

    auto *again = new ActionSheet(actions, "Title", "Message");
    auto *second = PhoneOverlay::open(&window.widget, again, PhoneOverlay::Placement::bottom);
    EXPECT_NE(again->header(), nullptr);
    EXPECT_FALSE(run(second, [&] { QTest::mouseClick(again->cancelRow(), Qt::LeftButton); }).isValid());
    EXPECT_EQ(haptics.played.size(), 1u) << "Cancel plays nothing";
}

TEST(PhoneActionSheet, GroupedSheetSectionsFollowGroupTitles)
{
    const auto a = [](const char *label) { return SheetAction{.label = label, .value = label}; };
    const auto grouped = groupedSheet(
        {{"", {}}, {"", {a("a"), a("b")}}, {"Share", {a("c")}}, {"", {}}, {"", {a("d")}}});
    ASSERT_EQ(grouped.size(), 4u);
    EXPECT_FALSE(grouped[0].section) << "the first kept group is untitled";
    EXPECT_FALSE(grouped[1].section);
    EXPECT_EQ(grouped[2].section, QString("Share"));
    EXPECT_EQ(grouped[3].section, QString("")) << "a later untitled group still starts a section";
    EXPECT_TRUE(groupedSheet({{"x", {}}}).empty());
}

TEST(PhoneTextAlert, RejectedTextShowsProblemUntilTyping)
{
    Window window;
    auto *alert = new TextAlert("Name", "Server name", "", "Save", [](const QString &text) -> std::optional<QString> {
        if (text.size() < 3) return QStringLiteral("Too short");
        return std::nullopt;
    });
    auto *overlay = PhoneOverlay::open(&window.widget, alert, PhoneOverlay::Placement::centre);
    overlay->setEnterAction([alert] { alert->submit(); });
    QVariant result = QStringLiteral("unset");
    QObject::connect(overlay, &PhoneOverlay::finished, [&](const QVariant &value) { result = value; });
    alert->field()->setFocus();
    QTest::keyClicks(alert->field(), "ab");
    QTest::keyClick(alert->field(), Qt::Key_Return);
    EXPECT_TRUE(alert->problem()->isVisibleTo(alert));
    EXPECT_EQ(alert->problem()->text(), "Too short");
    QApplication::processEvents();
    EXPECT_GE(alert->box()->scrollPart()->height(), alert->box()->scrollPart()->widget()->height())
        << "the alert grows to show the problem";
    EXPECT_EQ(result, QVariant("unset"));
    QTest::keyClicks(alert->field(), "c");
    EXPECT_FALSE(alert->problem()->isVisibleTo(alert)) << "typing clears the problem";
    QTest::keyClicks(alert->field(), "  ");
    QTest::keyClick(alert->field(), Qt::Key_Return);
    EXPECT_EQ(result, QVariant("abc  ")) << "closes with the text untrimmed";
}

TEST(PhoneTextAlert, TypedQuotesAndDashesStayAsTyped)
{
    Window window;
    auto *alert = new TextAlert("Passphrase", "");
    PhoneOverlay::open(&window.widget, alert, PhoneOverlay::Placement::centre);
    alert->field()->setFocus();
    const QString typed = QStringLiteral("a\"b'c--d...e");
    QTest::keyClicks(alert->field(), typed);
    EXPECT_EQ(alert->field()->text(), typed);
    EXPECT_TRUE(alert->field()->inputMethodHints().testFlag(Qt::ImhNoPredictiveText));
}

TEST(PhoneToast, OneAtATimeWithLivesOnTheClock)
{
    Window window;
    ManualTimers clock;
    kit::Motion::setReduced(true);
    auto *first = PhoneToast::show(&window.widget, {"Copied"});
    EXPECT_EQ(first->life(), PhoneToast::kShortLife);
    EXPECT_EQ(first->accessibleName(), "Copied") << "the painted text, for a screen reader";
    QPointer<PhoneToast> firstGuard(first);
    int undone = 0;
    auto *second = PhoneToast::show(&window.widget, {"Host deleted", "Undo", [&] { ++undone; }, "toast-undo"});
    EXPECT_TRUE(firstGuard.isNull()) << "a new toast replaces the old at once";
    EXPECT_EQ(clock.pending(), 1u) << "the replaced toast's timer is gone";
    EXPECT_EQ(second->life(), PhoneToast::kActionLife);
    EXPECT_EQ(PhoneToast::current(&window.widget), second);
    QPointer<PhoneToast> secondGuard(second);
    clock.advance(std::chrono::milliseconds(4499));
    EXPECT_FALSE(secondGuard.isNull());
    clock.advance(std::chrono::milliseconds(1));
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(secondGuard.isNull()) << "gone after 4.5 s";
    EXPECT_EQ(undone, 0);

    HapticLog haptics;
    auto *third = PhoneToast::show(&window.widget, {"Host deleted", "Undo", [&] { ++undone; }, "toast-undo"});
    QTest::mouseClick(third->actionButton(), Qt::LeftButton);
    QTest::mouseClick(third->actionButton(), Qt::LeftButton);
    EXPECT_EQ(undone, 1) << "the action runs once and the toast leaves";
    EXPECT_EQ(haptics.played, std::vector<HapticKind>{HapticKind::light});
    EXPECT_EQ(clock.pending(), 0u);
    kit::Motion::setReduced(false);
}

TEST(PhoneToast, AnActionThatShowsAToastRunsToItsEnd)
{
    Window window;
    ManualTimers clock;
    kit::Motion::setReduced(true);
    // What the action holds is read after its own toast is shown: the replaced toast still holds it.
    auto held = std::make_shared<QString>("web-1 now logs in with this key");
    QString shown;
    auto *first = PhoneToast::show(&window.widget,
                                   {"Key added to web-1", "Use to sign in",
                                    [&window, held, &shown] {
                                        PhoneToast::show(&window.widget, {*held});
                                        shown = *held;
                                    },
                                    "key-use-for-login"});
    QPointer<PhoneToast> firstGuard(first);
    QTest::mouseClick(first->actionButton(), Qt::LeftButton);
    EXPECT_EQ(shown, *held);
    EXPECT_FALSE(firstGuard && firstGuard->isVisible()) << "the replaced toast is gone from the screen";
    PhoneToast *now = PhoneToast::current(&window.widget);
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, first);
    EXPECT_EQ(now->request().text, *held);
    EXPECT_FALSE(now->leaving()) << "the new toast stays its life";
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstGuard.isNull());
    EXPECT_EQ(PhoneToast::current(&window.widget), now);
    EXPECT_EQ(clock.pending(), 1u) << "only the new toast's timer runs";
    kit::Motion::setReduced(false);
}

TEST(PhoneToast, LinesAreCutAfterTwoOrFourAndNoActionPassesClicks)
{
    Window window;
    ManualTimers clock;
    const QString longText = QString("This message is long enough to need many lines in a toast ").repeated(5);
    auto *plain = PhoneToast::show(&window.widget, {longText});
    EXPECT_EQ(plain->shownLines().size(), 2);
    EXPECT_TRUE(plain->shownLines().last().endsWith(QChar(0x2026)));
    EXPECT_TRUE(plain->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_LE(plain->width(), PhoneToast::kMaxWidth);
    auto *withAction = PhoneToast::show(&window.widget, {longText, "Undo", [] {}, "toast-undo"});
    EXPECT_EQ(withAction->shownLines().size(), 4);
    EXPECT_GE(withAction->height(), 44);

    Window tiny({20, 100});
    auto *narrow = PhoneToast::show(&tiny.widget, {"Copied"});
    EXPECT_GE(narrow->width(), 0) << "a window narrower than the margins does not break the size clamp";
}

TEST(PhoneFittedSheet, CardSizeFollowsTheWindow)
{
    EXPECT_EQ(FittedSheet::cardRect({599, 800}).size(), QSizeF(599, 800));
    EXPECT_EQ(FittedSheet::cardRect({600, 800}).width(), 560);
    EXPECT_DOUBLE_EQ(FittedSheet::cardRect({800, 800}).height(), 712);
    EXPECT_DOUBLE_EQ(FittedSheet::cardRect({800, 250}).height(), 240);
    EXPECT_DOUBLE_EQ(FittedSheet::cardRect({800, 1000}).height(), 720);
    EXPECT_DOUBLE_EQ(FittedSheet::cardRect({800, 800}, 300).height(), 412);
}

TEST(PhoneFittedSheet, HeldFormAsksBeforeDoneOrEscape)
{
    Window window({800, 800});
    auto *form = new QWidget;
    auto *hold = new SheetHold(form);
    SheetHolds::Answer pending;
    int asked = 0;
    auto *sheet = FittedSheet::open(&window.widget, form);
    hold->set(true, [&](SheetHolds::Answer answer) {
        ++asked;
        pending = std::move(answer);
    });
    QPointer<FittedSheet> guard(sheet);
    sheet->frame()->done();
    EXPECT_EQ(asked, 1);
    sheet->frame()->done();
    EXPECT_EQ(asked, 1) << "a second Done while asking does nothing";
    pending(false);
    EXPECT_FALSE(sheet->isClosed()) << "answering no keeps the sheet";
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(asked, 2) << "Escape never drops unsaved changes without asking";
    pending(true);
    EXPECT_TRUE(sheet->isClosed());

    auto *quiet = new QWidget;
    auto *sheet2 = FittedSheet::open(&window.widget, quiet);
    auto *hold2 = new SheetHold(quiet);
    hold2->set(true);
    QTest::keyClick(sheet2, Qt::Key_Escape);
    EXPECT_FALSE(sheet2->isClosed()) << "a hold without a question keeps the sheet";
    hold2->set(false);
    QTest::keyClick(sheet2, Qt::Key_Escape);
    EXPECT_TRUE(sheet2->isClosed());
}

TEST(PhoneFittedSheet, EscapeGoesBackOnPushedPagesAndPagesKnowTheyArePushed)
{
    Window window;
    auto *first = new QWidget;
    auto *sheet = FittedSheet::open(&window.widget, first);
    EXPECT_FALSE(sheet->frame()->pushed(first));
    auto *second = new QWidget;
    auto *inner = new QWidget(second);
    sheet->navigator()->push(second);
    EXPECT_TRUE(sheet->frame()->pushed(inner));
    QWidget *done = SheetFrame::doneOf(inner);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->objectName(), "sheet-done");
    delete done;
    EXPECT_EQ(SheetFrame::doneOf(first), nullptr);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(sheet->navigator()->depth(), 1);
    EXPECT_FALSE(sheet->isClosed());
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet->isClosed());
}

TEST(PhoneFittedSheet, WhatTypedBeforeASheetOrAnActionSheetTypesAgainOnceItCloses)
{
    Window window;
    auto *column = new QVBoxLayout(&window.widget);
    // First in the window's chain, where a hidden surface hands the keyboard on to.
    auto *bar = new QPushButton(QStringLiteral("Back"));
    column->addWidget(bar);
    auto *terminal = new QLineEdit;
    auto *other = new QLineEdit;
    column->addWidget(terminal);
    column->addWidget(other);
    window.widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.widget));
    terminal->setFocus();
    ASSERT_TRUE(terminal->hasFocus());

    // A sheet with a field of its own, closed with Done.
    auto *page = new QWidget;
    auto *field = new QLineEdit(page);
    auto *sheet = FittedSheet::open(&window.widget, page);
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    sheet->frame()->done();
    EXPECT_TRUE(terminal->hasFocus()) << "the keyboard went to " << QApplication::focusWidget();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ls"));
    EXPECT_EQ(terminal->text(), "ls");

    // An action sheet whose choice opens a sheet: that sheet has the keyboard, then the terminal.
    std::vector<SheetAction> actions{
        sheetRow(QStringLiteral("Shell integration"), QStringLiteral("shell"), QStringLiteral("row"))};
    auto *menu = new ActionSheet(actions);
    PhoneOverlay *overlay = PhoneOverlay::open(&window.widget, menu, PhoneOverlay::Placement::bottom);
    QPointer<FittedSheet> opened;
    QObject::connect(overlay, &PhoneOverlay::finished, &window.widget,
                     [&](const QVariant &) { opened = FittedSheet::open(&window.widget, new QWidget); });
    ASSERT_FALSE(terminal->hasFocus());
    overlay->finish(QStringLiteral("shell"));
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->hasFocus()) << "the sheet the choice opened has the keyboard";
    QTest::keyClick(opened, Qt::Key_Escape);
    EXPECT_TRUE(terminal->hasFocus());

    // A sheet that moves the keyboard elsewhere leaves it there.
    auto *moving = FittedSheet::open(&window.widget, new QWidget);
    other->setFocus();
    moving->frame()->done();
    EXPECT_TRUE(other->hasFocus());
}

TEST(SheetHolds, QuestionThatThrowsClearsAsking)
{
    SheetHolds holds;
    holds.setQuestion([](SheetHolds::Answer) { throw std::runtime_error("broken"); });
    EXPECT_THROW(holds.mayLeave([](bool) {}), std::runtime_error);
    EXPECT_FALSE(holds.asking());
}

TEST(PhoneDialogsOpeners, ConfirmRemoveAndAskTextAnswerThroughTasks)
{
    Window window;
    HapticLog haptics;
    std::optional<bool> removed;
    auto confirm = [&]() -> QCoro::Task<void> {
        removed = co_await PhoneDialogs::confirmRemove(&window.widget, "Remove web-01?", "Its logins go too.");
    };
    confirm();
    auto *overlay = window.widget.findChild<PhoneOverlay *>();
    ASSERT_NE(overlay, nullptr);
    QTest::mouseClick(overlay->findChild<QWidget *>("confirm-remove"), Qt::LeftButton);
    // The coroutine resumes from the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return removed.has_value(); }, 2000));
    EXPECT_TRUE(*removed);
    EXPECT_EQ(haptics.played, (std::vector<HapticKind>{HapticKind::warning, HapticKind::medium}));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    removed.reset();
    confirm();
    overlay = window.widget.findChild<PhoneOverlay *>();
    QTest::keyClick(overlay, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return removed.has_value(); }, 2000));
    EXPECT_FALSE(*removed) << "a dismissal reads as no";
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    std::optional<std::optional<QString>> text;
    auto ask = [&]() -> QCoro::Task<void> { text = co_await PhoneDialogs::askText(&window.widget, "Rename", "Name"); };
    ask();
    overlay = window.widget.findChild<PhoneOverlay *>();
    auto *field = overlay->findChild<QLineEdit *>("alert-field");
    QTest::keyClicks(field, "db-02");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text.has_value(); }, 2000));
    EXPECT_EQ(*text, QString("db-02"));
}

// Alerts stay open on a tap beside them unless they were opened dismissible; Escape still closes.
TEST(PhoneDialogsOpeners, BarrierTapClosesOnlyDismissibleAlerts)
{
    Window window;
    struct Case {
        const char *name;
        std::function<void(bool &closed)> open;
        bool closesOnTap;
    };
    auto alert = [] {
        return new AlertBox("Disconnect?", "The session ends.", {AlertAction::closingWith("OK", true)});
    };
    const Case cases[] = {
        {"alert",
         [&](bool &closed) {
             [](QWidget *w, AlertBox *a, bool &c) -> QCoro::Task<void> {
                 co_await PhoneDialogs::openAlert(w, a);
                 c = true;
             }(&window.widget, alert(), closed);
         },
         false},
        {"dismissible alert",
         [&](bool &closed) {
             [](QWidget *w, AlertBox *a, bool &c) -> QCoro::Task<void> {
                 co_await PhoneDialogs::openAlert(w, a, true);
                 c = true;
             }(&window.widget, alert(), closed);
         },
         true},
        {"text",
         [&](bool &closed) {
             [](QWidget *w, bool &c) -> QCoro::Task<void> {
                 co_await PhoneDialogs::askText(w, "Rename", "Name");
                 c = true;
             }(&window.widget, closed);
         },
         false},
    };
    for (const Case &c : cases) {
        bool closed = false;
        c.open(closed);
        QPointer<PhoneOverlay> overlay = window.widget.findChild<PhoneOverlay *>();
        ASSERT_NE(overlay, nullptr) << c.name;
        ASSERT_FALSE(overlay->surface()->geometry().contains(QPoint(4, 4))) << c.name;
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_EQ(overlay->isFinished(), c.closesOnTap) << c.name;
        if (!overlay->isFinished()) QTest::keyClick(overlay, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 2000)) << c.name;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(overlay.isNull()) << c.name;
    }
}

// A bottom popup is at most 460 wide, centred on the bottom edge.
TEST(PhoneDialogsOpeners, BottomPopupIsAtMost460WideAndCentred)
{
    for (const int width : {390, 800}) {
        Window window({width, 844});
        auto *sheet = new ActionSheet({SheetAction{.label = "Copy", .value = "copy"}});
        auto *overlay = PhoneOverlay::open(&window.widget, sheet, PhoneOverlay::Placement::bottom);
        QApplication::processEvents();
        const int expected = std::min(width, 460);
        EXPECT_EQ(sheet->width(), expected) << width;
        EXPECT_EQ(sheet->x(), (width - expected) / 2) << width;
        EXPECT_EQ(sheet->geometry().bottom(), 843) << width;
        overlay->finish();
    }
}

// One guarded question per opener: a second one while the first shows answers at once with no
// value (false, none) and opens nothing; the input confirmation is never refused.
TEST(PhoneDialogsOpeners, ASecondGuardedQuestionIsRefusedWhileTheFirstShows)
{
    Window window;
    QWidget page(&window.widget);
    QWidget other(&window.widget);
    std::optional<QVariant> first;
    auto openFirst = [&]() -> QCoro::Task<void> {
        auto *box = new AlertBox("Disconnect?", "The session ends.", {AlertAction::closingWith("OK", 1, {}, true)});
        first = co_await PhoneDialogs::openAlert(&page, box);
    };
    openFirst();
    QPointer<PhoneOverlay> shown = window.widget.findChild<PhoneOverlay *>();
    ASSERT_NE(shown, nullptr);

    std::optional<QVariant> alert;
    std::optional<bool> removed;
    std::optional<std::optional<QString>> text;
    std::optional<QVariant> action;
    auto second = [&]() -> QCoro::Task<void> {
        auto *box = new AlertBox("Again?", "", {AlertAction::closingWith("OK", 1)});
        alert = co_await PhoneDialogs::openAlert(&page, box);
        removed = co_await PhoneDialogs::confirmRemove(&page, "Remove web-01?", "Its logins go too.");
        text = co_await PhoneDialogs::askText(&page, "Rename", "Name");
        std::vector<SheetAction> actions{SheetAction{.label = "Copy", .value = "copy"}};
        action = co_await PhoneDialogs::chooseAction(&page, std::move(actions));
    };
    second();
    ASSERT_TRUE(QTest::qWaitFor([&] { return action.has_value(); }, 2000));
    EXPECT_FALSE(alert->isValid());
    EXPECT_FALSE(*removed);
    EXPECT_FALSE(text->has_value());
    EXPECT_FALSE(action->isValid());
    EXPECT_EQ(window.widget.findChildren<PhoneOverlay *>().size(), 1) << "nothing stacked";

    // Another opener and the input confirmation still open.
    std::optional<bool> confirmed;
    auto confirm = [&]() -> QCoro::Task<void> {
        const QStringList none;
        confirmed = co_await PhoneDialogs::askBeforeInput(&page, "Run on production?", "systemctl restart nginx", none,
                                                          "Run");
    };
    confirm();
    std::optional<QVariant> elsewhere;
    auto fromOther = [&]() -> QCoro::Task<void> {
        auto *box = new AlertBox("Other", "", {AlertAction::closingWith("OK", 2, "ok")});
        elsewhere = co_await PhoneDialogs::openAlert(&other, box);
    };
    fromOther();
    const auto overlays = window.widget.findChildren<PhoneOverlay *>();
    ASSERT_EQ(overlays.size(), 3);
    for (auto *overlay : overlays)
        if (overlay != shown) QTest::keyClick(overlay, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirmed.has_value() && elsewhere.has_value(); }, 2000));

    // Once the first is answered, the opener may ask again.
    QTest::keyClick(shown, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.has_value(); }, 2000));
    EXPECT_EQ(*first, QVariant(1));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    alert.reset();
    auto again = [&]() -> QCoro::Task<void> {
        auto *box = new AlertBox("Again?", "", {AlertAction::closingWith("OK", 1)});
        alert = co_await PhoneDialogs::openAlert(&page, box);
    };
    again();
    QApplication::processEvents();
    EXPECT_FALSE(alert.has_value()) << "the opener's next alert shows";
    auto *next = window.widget.findChild<PhoneOverlay *>();
    ASSERT_NE(next, nullptr);
    QTest::keyClick(next, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alert.has_value(); }, 2000));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The input confirmation: a warning haptic, the input in a monospaced box of at most 150, the
// warning lines under it; Enter and a tap beside it keep to Cancel's side, only the confirm
// action answers true.
TEST(PhoneDialogsOpeners, AskBeforeInputShowsTheInputAndAnswersTrueOnlyForConfirm)
{
    Window window;
    HapticLog haptics;
    const QString longInput = QStringLiteral("rm -rf /srv/www/releases/old\n").repeated(20);
    struct Case {
        const char *name;
        std::function<void(PhoneOverlay *)> answer;
        bool expected;
    };
    const Case cases[] = {
        {"Return is Cancel", [](PhoneOverlay *o) { QTest::keyClick(o, Qt::Key_Return); }, false},
        {"Escape", [](PhoneOverlay *o) { QTest::keyClick(o, Qt::Key_Escape); }, false},
        {"Cancel", [](PhoneOverlay *o) { QTest::mouseClick(o->findChild<QWidget *>("guard-cancel"), Qt::LeftButton); },
         false},
        {"confirm", [](PhoneOverlay *o) { QTest::mouseClick(o->findChild<QWidget *>("guard-accept"), Qt::LeftButton); },
         true},
    };
    for (const Case &c : cases) {
        haptics.played.clear();
        std::optional<bool> answer;
        auto ask = [&]() -> QCoro::Task<void> {
            const QStringList warnings{"This server is marked production.", "It has 3 users."};
            answer = co_await PhoneDialogs::askBeforeInput(&window.widget, "Run on production?", longInput, warnings,
                                                           "Run");
        };
        ask();
        auto *overlay = window.widget.findChild<PhoneOverlay *>();
        ASSERT_NE(overlay, nullptr) << c.name;
        QApplication::processEvents();
        EXPECT_EQ(haptics.played, std::vector<HapticKind>{HapticKind::warning}) << c.name;
        auto *code = overlay->findChild<QScrollArea *>("alert-code");
        ASSERT_NE(code, nullptr) << c.name;
        EXPECT_EQ(code->height(), 150) << "a long input scrolls inside the box";
        auto *codeText = overlay->findChild<QLabel *>("alert-code-text");
        EXPECT_EQ(codeText->text(), longInput);
        EXPECT_EQ(codeText->font().family(), "Source Code Pro");
        const auto warnings = overlay->findChildren<TextBlock *>("alert-warning");
        ASSERT_EQ(warnings.size(), 2) << c.name;
        EXPECT_EQ(warnings[1]->text(), "It has 3 users.");
        EXPECT_GT(warnings[0]->y(), code->geometry().bottom()) << "the warnings follow the input";
        auto *accept = static_cast<AlertButton *>(overlay->findChild<QWidget *>("guard-accept"));
        auto *cancel = static_cast<AlertButton *>(overlay->findChild<QWidget *>("guard-cancel"));
        EXPECT_TRUE(accept->danger());
        EXPECT_TRUE(cancel->bold());
        EXPECT_EQ(accept->text(), "Run");
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_FALSE(overlay->isFinished()) << "a tap beside it does not close it";
        c.answer(overlay);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000)) << c.name;
        EXPECT_EQ(*answer, c.expected) << c.name;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A one-line input keeps the box one line high.
    std::optional<bool> saved;
    auto askShort = [&]() -> QCoro::Task<void> {
        const QStringList none;
        saved = co_await PhoneDialogs::askBeforeInput(&window.widget, "Save on production?", "/etc/hosts", none,
                                                      "Save");
    };
    askShort();
    auto *overlay = window.widget.findChild<PhoneOverlay *>();
    ASSERT_NE(overlay, nullptr);
    QApplication::processEvents();
    auto *code = overlay->findChild<QScrollArea *>("alert-code");
    const QFontMetrics metrics(overlay->findChild<QLabel *>("alert-code-text")->font());
    EXPECT_LE(code->height(), metrics.lineSpacing() + 16 + 2);
    EXPECT_GE(code->height(), metrics.lineSpacing() + 16);
    QTest::keyClick(overlay, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.has_value(); }, 2000));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// showMessage plays its feel first: the error haptic unless told otherwise, none when none.
TEST(PhoneDialogsOpeners, ShowMessagePlaysItsFeel)
{
    Window window;
    HapticLog haptics;
    const struct {
        const char *name;
        std::optional<std::optional<HapticKind>> feel;
        std::vector<HapticKind> played;
    } cases[] = {
        {"default", std::nullopt, {HapticKind::error}},
        {"warning", HapticKind::warning, {HapticKind::warning}},
        {"none", std::optional<HapticKind>(), {}},
    };
    for (const auto &c : cases) {
        haptics.played.clear();
        bool closed = false;
        auto tell = [&]() -> QCoro::Task<void> {
            if (c.feel) co_await PhoneDialogs::showMessage(&window.widget, "Saved", "The key is stored.", *c.feel);
            else co_await PhoneDialogs::showMessage(&window.widget, "Saved", "The key is stored.");
            closed = true;
        };
        tell();
        EXPECT_EQ(haptics.played, c.played) << c.name;
        auto *overlay = window.widget.findChild<PhoneOverlay *>();
        ASSERT_NE(overlay, nullptr) << c.name;
        QTest::keyClick(overlay, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 2000)) << c.name;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
