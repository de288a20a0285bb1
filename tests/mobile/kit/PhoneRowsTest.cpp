#include "PhoneTestSupport.h"

#include "app/kit/Motion.h"
#include "app/kit/SavedSecretText.h"
#include "app/kit/T.h"
#include "data/vault/SecretRefs.h"
#include "mobile/kit/CodeLines.h"
#include "mobile/kit/FieldFrame.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/HoldRow.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneMarks.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/PhoneText.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/TextAreaRow.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"

#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace mobile;
using kit::SavedSecretText;

namespace {

const QString kReference = vault::SecretRefs::marker() + QStringLiteral("entity-1/password");

std::optional<QString> reveal(const QString &reference)
{
    if (reference == kReference) return QStringLiteral("s3cret \"pass\"--word");
    return std::nullopt;
}

struct Host {
    QWidget widget;
    QVBoxLayout *column = new QVBoxLayout(&widget);
    explicit Host(int width = 390)
    {
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        widget.resize(width, 600);
    }
    template<class W> W *add(W *child)
    {
        column->addWidget(child);
        return child;
    }
    void show()
    {
        column->addStretch(1);
        widget.show();
        QApplication::processEvents();
    }
};

} // namespace

// A text block keeps its lines per width and takes a text that fits on one line without laying it
// out: whichever way, its lines are the wrapping's, at every width, asked in any order.
TEST(PhoneTextBlock, ItsLinesAreTheWrappingsAtEveryWidthAsATable)
{
    struct Case {
        QString text;
        int maxLines;
    };
    const std::vector<Case> cases{
        {QStringLiteral("Workstation 12"), 1},
        {QStringLiteral("  spaced   out  name "), 1},
        {QStringLiteral("  spaced   out  name "), 3},
        {QStringLiteral("mira.lindqvist@example.com signed in from Bergen on a new device"), 2},
        {QStringLiteral("mira.lindqvist@example.com signed in from Bergen on a new device"), 1},
        {QStringLiteral("two\nlines"), 3},
        {QString(), 2},
    };
    for (const Case &c : cases) {
        mobile::TextBlock block(c.text, mobile::Ws::body, mobile::Ws::label, c.maxLines);
        const QFont font = mobile::Ws::body.font(0);
        for (const int width : {600, 40, 120, 600, 2000, 40}) {
            const QStringList wrapped = mobile::PhoneText::lines(c.text, font, width, c.maxLines);
            block.resize(width, 40);
            EXPECT_EQ(block.shownLines(), wrapped) << c.text.toStdString() << " at " << width;
            EXPECT_EQ(block.heightForWidth(width),
                      int(std::ceil(std::max<qsizetype>(1, wrapped.size()) * mobile::Ws::body.lineSpacing())))
                << c.text.toStdString() << " at " << width;
        }
    }
}

// A command or script: each of its lines wraps on its own, lines past the last shown end it in an
// ellipsis, and the escapes, controls and bidi marks a server may have put in it are not shown.
// A painted text is what a screen reader says; a name given to the block wins over it.
TEST(PhoneTextBlock, AScreenReaderReadsItsTextAsStaticText)
{
    TextBlock block(QStringLiteral("Sign out"), Ws::body, Ws::danger);
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(&block);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->role(), QAccessible::StaticText);
    EXPECT_EQ(spoken->text(QAccessible::Name), QStringLiteral("Sign out"));
    block.setText(QStringLiteral("Signed out"));
    EXPECT_EQ(spoken->text(QAccessible::Name), QStringLiteral("Signed out"));
    block.setAccessibleName(QStringLiteral("Sign out alice-desk"));
    EXPECT_EQ(spoken->text(QAccessible::Name), QStringLiteral("Sign out alice-desk"));
}

