#include "PhoneTestSupport.h"

#include "app/kit/KitTexts.h"
#include "app/kit/Motion.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/FormParts.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneTexts.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/SheetFrame.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"
#include "tests/support/AwaitTask.h"

#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace mobile;

TEST(PhoneSheetBar, CancelAndDoneFollowTheirActions)
{
    SheetBar disabled("Edit", {.doneLabel = "Save", .cancelLabel = "Back"});
    EXPECT_EQ(disabled.cancelButton(), nullptr) << "no cancel action: no leading control";
    ASSERT_NE(disabled.doneButton(), nullptr);
    EXPECT_FALSE(disabled.doneButton()->isEnabled());
    EXPECT_EQ(disabled.doneButton()->textColour(), Ws::tertiary.resolve(&disabled));
    SheetBar none("Edit", {});
    EXPECT_EQ(none.doneButton(), nullptr);
    int done = 0;
    SheetBar both("Edit", {.onCancel = [] {}, .onDone = [&] { ++done; }, .doneKey = "form-done"});
    EXPECT_EQ(both.doneButton()->text(), "Done");
    EXPECT_TRUE(both.doneButton()->bold());
    EXPECT_EQ(both.cancelButton()->text(), "Cancel");
    EXPECT_EQ(both.height(), 44);
}

TEST(PhoneProgressLine, ClampsAndShowsEightPercentWithoutValue)
{
    EXPECT_DOUBLE_EQ(ProgressLine(1.4).shownFraction(), 1.0);
    EXPECT_DOUBLE_EQ(ProgressLine(-0.2).shownFraction(), 0.0);
    EXPECT_DOUBLE_EQ(ProgressLine().shownFraction(), 0.08);
}

TEST(PhoneLargePage, DoneAndBackFollowTheSheet)
{
    QWidget window;
    window.resize(390, 700);
    window.show();
    auto *root = new LargePage("Settings", {new QLabel("row")}, {});
    auto *sheet = FittedSheet::open(&window, root);
    QApplication::processEvents();
    EXPECT_NE(root->doneButton(), nullptr) << "a phone sheet's first page without controls gets Done";
    auto *withTrailing = new LargePage("Keys", {}, {.trailing = new QLabel("+")});
    auto *sheet2 = FittedSheet::open(&window, withTrailing);
    QApplication::processEvents();
    EXPECT_EQ(withTrailing->doneButton(), nullptr) << "its own trailing control replaces Done";
    auto *pushed = new LargePage("Key", {}, {.trailing = new QLabel("+"), .back = "Keys"});
    sheet2->navigator()->push(pushed);
    QApplication::processEvents();
    EXPECT_NE(pushed->doneButton(), nullptr) << "a pushed page shows trailing, a gap and Done";
    auto *back = qobject_cast<SheetBackButton *>(pushed->leadingView());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(), "Keys");
    EXPECT_TRUE(back->accessibleName().isEmpty()) << "its text names it";
    {
        // Without the page it leads to, the chevron alone still says what it does.
        SheetBackButton bare{QString()};
        EXPECT_EQ(bare.accessibleName(), kit::KitTexts::of(&bare).back);
    }
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(sheet2->navigator()->depth(), 1) << "back closes only that page";
    EXPECT_FALSE(sheet2->isClosed());
    sheet->close();
    sheet2->close();

    auto *tabletNavigator = new PhoneNavigator;
    SheetFrame tablet(
        tabletNavigator, [] {}, nullptr, false);
    auto *first = new LargePage("Account", {}, {});
    tabletNavigator->push(first);
    tablet.show();
    QApplication::processEvents();
    EXPECT_EQ(first->doneButton(), nullptr) << "the tablet sheet draws its own Done";
}

