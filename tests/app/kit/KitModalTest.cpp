// The modal host: guard, stack, focus trap, Escape and Enter; the standard and connection
// dialogs driven by keys and clicks.
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Motion.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/Theme.h"
#include "app/kit/Toast.h"

#include "Contrast.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace kit;
using testing_support::spinUntil;

namespace {

// A window with two openers; dialogs run without motion so every state is final at once.
struct Stage : testing::Test {
    QWidget window;
    FlatButton *opener = nullptr;
    FlatButton *otherOpener = nullptr;

    void SetUp() override
    {
        Motion::setReduced(true);
        buildTheme();
        auto *column = new QVBoxLayout(&window);
        opener = new FlatButton(QStringLiteral("Open"), [] {});
        otherOpener = new FlatButton(QStringLiteral("Other"), [] {});
        column->addWidget(opener);
        column->addWidget(otherOpener);
        window.resize(800, 600);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { Motion::setReduced(false); }

    ModalHost *host() { return ModalHost::of(&window); }
    QWidget *topCard() { return host()->top() ? host()->top()->layer()->card() : nullptr; }
    template<class W = QWidget> W *inTop(const QString &name)
    {
        QWidget *card = topCard();
        return card ? card->findChild<W *>(name) : nullptr;
    }
    void key(int k, Qt::KeyboardModifiers mods = {})
    {
        QWidget *target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        QTest::keyClick(target, Qt::Key(k), mods);
        settle();
    }
    void click(QWidget *w)
    {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton);
        settle();
    }
    void clickBarrier()
    {
        QTest::mouseClick(host()->top()->layer(), Qt::LeftButton, {}, QPoint(5, 5));
        settle();
    }
    void settle()
    {
        // The surface takes focus two turns of the loop after it shows.
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
    template<class R> struct Running {
        std::optional<R> value;
        bool done = false;
    };
    template<class R> std::shared_ptr<Running<R>> run(QCoro::Task<R> task)
    {
        auto state = std::make_shared<Running<R>>();
        [](QCoro::Task<R> t, std::shared_ptr<Running<R>> s) -> QCoro::Task<void> {
            s->value = co_await std::move(t);
            s->done = true;
        }(std::move(task), state);
        settle();
        return state;
    }
    std::shared_ptr<Running<bool>> run(QCoro::Task<void> task)
    {
        auto state = std::make_shared<Running<bool>>();
        [](QCoro::Task<void> t, std::shared_ptr<Running<bool>> s) -> QCoro::Task<void> {
            co_await std::move(t);
            s->value = true;
            s->done = true;
        }(std::move(task), state);
        settle();
        return state;
    }
};

QWidget *plainCard(const QString &name)
{
    auto *card = new QWidget;
    card->setObjectName(name);
    card->setFixedSize(300, 160);
    auto *column = new QVBoxLayout(card);
    for (int i = 0; i < 2; ++i) {
        auto *edit = new QLineEdit(card);
        edit->setObjectName(name + QStringLiteral("-field-") + QString::number(i));
        column->addWidget(edit);
    }
    return card;
}

} // namespace

TEST_F(Stage, GuardAllowsOneModalPerOpener)
{
    auto first = run(openDialog(opener, plainCard(QStringLiteral("first"))));
    EXPECT_EQ(host()->depth(), 1);
    auto second = run(openDialog(opener, plainCard(QStringLiteral("second"))));
    ASSERT_TRUE(spinUntil([&] { return second->done; }));
    EXPECT_FALSE(*second->value) << "refused: no value, nothing pushed";
    EXPECT_EQ(host()->depth(), 1);

    // Another opener stacks over the first; a request with the guard off always shows.
    auto other = run(openDialog(otherOpener, plainCard(QStringLiteral("other"))));
    EXPECT_EQ(host()->depth(), 2);
    ModalOptions unguarded;
    unguarded.guard = false;
    auto free = run(openDialog(opener, plainCard(QStringLiteral("free")), unguarded));
    EXPECT_EQ(host()->depth(), 3);
    EXPECT_EQ(topCard()->objectName(), QStringLiteral("free"));

    // Escape closes the top one at a time, each with no value.
    key(Qt::Key_Escape);
    EXPECT_TRUE(free->done && !*free->value);
    key(Qt::Key_Escape);
    EXPECT_TRUE(other->done);
    key(Qt::Key_Escape);
    EXPECT_TRUE(first->done);
    EXPECT_EQ(host()->depth(), 0);

    // Once closed, the opener may open again.
    auto third = run(openDialog(opener, plainCard(QStringLiteral("third"))));
    EXPECT_EQ(host()->depth(), 1);
    host()->top()->close(7);
    ASSERT_TRUE(spinUntil([&] { return third->done; }));
    EXPECT_EQ(**third->value, QVariant(7));
}

// A window that goes with its dialogs still up, before the loop turns again (as at exit), answers
// every wait: the open dialog with no value, the one closed just before with its value.
TEST_F(Stage, AWindowGoingWithItsDialogsUpAnswersEveryWait)
{
    auto *doomed = new QWidget;
    auto *button = new FlatButton(
        QStringLiteral("Open"), [] {}, doomed);
    doomed->resize(500, 400);
    doomed->show();
    ModalOptions unguarded;
    unguarded.guard = false;
    auto open = run(openDialog(button, plainCard(QStringLiteral("open")), unguarded));
    auto closed = run(openDialog(button, plainCard(QStringLiteral("closed")), unguarded));
    ASSERT_EQ(ModalHost::of(doomed)->depth(), 2);
    ModalHost::of(doomed)->top()->close(7);
    delete doomed;
    ASSERT_TRUE(open->done);
    EXPECT_FALSE(*open->value);
    ASSERT_TRUE(closed->done);
    EXPECT_EQ(**closed->value, QVariant(7));
}

// Records the regions a widget is asked to paint.
class PaintedRegions final : public QObject {
public:
    explicit PaintedRegions(QWidget *watched) { watched->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

TEST_F(Stage, ACardThatShrinksTakesItsShadowAlong)
{
    // The layer paints the card's shadow around it; when the card shrinks (a palette's results
    // going down to fewer rows) the old shadow must be painted over, or its outline stays.
    auto shown = run(openDialog(opener, plainCard(QStringLiteral("shrinking"))));
    QWidget *card = topCard();
    ASSERT_NE(card, nullptr);
    QWidget *layer = host()->top()->layer();
    card->setFixedSize(300, 400);
    settle();
    const QRect tall = card->geometry();
    PaintedRegions regions(layer);
    card->setFixedSize(300, 120);
    settle();
    ASSERT_LT(card->height(), tall.height());
    // The whole old shadow, below and beside the card, was painted again.
    const QRect oldShadow = tall.adjusted(-20, -20, 20, 44) & layer->rect();
    EXPECT_TRUE((QRegion(oldShadow) - regions.painted).isEmpty())
        << "painted " << regions.painted.boundingRect().height() << " px of the old shadow's " << oldShadow.height();
    host()->top()->close(QVariant());
    settle();
    EXPECT_TRUE(shown->done);
}

TEST_F(Stage, ADialogCardsFrameIsTheWholeScrimAndShadowUnderTheCard)
{
    // The layer leaves out what the dialog card's opaque fill covers; the frame must be the one
    // that paints everything: scrim and shadow reach into the rounded corners and the edges.
    for (const Brightness brightness : {Brightness::dark, Brightness::light}) {
        T::usePalette(brightness);
        buildTheme();
        auto *card = new DialogCard(QStringLiteral("Covered"), plainCard(QStringLiteral("covered")), {});
        auto shown = run(openDialog(opener, card));
        ASSERT_EQ(topCard(), card);
        QWidget *layer = host()->top()->layer();
        const QImage frame = window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);

        // The same frame painted whole: the window without its layer, the scrim and shadow over
        // all of it, then the card.
        layer->hide();
        QImage whole = window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        layer->show();
        {
            QPainter p(&whole);
            const QPoint origin = layer->mapTo(&window, QPoint());
            p.translate(origin);
            p.fillRect(layer->rect(), T::scrim());
            T::paintShadow(p, QRectF(card->geometry()), DialogCard::kRadius,
                           Shadow{T::shadow(), QPointF(0, 12), 32, -4});
            p.translate(-origin);
            card->render(&p, card->mapTo(&window, QPoint()), QRegion(), QWidget::DrawChildren);
        }
        ASSERT_EQ(frame.size(), whole.size());
        int differing = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) differing += frame.pixel(x, y) != whole.pixel(x, y);
        EXPECT_EQ(differing, 0) << (brightness == Brightness::dark ? "dark" : "light");
        host()->top()->close(QVariant());
        settle();
        EXPECT_TRUE(shown->done);
    }
    T::usePalette(Brightness::dark);
    buildTheme();
}

TEST_F(Stage, FocusIsTrappedInTheTopSurface)
{
    auto shown = run(openDialog(opener, plainCard(QStringLiteral("trap"))));
    QWidget *card = topCard();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card == QApplication::focusWidget() || card->isAncestorOf(QApplication::focusWidget()));
    auto *a = card->findChild<QLineEdit *>(QStringLiteral("trap-field-0"));
    auto *b = card->findChild<QLineEdit *>(QStringLiteral("trap-field-1"));
    a->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), b);
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), a) << "Tab wraps inside the surface";
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), b);
    // Focus pushed behind the surface comes back to it.
    otherOpener->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(card->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == card);
    // A click on the window behind lands on the scrim, not on the opener.
    clickBarrier();
    EXPECT_TRUE(shown->done) << "a barrier click dismisses a dismissible dialog";
}

