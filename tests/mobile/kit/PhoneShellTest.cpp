#include "PhoneTestSupport.h"

#include "mobile/kit/FormFactor.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/shell/GroupFolds.h"
#include "mobile/shell/HardwareKeyboardState.h"
#include "mobile/shell/PhoneLayout.h"
#include "tablet/SplitPane.h"
#include "tablet/TabletFormSheet.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace mobile;

TEST(FormFactorChoice, DesktopByDefaultPhoneOrTabletWhenForced)
{
    qunsetenv(FormFactor::kVariable);
    EXPECT_EQ(FormFactor::choose({1920, 1080}, {500, 700}), UiLayout::tablet) << "a narrow window stays a desktop";
    EXPECT_FALSE(FormFactor::isPhoneDevice());
    EXPECT_EQ(FormFactor::decide(false, UiLayout::tablet), FormFactor::Frame::phoneFrame)
        << "no vault: lock screen frame";
    EXPECT_FALSE(FormFactor::tabletActive());
    EXPECT_EQ(FormFactor::decide(true, UiLayout::tablet), FormFactor::Frame::tabletFrame);
    EXPECT_TRUE(FormFactor::tabletActive());
    qputenv(FormFactor::kVariable, "phone");
    EXPECT_EQ(FormFactor::choose({390, 844}, {390, 844}), UiLayout::phone);
    EXPECT_TRUE(FormFactor::isPhoneDevice());
    EXPECT_EQ(FormFactor::decide(true, FormFactor::choose({}, {})), FormFactor::Frame::phoneFrame);
    EXPECT_FALSE(FormFactor::tabletActive());
    qputenv(FormFactor::kVariable, "Tablet");
    EXPECT_EQ(FormFactor::choose({}, {}), UiLayout::touchTablet);
    qputenv(FormFactor::kVariable, "watch");
    EXPECT_EQ(FormFactor::choose({}, {}), UiLayout::tablet) << "an unknown name is ignored";
    qunsetenv(FormFactor::kVariable);
    EXPECT_DOUBLE_EQ(FormFactor::scaleFor(1234), 1.0);
    EXPECT_EQ(FormFactor::name(UiLayout::tablet), "UiLayout.tablet");
}

TEST(PhoneLayoutRules, SplitAndKeepingTheColumnWhileTyping)
{
    EXPECT_TRUE(PhoneLayout::canSplit({1000, 800}, {}, false));
    EXPECT_FALSE(PhoneLayout::canSplit({700, 800}, {}, false));
    EXPECT_TRUE(PhoneLayout::canSplit({720, 800}, {}, false));
    EXPECT_FALSE(PhoneLayout::canSplit({720, 800}, {10, 0, 0, 0}, false));
    EXPECT_FALSE(PhoneLayout::canSplit({1000, 800}, {}, true)) << "never on a handset";
    EXPECT_TRUE(PhoneLayout::keepsSideWhileTyping({1024, 768}, 400));
    EXPECT_FALSE(PhoneLayout::keepsSideWhileTyping({1024, 768}, 500));
    EXPECT_FALSE(PhoneLayout::keepsSideWhileTyping({768, 1024}, 0));
}