TEST(PhoneOptionsPage, ChecksTheSelectedAndClosesAfterPick)
{
    QWidget window;
    window.resize(390, 700);
    PhoneNavigator navigator(&window);
    navigator.resize(390, 700);
    navigator.push(new QLabel("settings"));
    QVariant picked;
    HapticLog haptics;
    auto *page = new OptionsPage(
        "Theme", "dark", {{"light", "Light"}, {"dark", "Dark", nullptr, "theme-dark"}, {"system", "System"}},
        [&](const QVariant &v) { picked = v; }, "Back", "Applies at once");
    navigator.push(page);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(page->checkedIndex(), 1);
    EXPECT_EQ(page->section()->dividerStart(), 16) << "no leading views: dividers from 16";
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *tile = QAccessible::queryAccessibleInterface(page->tiles()[size_t(i)]);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->text(QAccessible::Name), (QStringList{"Light", "Dark", "System"}[i]))
            << "a screen reader names each option's button";
        EXPECT_EQ(tile->state().checked, i == 1) << "and hears which one is chosen";
    }
    QTest::mouseClick(page->tiles()[2], Qt::LeftButton);
    EXPECT_EQ(picked, QVariant("system"));
    EXPECT_EQ(haptics.played, std::vector<HapticKind>{HapticKind::select});
    EXPECT_EQ(navigator.depth(), 1) << "the page closes after onPick";
    OptionsPage none("Theme", QVariant(), {{"light", "Light", new QLabel("L")}}, {});
    EXPECT_EQ(none.checkedIndex(), -1);
    EXPECT_EQ(none.section()->dividerStart(), 56);
}

TEST(PhoneSection, HeaderBlankFooterAndCollapse)
{
    kit::Motion::setReduced(true);
    Section blank({new QLabel("a")}, {});
    EXPECT_EQ(blank.head()->objectName(), "section-blank");
    EXPECT_EQ(blank.head()->height(), 29);
    Section empty({}, {.header = "Keys", .footer = "None yet"});
    EXPECT_EQ(empty.group(), nullptr);
    EXPECT_NE(empty.footer(), nullptr);
    Section rows({new QLabel("a"), new QLabel("b")}, {.header = "Hosts", .info = "What this is"});
    rows.resize(390, 300);
    rows.show();
    QApplication::processEvents();
    EXPECT_GT(rows.groupHeight(), 0);
    rows.setCollapsed(true);
    QApplication::processEvents();
    EXPECT_EQ(rows.groupHeight(), 0);
    EXPECT_TRUE(rows.head()->isVisible()) << "the header stays";
    kit::Motion::setReduced(false);
}

// Dividers run between the rows shown: a hidden row, whose place is left from before it hid,
// draws none across the row now there.
TEST(PhoneSection, AHiddenRowDrawsNoDividerWhereItWas)
{
    auto *first = new QWidget;
    first->setFixedHeight(40);
    auto *gone = new QWidget;
    gone->setFixedHeight(40);
    auto *last = new QWidget;
    last->setFixedHeight(80);
    Section section({first, gone, last}, {});
    section.resize(390, 300);
    section.show();
    QApplication::processEvents();
    gone->hide();
    section.group()->layout()->activate();
    QApplication::processEvents();
    // Where a hidden row may be left, as one hidden before the section was first laid out:
    // across the middle of the row shown below the first.
    const int across = last->y() + last->height() / 2;
    gone->setGeometry(0, across, 390, 40);
    const QImage shot = section.group()->grab().toImage();
    const QColor divider = Ws::separator.resolve(section.group());
    const auto dividerAt = [&](int y) {
        for (int dy = -1; dy <= 1; ++dy)
            if (shot.pixelColor(200, y + dy) == divider) return true;
        return false;
    };
    EXPECT_TRUE(dividerAt(last->y())) << "between the two rows shown";
    EXPECT_FALSE(dividerAt(across)) << "across the last row, where the hidden one was left";
}