TEST_F(Stage, WhatTakesTheKeyboardBehindTheSurfaceHasItAfterTheLast)
{
    // As a terminal opened behind a login question: the opener goes, a new widget asks for it.
    auto *terminal = new QLineEdit(&window);
    window.layout()->addWidget(terminal);
    opener->setFocus(Qt::OtherFocusReason);
    auto shown = run(openDialog(opener, plainCard(QStringLiteral("asked"))));
    ASSERT_TRUE(topCard());
    opener->hide();
    terminal->setFocus(Qt::OtherFocusReason);
    EXPECT_NE(QApplication::focusWidget(), terminal) << "not while the surface shows";
    host()->top()->close(QVariant());
    settle();
    EXPECT_TRUE(shown->done);
    EXPECT_EQ(QApplication::focusWidget(), terminal);
}

TEST_F(Stage, EscapeAsksBeforeDiscardingUnsavedChanges)
{
    bool dirty = true;
    ModalOptions options;
    options.hasUnsavedChanges = [&dirty] { return dirty; };
    auto form = run(openDialog(opener, plainCard(QStringLiteral("form")), options));
    key(Qt::Key_Escape);
    EXPECT_FALSE(form->done) << "unsaved changes are never dropped without asking";
    EXPECT_EQ(host()->depth(), 2);
    // Keep editing: the question goes, the form stays.
    auto *keep = inTop<ButtonFrame>(QStringLiteral("ask-cancel"));
    ASSERT_TRUE(keep);
    click(keep);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->done);
    EXPECT_EQ(host()->depth(), 1);
    // The barrier asks too; Discard closes the form with no value.
    clickBarrier();
    settle();
    auto *discard = inTop<ButtonFrame>(QStringLiteral("ask-accept"));
    ASSERT_TRUE(discard);
    click(discard);
    ASSERT_TRUE(spinUntil([&] { return form->done; }));
    EXPECT_FALSE(*form->value);
    // Nothing unsaved: Escape closes at once.
    dirty = false;
    auto clean = run(openDialog(opener, plainCard(QStringLiteral("clean")), options));
    key(Qt::Key_Escape);
    EXPECT_TRUE(clean->done);
}