TEST(GroupFoldsStore, RemembersFoldsAtomicallyAndTellsOnlyChanges)
{
    QTemporaryDir support;
    qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
    QStringList logged;
    GroupFolds::setLog([&](const QString &line) { logged << line; });
    GroupFolds folds;
    QSignalSpy told(&folds, &GroupFolds::changed);
    folds.load();
    EXPECT_TRUE(folds.keys().isEmpty());
    folds.set("prod", true);
    folds.set("stage", true);
    const int before = int(told.count());
    folds.set("prod", true);
    EXPECT_EQ(told.count(), before) << "a key already folded tells nobody";
    GroupFolds again;
    again.load();
    EXPECT_EQ(again.keys(), QStringList({"prod", "stage"}));
    EXPECT_EQ(QFile(GroupFolds::file()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QFile broken(GroupFolds::file());
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("{not json");
    broken.close();
    again.load();
    EXPECT_TRUE(again.keys().isEmpty()) << "a malformed file leaves nothing folded";
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged.last().startsWith("Folds not read: "));
    GroupFolds::setLog({});
    qunsetenv("QUORVANE_APP_SUPPORT");
}

TEST(HardwareKeyboard, ReportTypingAndTheOnScreenKeyboard)
{
    HardwareKeyboardState state;
    QSignalSpy told(&state, &HardwareKeyboardState::changed);
    state.connected(true);
    EXPECT_TRUE(state.inUse());
    state.bottomInset(121);
    EXPECT_FALSE(state.inUse()) << "the on-screen keyboard at 121 hides it";
    state.keyTyped();
    EXPECT_FALSE(state.inUse()) << "typing with the on-screen keyboard up does not count";
    state.bottomInset(120);
    EXPECT_TRUE(state.inUse()) << "at 120 it does not hide it";
    state.connected(false);
    EXPECT_FALSE(state.inUse());
    state.keyTyped();
    EXPECT_TRUE(state.inUse()) << "a key from a physical keyboard sets it";
    const int count = int(told.count());
    state.keyTyped();
    EXPECT_EQ(told.count(), count) << "listeners hear changes only";
}

TEST(TabletSheet, GeometryDepthDragAndOnePerOpener)
{
    using tablet::TabletFormSheet;
    EXPECT_EQ(TabletFormSheet::cardRect({900, 700}, 24, 0, 620, 780), QRectF(140, 32, 620, 636));
    EXPECT_EQ(TabletFormSheet::cardRect({300, 700}, 24, 0, 620, 780).width(), 320);
    const QRectF typing = TabletFormSheet::cardRect({900, 700}, 24, 300, 620, 780);
    EXPECT_EQ(typing.height(), 336);
    EXPECT_EQ(typing.top(), 44);
    EXPECT_EQ(TabletFormSheet::cardRect({900, 700}, 24, 500, 620, 780).height(), 280);
    const QRectF small = TabletFormSheet::cardRect({900, 700}, 0, 0, 200, 100);
    EXPECT_EQ(small.size(), QSizeF(320, 280)) << "a largest size under the least one gives the least one";

    QWidget window;
    window.resize(1000, 760);
    window.show();
    auto *sheet = TabletFormSheet::open(&window, new QLabel("General"));
    EXPECT_EQ(TabletFormSheet::open(&window, new QLabel("again")), sheet) << "one sheet per opener";
    QApplication::processEvents();
    EXPECT_EQ(sheet->publishedDepth(), 1);
    EXPECT_TRUE(sheet->doneButton()->isVisibleTo(sheet));
    sheet->navigator()->push(new QLabel("Language"));
    EXPECT_TRUE(sheet->doneButton()->isVisibleTo(sheet)) << "published one turn later";
    QApplication::processEvents();
    EXPECT_FALSE(sheet->doneButton()->isVisibleTo(sheet));
    QTest::keyClick(sheet, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(sheet->doneButton()->isVisibleTo(sheet));
    EXPECT_FALSE(sheet->isClosed());
    sheet->pullBy(-40);
    EXPECT_DOUBLE_EQ(sheet->offset(), -12);
    sheet->pullBy(112);
    sheet->letGo(100);
    EXPECT_DOUBLE_EQ(sheet->offset(), 0) << "100 down and slow springs back";
    sheet->pullBy(121);
    sheet->letGo(0);
    EXPECT_TRUE(sheet->isClosed());

    auto *selfClosing = TabletFormSheet::open(&window, new QLabel("Account"));
    QApplication::processEvents();
    selfClosing->navigator()->pop();
    EXPECT_FALSE(selfClosing->isClosed());
    QApplication::processEvents();
    EXPECT_TRUE(selfClosing->isClosed()) << "a first page closing itself closes the sheet";
}

TEST(SplitPaneState, FilesNeedASession)
{
    tablet::SplitPane pane;
    QSignalSpy told(&pane, &tablet::SplitPane::changed);
    pane.showFiles(true);
    EXPECT_FALSE(pane.filesShown());
    EXPECT_EQ(told.count(), 0) << "unchanged value tells nobody";
    QObject session;
    pane.openFiles(&session, "/var/log");
    EXPECT_TRUE(pane.filesShown());
    pane.showFiles(false);
    pane.showFiles(false);
    EXPECT_EQ(told.count(), 2);
    pane.closeFiles();
    EXPECT_EQ(pane.session(), nullptr);
    tablet::SplitPane::setCurrent(&pane);
    EXPECT_EQ(tablet::SplitPane::current(), &pane);
}