// Scrolled, the small title shows between the back label and the trailing control, cut before
// it reaches either: a long back label no longer runs under it.
TEST(PhoneLargePage, TheBarTitleStaysClearOfALongBackLabel)
{
    auto *navigator = new PhoneNavigator;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(navigator);
    window.resize(430, 700);
    window.show();
    navigator->push(new LargePage("Keyboard", {new QLabel("row")}, {}));
    std::vector<QWidget *> rows;
    for (int i = 0; i < 60; ++i) rows.push_back(new QLabel(QStringLiteral("key %1").arg(i)));
    auto *pushed = new LargePage("Key bar", rows, {.trailing = new QLabel("+"), .back = "Keyboard and gestures"});
    navigator->push(pushed);
    QScrollBar *scroll = pushed->scrollArea()->verticalScrollBar();
    ASSERT_TRUE(testing_support::spinUntil([&] { return pushed->isVisible() && scroll->maximum() > 100; }))
        << "the page scrolls";
    scroll->setValue(100);
    QApplication::processEvents();
    auto *title = pushed->findChild<TextBlock *>(QStringLiteral("page-bar-title"));
    ASSERT_NE(title, nullptr) << "the small title is a text a screen reader reads";
    ASSERT_TRUE(title->isVisible()) << "it shows once the page is scrolled";
    QWidget *back = pushed->leadingView();
    ASSERT_NE(back, nullptr);
    EXPECT_LE(back->geometry().right(), title->geometry().left()) << "the back label runs under the title";
}

TEST(PhoneMoreRow, SummaryAndPillOnlyWhileClosed)
{
    MoreRow closed(false, {"Port", "Agent forwarding"}, {});
    EXPECT_EQ(closed.summary(), "Port, Agent forwarding");
    EXPECT_EQ(closed.pill(), "2 settings changed");
    MoreRow one(false, {"Port"}, {});
    EXPECT_EQ(one.pill(), "1 setting changed");
    MoreRow hint(false, {}, {}, "Jump hosts, proxy");
    EXPECT_EQ(hint.summary(), "Jump hosts, proxy");
    EXPECT_TRUE(hint.pill().isEmpty());
    MoreRow fallback(false, {}, {});
    EXPECT_EQ(fallback.summary(), "Connection, login, network, terminal, startup");
    MoreRow open(true, {"Port"}, {});
    EXPECT_TRUE(open.summary().isEmpty());
    EXPECT_TRUE(open.pill().isEmpty());

    // The count in each language, singular and plural.
    const struct {
        const char *language, *one, *three;
    } counts[] = {
        {"en", "1 setting changed", "3 settings changed"},
        {"es", "1 ajuste cambiado", "3 ajustes cambiados"},
        {"fr", "1 réglage modifié", "3 réglages modifiés"},
        {"it", "1 impostazione cambiata", "3 impostazioni cambiate"},
    };
    for (const auto &c : counts) {
        const PhoneTexts &t = PhoneTexts::of(QString::fromLatin1(c.language));
        EXPECT_EQ(t.changedCount(1), QString::fromUtf8(c.one)) << c.language;
        EXPECT_EQ(t.changedCount(3), QString::fromUtf8(c.three)) << c.language;
    }
}

TEST(PhoneGroupHeader, ToggleTurnsTheChevronAndAnnounces)
{
    kit::Motion::setReduced(true);
    int toggles = 0;
    GroupHeader header(
        "Production", 0, true, [&] { ++toggles; }, "group-prod");
    EXPECT_EQ(header.accessibleName(), "Expand group");
    EXPECT_DOUBLE_EQ(header.chevronTurn(), 0);
    QTest::mouseClick(&header, Qt::LeftButton);
    EXPECT_EQ(toggles, 1);
    header.setCollapsed(false);
    EXPECT_DOUBLE_EQ(header.chevronTurn(), 0.25);
    EXPECT_EQ(header.accessibleName(), "Collapse group");
    kit::Motion::setReduced(false);
}

TEST(PhoneFormActionBar, HidesWhileTheKeyboardIsUp)
{
    QWidget window;
    auto *bar = new FormActionBar(new PhoneButton("Save", [] {}), new FormActionLink("Share with team", {}), &window);
    window.show();
    bar->setKeyboardInset(300);
    EXPECT_FALSE(bar->isVisible());
    bar->setKeyboardInset(0);
    EXPECT_TRUE(bar->isVisible());
    int picked = 0;
    QString password;
    auto *generate = generatePasswordButton(
        "gen", [&](const QString &p) { ++picked, password = p; },
        [](QWidget *, std::function<void(std::optional<QString>)> done) { done(std::nullopt); }, &window);
    QTest::mouseClick(generate, Qt::LeftButton);
    EXPECT_EQ(picked, 0) << "a dismissed generator does nothing";
}