TEST_F(Stage, NotDismissibleIgnoresEscapeAndBarrier)
{
    ModalOptions options;
    options.dismissible = false;
    options.onEnter = [] { return QVariant(false); };
    auto pinned = run(openDialog(opener, plainCard(QStringLiteral("pinned")), options));
    key(Qt::Key_Escape);
    clickBarrier();
    EXPECT_FALSE(pinned->done);
    key(Qt::Key_Return);
    ASSERT_TRUE(pinned->done);
    EXPECT_EQ(**pinned->value, QVariant(false));
}

TEST_F(Stage, AskBeforeInputEnterCancelsAndConfirmAnswersTrue)
{
    auto enter = run(dialogs::askBeforeInput(opener, QStringLiteral("Run on production?"),
                                             QStringLiteral("rm -rf /var/cache/app"),
                                             {QStringLiteral("This host is production.")}, QStringLiteral("Run")));
    key(Qt::Key_Return);
    ASSERT_TRUE(enter->done);
    EXPECT_FALSE(*enter->value);

    QString longInput;
    for (int i = 0; i < 40; ++i) longInput += QStringLiteral("echo line %1\n").arg(i);
    auto confirm = run(
        dialogs::askBeforeInput(opener, QStringLiteral("Paste?"), longInput, {}, QStringLiteral("Paste")));
    auto *box = inTop<QPlainTextEdit>(QStringLiteral("input-box"));
    ASSERT_TRUE(box);
    EXPECT_LE(box->height(), 180);
    EXPECT_TRUE(box->verticalScrollBar()->maximum() > 0) << "a long input scrolls inside its box";
    // Not guarded: a second question from the same opener shows over the first.
    auto again = run(
        dialogs::askBeforeInput(opener, QStringLiteral("Again?"), QStringLiteral("ls"), {}, QStringLiteral("Run")));
    EXPECT_EQ(host()->depth(), 2);
    click(inTop<ButtonFrame>(QStringLiteral("guard-cancel")));
    EXPECT_TRUE(again->done && !*again->value);
    click(inTop<ButtonFrame>(QStringLiteral("guard-accept")));
    ASSERT_TRUE(confirm->done);
    EXPECT_TRUE(*confirm->value);
}