TEST(PhoneCodeLines, EachLineWrapsOnItsOwnEndsInAnEllipsisAndShowsNoControls)
{
    struct Case {
        QString text;
        int maxLines;
        QStringList shown;
    };
    const QString more(QChar(0x2026));
    const std::vector<Case> cases{
        {QStringLiteral("ls -la"), 2, {QStringLiteral("ls -la")}},
        {QStringLiteral("make\r\ndeploy"), 3, {QStringLiteral("make"), QStringLiteral("deploy")}},
        {QStringLiteral("one\n\nthree"), 3, {QStringLiteral("one"), QString(), QStringLiteral("three")}},
        {QStringLiteral("a\nb\nc\nd"), 3, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") + more}},
        {QStringLiteral("a\nb"), 1, {QStringLiteral("a") + more}},
        {QStringLiteral("\x1b[31mrm\x1b[0m -rf\u202e\x07 /tmp/x\x1b]0;title\x07"),
         2,
         {QStringLiteral("rm -rf /tmp/x")}},
        {QString(), 2, {QString()}},
    };
    for (const Case &c : cases) {
        const CodeLines code(c.text, c.maxLines, Ws::label, 18);
        EXPECT_EQ(code.shownLines(600), c.shown) << c.text.toStdString();
        EXPECT_EQ(code.heightForWidth(600), int(std::ceil(c.shown.size() * 18.0))) << c.text.toStdString();
    }
    // A long first line wraps into the lines there are; the line after it is not shown.
    const CodeLines code(QStringLiteral("echo one two three four five six seven\nexit"), 2, Ws::label, 18);
    const QStringList narrow = code.shownLines(90);
    ASSERT_EQ(narrow.size(), 2);
    EXPECT_TRUE(narrow.last().endsWith(more)) << narrow.last().toStdString();
    for (const QString &line : narrow)
        EXPECT_LE(PhoneText::measure(line, CodeLines::font()), 90.0) << line.toStdString();
    EXPECT_FALSE(narrow.join(QLatin1Char(' ')).contains(QStringLiteral("exit")));
}

TEST(PhoneTokens, RolesResolveByTheNearestFrameBrightness)
{
    QWidget frame;
    QWidget child(&frame);
    Ws::setPlatformBrightness(kit::Brightness::light);
    Ws::setBrightness(&frame, kit::Brightness::dark);
    EXPECT_EQ(Ws::label.resolve(&child), QColor::fromRgba(0xFFE3E8EC)) << "dark frame over a light platform";
    Ws::setBrightness(&frame, kit::Brightness::light);
    Ws::setPlatformBrightness(kit::Brightness::dark);
    EXPECT_EQ(Ws::label.resolve(&child), QColor::fromRgba(0xFF2A2622)) << "light frame over a dark platform";
    Ws::setPlatformBrightness(std::nullopt);
    EXPECT_EQ(Ws::switchOn.on(false), Ws::switchOn.on(true));
    EXPECT_EQ(Ws::switchOn.on(true), QColor::fromRgba(0xFFDDB273));
    EXPECT_EQ(Ws::environmentOn(Environment::none, false), QColor::fromRgba(0xFF5D5750));
    EXPECT_EQ(Ws::environmentOn(Environment::none, true), QColor::fromRgba(0xFFA7B3BE));
    const QColor tone = Ws::toneOn(QColor::fromRgba(0x80112233), true);
    EXPECT_EQ(tone.rgb(), QColor::fromRgba(0xFF112233).rgb());
    EXPECT_NEAR(tone.alphaF(), 0.2, 0.01);
    EXPECT_NEAR(Ws::toneOn(Qt::red, false).alphaF(), 0.13, 0.01);
    EXPECT_FALSE(Ws::surface(Qt::red, 4, std::nullopt, 3).border);
    EXPECT_EQ(Ws::surface(Qt::red, 4, QColor(Qt::blue)).borderWidth, 1.0);
    EXPECT_EQ(Ws::tertiary.lightValue, Ws::placeholder.lightValue);
    EXPECT_EQ(Ws::violet.darkValue, Ws::shared.darkValue);
}

TEST(PhoneTokens, TextColoursMeetAaContrastOnTheirSurfaces)
{
    struct Pair {
        const char *name;
        const RoleColor &text;
        const RoleColor &surface;
    };
    const Pair pairs[] = {
        {"label on page", Ws::label, Ws::page},         {"label on cell", Ws::label, Ws::cell},
        {"secondary on cell", Ws::secondary, Ws::cell}, {"secondary on page", Ws::secondary, Ws::page},
        {"tertiary on field", Ws::tertiary, Ws::field}, {"accent on raised", Ws::accent, Ws::raised},
        {"danger on raised", Ws::danger, Ws::raised},   {"accent on cell", Ws::accent, Ws::cell},
        {"label on raised", Ws::label, Ws::raised},     {"tertiary on cell", Ws::tertiary, Ws::cell}};
    for (const Pair &pair : pairs)
        for (bool dark : {false, true})
            EXPECT_GE(contrastRatio(pair.text.on(dark), pair.surface.on(dark)), 4.5)
                << pair.name << (dark ? " (dark)" : " (light)");
    const QColor filledText = QColor::fromRgba(0xFF1B1204);
    EXPECT_GE(contrastRatio(filledText, Ws::fillBottom), 4.5);
    EXPECT_GE(contrastRatio(filledText, Ws::fillPressedTop), 4.5);
}

TEST(PhoneSavedSecretText, ReferencesStayMaskedUntilRevealed)
{
    SavedSecretText masked(kReference, true, reveal);
    EXPECT_EQ(masked.text(), SavedSecretText::mask());
    EXPECT_TRUE(masked.reveal());
    EXPECT_EQ(masked.text(), "s3cret \"pass\"--word");
    EXPECT_FALSE(masked.reveal());
    SavedSecretText open(kReference, false, reveal);
    EXPECT_EQ(open.text(), "s3cret \"pass\"--word");
    SavedSecretText unreadable(vault::SecretRefs::marker() + "gone", false, reveal);
    EXPECT_EQ(unreadable.text(), "");
    SavedSecretText plain("hello", true, reveal);
    EXPECT_FALSE(plain.update("hello", "hello"));
    EXPECT_TRUE(plain.update("hello", "world"));
    EXPECT_EQ(plain.text(), "world");
    EXPECT_FALSE(plain.update("world", kReference)) << "the field still shows what was typed: keep it";
    EXPECT_FALSE(plain.keepsReference());
    EXPECT_TRUE(plain.update("older", kReference));
    EXPECT_TRUE(plain.keepsReference());
}

TEST(PhoneFieldRow, SecretReferenceMaskedUntilFocusEyeFlipsAndRowWipesOnClose)
{
    Host host;
    QStringList changes;
    auto *other = host.add(new QLineEdit);
    auto *row = host.add(
        new FieldRow("Password", kReference, [&](const QString &t) { changes << t; },
                     {.placeholder = "Required", .secret = true, .key = "login-password", .revealer = reveal}));
    host.show();
    other->setFocus();
    EXPECT_EQ(row->field()->text(), SavedSecretText::mask());
    EXPECT_EQ(row->field()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(row->field()->inputMethodHints().testFlag(Qt::ImhSensitiveData));
    EXPECT_TRUE(row->field()->placeholderText().endsWith(QChar(0x202F)));
    EXPECT_FALSE(row->property("qvSensitive").toBool());
    host.widget.activateWindow();
    row->field()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(row->field()->text(), "s3cret \"pass\"--word");
    EXPECT_EQ(row->field()->cursorPosition(), row->field()->text().size());
    QTest::mouseClick(row->eyeButton(), Qt::LeftButton);
    EXPECT_EQ(row->field()->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(row->property("qvSensitive").toBool()) << "sensitive only while shown";
    QTest::keyClicks(row->field(), "'x'");
    EXPECT_EQ(changes.last(), "s3cret \"pass\"--word'x'") << "typed quotes and dashes stay as typed";
    other->setFocus();
    QLineEdit *field = row->field();
    QPointer<QLineEdit> guard(field);
    bool clearedBeforeGone = false;
    QObject::connect(field, &QLineEdit::textChanged, [&](const QString &t) { clearedBeforeGone = t.isEmpty(); });
    delete row;
    EXPECT_TRUE(clearedBeforeGone) << "a secret row empties its field when it goes";
}

TEST(PhoneFieldRow, NarrowRowsStackAndTypingCanStack)
{
    Host narrow(40);
    auto *tiny = narrow.add(new FieldRow("Host", "", {}, {}));
    narrow.show();
    EXPECT_TRUE(tiny->stacks(40)) << "no room at all still lays out, stacked";
    Host wide(390);
    const QString label = QStringLiteral("Fallback address name");
    const double room = 390 - 32 - 12;
    const double labelWidth = PhoneText::measure(label, Ws::body.font());
    ASSERT_GT(labelWidth, 0.4 * room);
    ASSERT_LT(labelWidth, 0.55 * room);
    auto *row = wide.add(new FieldRow(label, "", {}, {.placeholder = "web"}));
    wide.show();
    EXPECT_FALSE(row->stacked());
    EXPECT_EQ(row->field()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    row->field()->setFocus();
    QTest::keyClicks(row->field(), "a-very-long-server-name.production.example.com");
    EXPECT_TRUE(row->stacked()) << "a long value moves the label above";
    EXPECT_EQ(row->field()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    Host labels(390);
    auto *longLabel = labels.add(new FieldRow("A label that is far too long for one line", "", {}, {}));
    labels.show();
    EXPECT_TRUE(longLabel->stacked()) << "a label over 0.55 of the room stacks even when empty";
}

TEST(PhoneTextAreaRow, SecretReferenceNeverShowsInClearAndTypingReplacesIt)
{
    Host host;
    QStringList changes;
    auto *area = host.add(new TextAreaRow(
        kReference, [&](const QString &t) { changes << t; }, "Paste a key", 3));
    host.show();
    EXPECT_TRUE(area->masked());
    EXPECT_EQ(area->toPlainText(), SavedSecretText::mask());
    area->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(area->toPlainText(), SavedSecretText::mask()) << "focus does not reveal";
    EXPECT_TRUE(changes.isEmpty());
    QTest::keyClicks(area, "new\"key\"--");
    EXPECT_EQ(area->toPlainText(), "new\"key\"--");
    EXPECT_EQ(changes.last(), "new\"key\"--");
    EXPECT_FALSE(area->masked());
    const int three = area->height();
    EXPECT_EQ(three, area->heightForLines(3));
    for (int i = 0; i < 12; ++i) QTest::keyClick(area, Qt::Key_Return);
    EXPECT_EQ(area->height(), area->heightForLines(9)) << "grows to lines + 6";
    QTextDocument *document = area->document();
    bool wiped = false;
    QObject::connect(document, &QTextDocument::contentsChanged, [&] { wiped = document->isEmpty(); });
    delete area;
    EXPECT_TRUE(wiped) << "the row empties its buffer when it goes";
}

// A tile is as tall as what it holds and never below its least height: one line keeps the 44
// points, two lines of 17 and 13 points and a wrapped line under a title grow the row, at phone
// and tablet widths, and neither line is cut at the bottom.
TEST(PhoneTile, TakesItsContentsHeightAtLeastTheMinimumAsATable)
{
    struct Case {
        const char *name;
        const char *subtitle; // none when null
        bool wraps;
        QMargins padding;
        bool grows;
    };
    const Case cases[] = {
        {"one line", nullptr, false, {16, 6, 14, 6}, false},
        {"two lines", "nginx:1.27   8080->80/tcp", false, {16, 8, 14, 8}, true},
        {"a wrapped line under the title",
         "A long explanation under the title that takes several lines on a phone and fewer on a tablet",
         true,
         {16, 6, 14, 6},
         true},
    };
    for (const int width : {390, 820}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
            Host host(width);
            Tile::Parts parts;
            auto *title = new QLabel(QStringLiteral("web-frontend"));
            title->setFont(kit::T::font(17));
            title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            parts.title = title;
            QLabel *subtitle = nullptr;
            if (c.subtitle) {
                subtitle = new QLabel(QString::fromUtf8(c.subtitle));
                subtitle->setFont(kit::T::font(13));
                subtitle->setWordWrap(c.wraps);
                if (!c.wraps) subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                parts.subtitle = subtitle;
            }
            parts.padding = c.padding;
            parts.trailing = new TileChevron;
            parts.onTap = [] {};
            auto *tile = host.add(new Tile(parts));
            host.show();
            if (c.grows) {
                EXPECT_GT(tile->height(), 44);
            } else {
                EXPECT_EQ(tile->height(), 44);
            }
            for (QWidget *text : {static_cast<QWidget *>(title), static_cast<QWidget *>(subtitle)}) {
                if (!text) continue;
                const int needs = text->hasHeightForWidth() ? text->heightForWidth(text->width())
                                                            : text->sizeHint().height();
                EXPECT_GE(text->height(), needs);
                EXPECT_LE(text->mapTo(tile, QPoint(0, text->height())).y(), tile->height() - c.padding.bottom());
            }
            if (subtitle && c.wraps && width == 390) {
                EXPECT_GE(subtitle->height(), 2 * QFontMetrics(subtitle->font()).lineSpacing()) << "wrapped on a phone";
            }
        }
    }
}

TEST(PhoneValueRow, StacksWhenLabelAndValueDoNotFit)
{
    Host host;
    auto *row = host.add(new ValueRow("Address", {.value = QString("10.0.0.1"), .onTap = [] {}}));
    host.show();
    const QMargins padding = ValueRow::rowPadding(false);
    const double room = row->room(padding, 390);
    EXPECT_DOUBLE_EQ(room, 390 - 16 - 18 - 24 - 12);
    EXPECT_FALSE(row->stacked());
    ASSERT_NE(row->endView(), nullptr) << "tappable without trailing: chevron";
    EXPECT_EQ(row->endView()->objectName(), "tile-chevron");
    const QFont body = Ws::body.font();
    // Find the width at which the two texts exceed the room by a pixel.
    const double texts = PhoneText::measure("Address", body) + PhoneText::measure("10.0.0.1", body);
    const double edge = texts + 16 + 18 + 24 + 12;
    EXPECT_FALSE(row->stacks(std::ceil(edge)));
    EXPECT_TRUE(row->stacks(std::ceil(edge) - 1));
    EXPECT_GE(row->height(), 57);
    Host dense;
    auto *small = dense.add(new ValueRow("Port", {.value = QString("22"), .dense = true}));
    dense.show();
    EXPECT_GE(small->height(), 49);
    EXPECT_EQ(small->endView(), nullptr) << "no tap: no chevron";
    auto *view = new QWidget;
    auto *viewRow = dense.add(new ValueRow("Tags", {.valueView = view, .capValue = true}));
    EXPECT_FALSE(viewRow->stacks(10)) << "a value view never stacks";
    EXPECT_DOUBLE_EQ(
        viewRow->cappedWidth(390),
        std::max(viewRow->room(padding, 390) / 2, viewRow->room(padding, 390) - PhoneText::measure("Tags", body)));
    EXPECT_DOUBLE_EQ(viewRow->cappedWidth(10), 0);
}

TEST(PhoneValueRow, TapPlaysSelectBeforeTheAction)
{
    Host host;
    HapticLog haptics;
    std::vector<HapticKind> atTap;
    auto *row = host.add(new ValueRow("Theme", {.value = QString("Dark"), .onTap = [&] { atTap = haptics.played; }}));
    host.show();
    QTest::mouseClick(row->tile(), Qt::LeftButton);
    EXPECT_EQ(atTap, std::vector<HapticKind>{HapticKind::select});
}

TEST(PhoneHoldRow, HeldStillFiresOnceAndItsTapIsConsumed)
{
    ManualTimers clock;
    Host host;
    int holds = 0, taps = 0;
    auto *row = host.add(new HoldRow(
        [&](HoldRow::Consume consume) {
            auto *button = new QPushButton("file.txt");
            QObject::connect(button, &QPushButton::clicked, [&, consume] {
                if (!consume()) ++taps;
            });
            return button;
        },
        [&] { ++holds; }));
    host.show();
    QWidget *target = row->row();
    QTest::mousePress(target, Qt::LeftButton, {}, QPoint(10, 10));
    clock.advance(std::chrono::milliseconds(450));
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(holds, 1);
    EXPECT_EQ(taps, 0) << "the tap that ends a hold is consumed";
    EXPECT_FALSE(row->consume()) << "a second consume gives false";
    QTest::mousePress(target, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(target, QPoint(21, 10));
    clock.advance(std::chrono::milliseconds(500));
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(21, 10));
    EXPECT_EQ(holds, 1) << "moving 11 away cancels";
    EXPECT_EQ(taps, 1);
}

TEST(PhoneSwipeRow, DragsOpenAndCloseByDistanceAndFling)
{
    kit::Motion::setReduced(true);
    Host host;
    int closes = 0;
    const auto action = [&](const char *key) {
        return SwipeAction{"Close", char32_t(0xe14c), Ws::danger, [&] { ++closes; }, key};
    };
    auto *first = host.add(new SwipeRow(new QLabel("session one"), {action("a1"), action("a2")}));
    auto *second = host.add(new SwipeRow(new QLabel("session two"), {action("b1"), action("b2")}));
    host.show();
    first->dragStart();
    first->dragUpdate(-60);
    first->dragEnd(0);
    EXPECT_DOUBLE_EQ(first->value(), 1.0) << "60/152 is above 0.35";
    EXPECT_TRUE(first->isOpenRow());
    first->dragStart();
    first->dragUpdate(50);
    EXPECT_NEAR(first->value(), 0.67, 0.01);
    first->dragEnd(0);
    EXPECT_DOUBLE_EQ(first->value(), 0.0) << "below 0.7 after being open closes";
    first->dragStart();
    first->dragUpdate(-5);
    first->dragEnd(-400);
    EXPECT_DOUBLE_EQ(first->value(), 1.0) << "a fast fling opens";
    second->dragStart();
    EXPECT_DOUBLE_EQ(first->value(), 0.0) << "dragging another row closes the open one";
    second->dragUpdate(-300);
    EXPECT_DOUBLE_EQ(second->value(), 1.3);
    second->dragEnd(0);
    QTest::mouseClick(second->actionButtons()[0], Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    EXPECT_DOUBLE_EQ(second->value(), 0.0) << "an action closes the row";
    kit::Motion::setReduced(false);
}

TEST(PhoneButton, StatesKeyboardAndLooks)
{
    Host host;
    int pressed = 0;
    auto *filled = host.add(new PhoneButton("Connect", [&] { ++pressed; }, {.height = 46, .key = "connect"}));
    auto *small = host.add(new PhoneButton("Small", [] {}, {.kind = PhoneButtonKind::tinted, .height = 44}));
    auto *off = host.add(new PhoneButton("Disabled", {}));
    auto *busy = host.add(new PhoneButton("Busy", [&] { ++pressed; }, {.busy = true}));
    auto *offTinted = host.add(new PhoneButton("Off", {}, {.kind = PhoneButtonKind::tinted}));
    host.show();
    EXPECT_EQ(filled->radius(), 10);
    EXPECT_EQ(small->radius(), 8);
    EXPECT_FALSE(off->isEnabled());
    EXPECT_EQ(off->contentColour(), Ws::tertiary.resolve(off));
    EXPECT_EQ(off->fillColour(), Ws::fill.resolve(off)) << "no gradient without an action";
    EXPECT_FALSE(busy->isEnabled());
    EXPECT_NEAR(small->fillColour().alphaF(), 0.12, 0.01);
    small->setDown(true);
    EXPECT_NEAR(small->fillColour().alphaF(), 0.2, 0.01);
    small->setDown(false);
    EXPECT_EQ(offTinted->contentColour(), Ws::tertiary.resolve(offTinted));
    host.widget.activateWindow();
    filled->setFocus(Qt::TabFocusReason);
    QTest::keyClick(filled, Qt::Key_Space);
    QTest::keyClick(filled, Qt::Key_Return);
    QTest::qWait(0);
    QApplication::processEvents();
    EXPECT_GE(pressed, 1) << "the activate key runs the action";
    const int before = pressed;
    busy->setFocus(Qt::TabFocusReason);
    QTest::keyClick(busy, Qt::Key_Space);
    EXPECT_EQ(pressed, before) << "a busy button does nothing";
    kit::Motion::setReduced(true);
    QTest::mousePress(filled, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(filled->scale(), 1.0) << "no press scale under reduced motion";
    QTest::mouseRelease(filled, Qt::LeftButton);
    kit::Motion::setReduced(false);
    EXPECT_EQ(filled->fillColour(), Ws::fillTop);
}

TEST(PhoneMarks, ChipsPillsSquaresAndLayoutGlyph)
{
    EXPECT_EQ(KindChip("ssh").shown(), "SSH");
    EnvironmentSquare none(Environment::none, 28, kit::QvGlyph::server);
    EXPECT_TRUE(none.accessibleName().isEmpty());
    EXPECT_TRUE(none.dotRect().isNull());
    EnvironmentSquare production(Environment::production, 28, kit::QvGlyph::server);
    const QRectF dot = production.dotRect();
    EXPECT_NEAR(dot.width(), 6.72, 0.001);
    EXPECT_NEAR(28 - dot.right(), 1.12, 0.001);
    EXPECT_NEAR(28 - dot.bottom(), 1.68, 0.001);
    EnvironmentPill pill(Environment::none, false);
    EXPECT_EQ(pill.textColour(), QColor::fromRgba(0xFF5D5750));
    using Layout = LayoutGlyph::Layout;
    const QRectF box(0, 0, 20, 14);
    EXPECT_EQ(LayoutGlyph::boxes(Layout::leaf("a"), box).size(), 1u);
    const auto halves = LayoutGlyph::boxes(Layout::branch(false, {0.5, 0.5}, {Layout::leaf("a"), Layout::leaf("b")}),
                                           box);
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_EQ(halves[0], QRectF(0, 0, 10, 14));
    EXPECT_EQ(halves[1], QRectF(10, 0, 10, 14));
    Layout deep = Layout::leaf("x");
    for (int i = 0; i < 6; ++i) deep = Layout::branch(true, {0.5, 0.5}, {deep, Layout::leaf("y")});
    EXPECT_LE(LayoutGlyph::boxes(deep, box).size(), 5u) << "deeper than four levels draws as one box";
    MenuButton outside({});
    EXPECT_EQ(outside.sizeHint(), QSize(0, 0));
}

TEST(PhoneFieldFrame, ErrorBorderWithoutFocusAndRingOnlyFocused)
{
    Host host;
    auto *other = host.add(new QLineEdit);
    auto *edit = new QLineEdit;
    auto *frame = host.add(new FieldFrame(edit, true));
    host.show();
    other->setFocus();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(frame->borderWidth(), 1.25);
    EXPECT_EQ(frame->borderColour(), Ws::danger.resolve(frame));
    EXPECT_FALSE(frame->focused());
    host.widget.activateWindow();
    edit->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(frame->focused());
    frame->setError(false);
    EXPECT_EQ(frame->borderColour(), Ws::focusRing.resolve(frame));
    other->setFocus();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(frame->borderWidth(), 1.0);
    EXPECT_EQ(frame->focusPolicy(), Qt::NoFocus);
}

TEST(PhoneHapticSwitch, ClicksThenReportsAndIsDisabledWithoutAction)
{
    HapticLog haptics;
    std::optional<bool> reported;
    std::vector<HapticKind> atChange;
    HapticSwitch on(false, [&](bool value) {
        reported = value;
        atChange = haptics.played;
    });
    QTest::mouseClick(&on, Qt::LeftButton);
    EXPECT_EQ(reported, true);
    EXPECT_EQ(atChange, std::vector<HapticKind>{HapticKind::select});
    EXPECT_FALSE(on.value()) << "the owner's state sets the value";
    // A screen reader hears a switch and its state, which follows the owner's value only.
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(&on);
    ASSERT_NE(spoken, nullptr);
    EXPECT_TRUE(spoken->state().checkable);
    EXPECT_FALSE(spoken->state().checked) << "a tap alone does not turn it on";
    on.setValue(true);
    EXPECT_TRUE(spoken->state().checked);
    EXPECT_EQ(on.trackColour(), QColor::fromRgba(0xFFDDB273));
    HapticSwitch off(true, {});
    EXPECT_FALSE(off.isEnabled());
    HapticSwitch tinted(
        true, [](bool) {}, QColor(Qt::green));
    EXPECT_EQ(tinted.trackColour(), QColor(Qt::green));
}