TEST_F(Stage, AskYesNoEnterAcceptsUnlessDangerous)
{
    auto plain = run(dialogs::askYesNo(opener, QStringLiteral("Reconnect?"), QStringLiteral("The session ended."),
                                       QStringLiteral("Reconnect")));
    key(Qt::Key_Return);
    ASSERT_TRUE(plain->done);
    EXPECT_TRUE(*plain->value);

    auto danger = run(dialogs::askYesNo(opener, QStringLiteral("Wipe?"), QStringLiteral("All data goes."),
                                        QStringLiteral("Wipe"), dialogs::Danger::yes));
    // Focus sits on the surface, not on a button, so Enter reaches the wrapper: nothing.
    topCard()->setFocus();
    key(Qt::Key_Return);
    EXPECT_FALSE(danger->done);
    key(Qt::Key_Escape);
    ASSERT_TRUE(danger->done);
    EXPECT_FALSE(*danger->value);

    // A second guarded question from the same opener answers false at once.
    auto first = run(dialogs::confirmRemove(opener, QStringLiteral("Remove host?"), QStringLiteral("web-1")));
    auto second = run(dialogs::confirmRemove(opener, QStringLiteral("Remove host?"), QStringLiteral("web-1")));
    ASSERT_TRUE(spinUntil([&] { return second->done; }));
    EXPECT_FALSE(*second->value);
    click(inTop<ButtonFrame>(QStringLiteral("confirm-remove")));
    ASSERT_TRUE(first->done);
    EXPECT_TRUE(*first->value);
}

TEST_F(Stage, ASurfaceStillFadingWhenTheHostHidesDoesNotShowAgainWithTheNext)
{
    Motion::setReduced(false);
    auto first = run(dialogs::askYesNo(opener, QStringLiteral("Close 1 session?"), QStringLiteral("It ends."),
                                       QStringLiteral("Close"), dialogs::Danger::yes));
    ASSERT_NE(topCard(), nullptr);
    QPointer<ModalLayer> fading = host()->top()->layer();
    click(inTop(QStringLiteral("ask-cancel")));
    ASSERT_TRUE(spinUntil([&] { return first->done; }));
    EXPECT_FALSE(*first->value);
    // A loaded machine starves the fade of its ticks: the host's own hiding comes first.
    ASSERT_FALSE(fading.isNull());
    for (auto *fade : fading->findChildren<QVariantAnimation *>(QString(), Qt::FindDirectChildrenOnly)) fade->pause();
    ASSERT_TRUE(spinUntil([&] { return !host()->isVisible(); }));

    auto second = run(dialogs::askYesNo(opener, QStringLiteral("Close 1 session?"), QStringLiteral("It ends."),
                                        QStringLiteral("Close"), dialogs::Danger::yes));
    ASSERT_NE(topCard(), nullptr);
    std::vector<QWidget *> shownAccepts;
    for (QWidget *accept : window.findChildren<QWidget *>(QStringLiteral("ask-accept")))
        if (accept->isVisible()) shownAccepts.push_back(accept);
    ASSERT_EQ(shownAccepts.size(), 1u) << "the question of before shows again under the new one";
    EXPECT_EQ(shownAccepts.front(), inTop(QStringLiteral("ask-accept")));
    click(shownAccepts.front());
    ASSERT_TRUE(spinUntil([&] { return second->done; }));
    EXPECT_TRUE(*second->value);
}

TEST_F(Stage, AskNameAndTell)
{
    auto unchanged = run(dialogs::askName(opener, QStringLiteral("Rename tab"), QStringLiteral("web")));
    click(inTop<ButtonFrame>(QStringLiteral("ask-name-done")));
    ASSERT_TRUE(unchanged->done);
    EXPECT_EQ(**unchanged->value, QStringLiteral("web"));

    auto typed = run(dialogs::askName(opener, QStringLiteral("Rename tab"), QStringLiteral("web")));
    auto *field = inTop<Field>(QStringLiteral("ask-name"));
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->editor()->hasFocus()) << "the field focuses itself and keeps the focus";
    field->editor()->selectAll();
    QTest::keyClick(field->editor(), Qt::Key_Backspace);
    QTest::keyClicks(field->editor(), QStringLiteral("api \"blue\" -- 2"));
    QTest::keyClick(field->editor(), Qt::Key_Return);
    settle();
    ASSERT_TRUE(typed->done);
    EXPECT_EQ(**typed->value, QStringLiteral("api \"blue\" -- 2"));

    auto cancelled = run(dialogs::askName(opener, QStringLiteral("Rename"), QStringLiteral("x")));
    key(Qt::Key_Escape);
    ASSERT_TRUE(cancelled->done);
    EXPECT_FALSE(cancelled->value->has_value());

    auto told = run(dialogs::tell(opener, QStringLiteral("Exported"), QStringLiteral("The theme was saved.")));
    click(inTop<ButtonFrame>(QStringLiteral("tell-ok")));
    EXPECT_TRUE(told->done);
}

TEST_F(Stage, HostKeyQuestions)
{
    const dialogs::HostKeyAsk question{QStringLiteral("db.example.net"), 2222, QStringLiteral("ssh-ed25519"),
                                       QStringLiteral("SHA256:4uSkcc2b3mJZ0u2nT5u7bE3lJZpG8c1PqT0r7xKx7pQ")};
    auto fresh = run(dialogs::askHostKey(opener, question, false, std::nullopt));
    EXPECT_EQ(inTop<KitLabel>(QStringLiteral("key-now"))->text(), question.fingerprint);
    key(Qt::Key_Escape);
    clickBarrier();
    EXPECT_FALSE(fresh->done) << "Escape and the barrier leave the question open";
    click(inTop<ButtonFrame>(QStringLiteral("key-trust")));
    ASSERT_TRUE(spinUntil([&] { return fresh->done; }));
    EXPECT_TRUE(*fresh->value);
    EXPECT_EQ(host()->depth(), 0) << "a new key is not asked twice";

    const dialogs::SavedKey saved{QStringLiteral("ssh-rsa"), QStringLiteral("SHA256:old")};
    auto changed = run(dialogs::askHostKey(opener, question, true, saved));
    EXPECT_TRUE(inTop(QStringLiteral("key-saved")));
    click(inTop<ButtonFrame>(QStringLiteral("key-changed-accept")));
    settle();
    ASSERT_TRUE(inTop<QPlainTextEdit>(QStringLiteral("input-box")));
    EXPECT_TRUE(inTop<QPlainTextEdit>(QStringLiteral("input-box"))
                    ->toPlainText()
                    .contains(QStringLiteral("db.example.net:2222")));
    click(inTop<ButtonFrame>(QStringLiteral("guard-accept")));
    ASSERT_TRUE(spinUntil([&] { return changed->done; }));
    EXPECT_TRUE(*changed->value);

    auto refused = run(dialogs::askHostKey(opener, question, true, std::nullopt));
    EXPECT_FALSE(inTop(QStringLiteral("key-saved")));
    click(inTop<ButtonFrame>(QStringLiteral("key-changed-accept")));
    settle();
    click(inTop<ButtonFrame>(QStringLiteral("guard-cancel")));
    ASSERT_TRUE(spinUntil([&] { return refused->done; }));
    EXPECT_FALSE(*refused->value);
}

// The changed key's quiet buttons in the question's language, their text at 4.5:1 or more on
// what is drawn beneath it in both themes, also after a switch while the question is open.
TEST_F(Stage, TheChangedKeysQuietButtonsReadInBothThemes)
{
    dialogs::HostKeyAsk question{QStringLiteral("db.example.net"), 22, QStringLiteral("ssh-ed25519"),
                                 QStringLiteral("SHA256:4uSkcc2b3mJZ0u2nT5u7bE3lJZpG8c1PqT0r7xKx7pQ"),
                                 QStringLiteral("fr")};
    auto changed = run(dialogs::askHostKey(opener, question, true, std::nullopt, [] {}));
    ASSERT_TRUE(inTop(QStringLiteral("key-changed-help")));
    EXPECT_EQ(inTop(QStringLiteral("key-changed-accept"))->accessibleName(),
              QString::fromUtf8("Accepter la nouvelle clé"));
    EXPECT_EQ(inTop(QStringLiteral("key-changed-help"))->accessibleName(), QStringLiteral("Aide"));
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        applyAppearance(brightness);
        settle();
        for (const char *key : {"key-changed-help", "key-changed-accept"})
            EXPECT_GE(kit_test::drawnContrast(topCard(), inTop(QString::fromLatin1(key))), 4.5)
                << key << (brightness == Brightness::light ? " in light" : " in dark");
    }
    click(inTop<ButtonFrame>(QStringLiteral("key-changed-close")));
    ASSERT_TRUE(spinUntil([&] { return changed->done; }));
    EXPECT_FALSE(*changed->value);
}

TEST_F(Stage, PromptsMoveOnEnterAndAnswerInOrder)
{
    dialogs::PromptAsk question;
    question.origin = QStringLiteral("bastion");
    question.viaJump = true;
    question.prompts = {
        {QStringLiteral("Password:"), false}, {QStringLiteral("Code:"), true}, {QStringLiteral("PIN:"), false}};
    auto answers = run(dialogs::askPrompts(opener, question));
    EXPECT_EQ(inTop<KitLabel>(QStringLiteral("prompt-title"))->text(), QStringLiteral("Jump host bastion asks"));
    EXPECT_FALSE(inTop(QStringLiteral("prompt-server-text")));
    auto *first = inTop<Field>(QStringLiteral("prompt-field-0"));
    auto *second = inTop<Field>(QStringLiteral("prompt-field-1"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->editor()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(second->editor()->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(first->editor()->hasFocus());
    key(Qt::Key_Escape);
    EXPECT_FALSE(answers->done);
    QTest::keyClicks(first->editor(), QStringLiteral("pa\"ss--'word"));
    key(Qt::Key_Return);
    EXPECT_TRUE(second->editor()->hasFocus());
    QTest::keyClicks(second->editor(), QStringLiteral("123456"));
    key(Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0000"));
    QLineEdit *firstEdit = first->editor();
    key(Qt::Key_Return);
    ASSERT_TRUE(answers->done);
    ASSERT_TRUE(answers->value->has_value());
    EXPECT_EQ(**answers->value,
              (QStringList{QStringLiteral("pa\"ss--'word"), QStringLiteral("123456"), QStringLiteral("0000")}));
    EXPECT_TRUE(firstEdit->text().isEmpty()) << "typed passwords do not outlive the dialog";

    dialogs::PromptAsk named;
    named.name = QStringLiteral("  OTP  ");
    auto closed = run(dialogs::askPrompts(opener, named));
    EXPECT_EQ(inTop<KitLabel>(QStringLiteral("prompt-title"))->text(), QStringLiteral("The server is asking"));
    EXPECT_EQ(inTop<KitLabel>(QStringLiteral("prompt-server-text"))->text(), QStringLiteral("Server text: “  OTP  ”"))
        << "the server's words as it sent them";
    click(inTop<ButtonFrame>(QStringLiteral("prompt-close")));
    ASSERT_TRUE(closed->done);
    EXPECT_FALSE(closed->value->has_value());
}

TEST(KitArm, ArmsHalfASecondAfterShowing)
{
    QWidget surface;
    ArmWhenSeen arm(&surface, 50);
    EXPECT_FALSE(arm.armed());
    surface.show();
    EXPECT_FALSE(arm.armed());
    surface.hide();
    surface.show();
    QSignalSpy spy(&arm, &ArmWhenSeen::armedChanged);
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_TRUE(arm.armed());
    surface.hide();
    EXPECT_FALSE(arm.armed());
}

TEST_F(Stage, ToastsReplaceEachOtherAndLiveByTheirKind)
{
    EXPECT_EQ(Toast::lifeFor({}).count(), 1800);
    ToastOptions withAction;
    withAction.action = QStringLiteral("Undo");
    EXPECT_EQ(Toast::lifeFor(withAction).count(), 4500);
    ToastOptions given;
    given.life = std::chrono::milliseconds(30);
    EXPECT_EQ(Toast::lifeFor(given).count(), 30);

    QPointer<Toast> first = showToast(opener, QStringLiteral("Copied"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->geometry().bottom() + 1, window.height() - 70);
    int undone = 0;
    withAction.actionKey = QStringLiteral("toast-undo");
    withAction.onAction = [&undone] { ++undone; };
    QPointer<Toast> second = showToast(opener, QStringLiteral("Host removed"), withAction);
    EXPECT_FALSE(first) << "a new toast replaces the old one at once";
    EXPECT_EQ(Toast::current(), second);
    click(second->findChild<ButtonFrame *>(QStringLiteral("toast-undo")));
    EXPECT_EQ(undone, 1);
    // Deleted later: outside a running event loop the test hands the deferred deletions over.
    const auto gone = [](const QPointer<Toast> &toast) {
        return [&toast] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !toast;
        };
    };
    ASSERT_TRUE(spinUntil(gone(second)));
    QPointer<Toast> brief = showToast(opener, QStringLiteral("Saved"), given);
    ASSERT_TRUE(spinUntil(gone(brief), 3000)) << "a toast removes itself after its life";
    EXPECT_FALSE(Toast::current());
}

// An action may delete the control it runs from, or give it another action: it runs to its end
// with what it captured (a row that closes its list, a footer whose actions are set again).
TEST_F(Stage, AnActionMayDeleteOrReplaceTheControlItRunsFrom)
{
    struct Case {
        const char *name;
        std::function<QWidget *(std::function<void()>)> make;
    };
    const Case cases[] = {
        {"a button that deletes itself",
         [&](std::function<void()> action) -> QWidget * {
             auto *b = new FlatButton(QStringLiteral("Go"), std::move(action));
             b->setParent(&window);
             return b;
         }},
        {"a box that deletes itself",
         [&](std::function<void()> action) -> QWidget * {
             HoverBox::Actions actions;
             actions.onTap = std::move(action);
             return new HoverBox(std::move(actions), &window);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto held = std::make_shared<int>(7);
        const std::weak_ptr<int> watch = held;
        bool keptToTheEnd = false;
        QPointer<QWidget> control;
        control = c.make([held, &control, &watch, &keptToTheEnd] {
            delete control.data();
            keptToTheEnd = !watch.expired() && *held == 7;
        });
        held.reset();
        control->setGeometry(10, 10, 80, 30);
        control->show();
        settle();
        QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, QPoint(20, 15));
        settle();
        EXPECT_FALSE(control);
        EXPECT_TRUE(keptToTheEnd) << "the action's captures outlived the control it deleted";
    }
    // A button whose action sets its next action.
    auto *button = new FlatButton(QStringLiteral("Go"), nullptr);
    button->setParent(&window);
    button->setGeometry(10, 10, 80, 30);
    button->show();
    auto held = std::make_shared<int>(7);
    const std::weak_ptr<int> watch = held;
    bool keptToTheEnd = false;
    button->setOnPressed([button, held, &watch, &keptToTheEnd] {
        button->setOnPressed([] {});
        keptToTheEnd = !watch.expired() && *held == 7;
    });
    held.reset();
    settle();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 15));
    EXPECT_TRUE(keptToTheEnd);
    delete button;
}

TEST_F(Stage, AToastsActionMayShowTheNextToast)
{
    // As "Use to sign in" does: the action's own toast replaces the one it runs in.
    ToastOptions options;
    options.action = QStringLiteral("Use to sign in");
    options.actionKey = QStringLiteral("toast-use");
    QPointer<Toast> first;
    bool aliveDuringAction = false;
    QPointer<Toast> next;
    options.onAction = [&] {
        next = showToast(opener, QStringLiteral("Now signs in with the key"));
        aliveDuringAction = bool(first) && !first->isVisible();
    };
    first = showToast(opener, QStringLiteral("Key added"), options);
    ASSERT_TRUE(first);
    click(first->findChild<ButtonFrame *>(QStringLiteral("toast-use")));
    EXPECT_TRUE(aliveDuringAction) << "the toast whose action runs is hidden, not deleted under its action";
    ASSERT_TRUE(next);
    EXPECT_EQ(Toast::current(), next);
    EXPECT_TRUE(next->isVisible());
    ASSERT_TRUE(spinUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !first;
    }));
    EXPECT_EQ(Toast::current(), next) << "the replaced toast leaves the new one on screen";
    EXPECT_EQ(next->text(), QStringLiteral("Now signs in with the key"));
}

TEST(KitPrompts, LoginQuestionTitles)
{
    struct Case {
        const char *language;
        const char *origin;
        bool viaJump;
        const char *title;
    };
    const Case cases[] = {
        {"en", "bastion", true, "Jump host bastion asks"},
        {"es", "bastion", true, "El host de salto bastion pregunta"},
        {"fr", "bastion", true, "L\u2019h\u00f4te de rebond bastion demande"},
        {"it-IT", "bastion", true, "Il jump host bastion chiede"},
        {"fr", "web", false, "web demande"},
        {"es", "web", false, "web pregunta"},
        {"de", "web", false, "web asks"},
        {"en", "  ", true, "The server is asking"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(dialogs::promptTitle(QString::fromLatin1(c.language), QString::fromLatin1(c.origin), c.viaJump),
                  QString::fromUtf8(c.title));
    }
    EXPECT_EQ(dialogs::promptServerText(QStringLiteral("it"), QStringLiteral(" OTP ")),
              QStringLiteral("Testo del server: \u201c OTP \u201d"))
        << "the server's words as it sent them";
    EXPECT_EQ(dialogs::promptServerText(QStringLiteral("fr"), QStringLiteral("OTP")),
              QStringLiteral("Texte du serveur : \u00ab OTP \u00bb"));
    EXPECT_FALSE(dialogs::promptServerText(QStringLiteral("en"), QStringLiteral("  ")));
}
