// The phone folder page's rows as one list view, offscreen: a tap, a press held still, a drag to
// the left that reveals the swipe actions (and what an open row does with a tap), and selection
// mode, which does not swipe.

#include "mobile/files/browse/FolderRows.h"
#include "app/kit/Motion.h"
#include "mobile/kit/Ws.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using mobile::files::FolderRows;

namespace {

wire::FileItem rowsEntry(const char *name, bool dir = false)
{
    wire::FileItem f;
    f.name = name;
    f.path = std::string("/srv/") + name;
    f.isDir = dir;
    f.size = 12;
    return f;
}

struct RowsRig {
    std::vector<wire::FileItem> entries{rowsEntry("docs", true), rowsEntry("a.txt"), rowsEntry("b.txt")};
    QStringList tapped, held, actions;
    bool selecting = false;
    std::unique_ptr<FolderRows> rows;

    RowsRig()
    {
        FolderRows::Handlers handlers;
        handlers.tapped = [this](const wire::FileItem &e) { tapped << QString::fromStdString(e.name); };
        handlers.held = [this](const wire::FileItem &e) { held << QString::fromStdString(e.name); };
        handlers.swipeActions = [this](const wire::FileItem &e) {
            const QString name = QString::fromStdString(e.name);
            return std::vector<mobile::SwipeAction>{
                mobile::SwipeAction{QStringLiteral("Rename"), char32_t(0xe3c9), mobile::Ws::actionNeutral,
                                    [this, name] { actions << QStringLiteral("rename ") + name; },
                                    QStringLiteral("swipe-rename")},
                mobile::SwipeAction{QStringLiteral("Delete"), char32_t(0xe872), mobile::Ws::actionDanger,
                                    [this, name] { actions << QStringLiteral("delete ") + name; },
                                    QStringLiteral("swipe-delete")}};
        };
        handlers.selecting = [this] { return selecting; };
        handlers.selected = [](const wire::FileItem &e) { return e.name == "a.txt"; };
        handlers.language = [] { return QStringLiteral("en"); };
        rows = std::make_unique<FolderRows>(std::move(handlers));
        rows->setEntries(&entries);
        rows->resize(360, rows->heightForWidth(360));
        rows->show();
    }
    QWidget *viewport() const { return rows->viewport(); }
    QPoint centre(int row) const { return rows->rowRect(row).center(); }
    void drag(int row, int dx)
    {
        const QPoint from = centre(row);
        QTest::mousePress(viewport(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 6; ++step) {
            QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx * step / 6, 0)),
                             viewport()->mapToGlobal(QPointF(from + QPoint(dx * step / 6, 0))), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport(), &move);
        }
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, from + QPoint(dx, 0));
    }
};

TEST(FolderRows, AllRowsShowAndATapReachesItsEntry)
{
    RowsRig rig;
    EXPECT_EQ(rig.rows->height(), 3 * FolderRows::rowHeight) << "the page scrolls, not the list";
    QTest::mouseClick(rig.viewport(), Qt::LeftButton, {}, rig.centre(1));
    EXPECT_EQ(rig.tapped, QStringList{QStringLiteral("a.txt")});
    // A press that leaves its row before the release is no tap.
    QTest::mousePress(rig.viewport(), Qt::LeftButton, {}, rig.centre(1));
    QTest::mouseRelease(rig.viewport(), Qt::LeftButton, {}, rig.centre(2));
    EXPECT_EQ(rig.tapped.size(), 1);
    // The keyboard steps through the rows and Return taps.
    rig.rows->setFocus();
    QTest::keyClick(rig.rows.get(), Qt::Key_Down);
    QTest::keyClick(rig.rows.get(), Qt::Key_Down);
    QTest::keyClick(rig.rows.get(), Qt::Key_Return);
    EXPECT_EQ(rig.tapped.last(), QStringLiteral("a.txt"));
}

TEST(FolderRows, APressHeldStillIsAHoldAndItsReleaseNoTap)
{
    RowsRig rig;
    QTest::mousePress(rig.viewport(), Qt::LeftButton, {}, rig.centre(2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rig.held.isEmpty(); }, 5000));
    QTest::mouseRelease(rig.viewport(), Qt::LeftButton, {}, rig.centre(2));
    EXPECT_EQ(rig.held, QStringList{QStringLiteral("b.txt")});
    EXPECT_TRUE(rig.tapped.isEmpty());
}

TEST(FolderRows, ADragToTheLeftOpensTheRowsActions)
{
    kit::Motion::setReduced(true);
    RowsRig rig;
    rig.drag(1, -160);
    mobile::SwipeRow *open = rig.rows->swiped();
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->isOpenRow());
    EXPECT_TRUE(rig.tapped.isEmpty() && rig.held.isEmpty()) << "a swipe is neither a tap nor a hold";
    auto *rename = open->findChild<QAbstractButton *>(QStringLiteral("swipe-rename"));
    ASSERT_TRUE(rename);
    EXPECT_TRUE(rename->isVisible());
    rename->click();
    EXPECT_EQ(rig.actions, QStringList{QStringLiteral("rename a.txt")});
    // The row closed; once shut it is painted by the list again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rig.rows->swiped(); }, 5000));

    // An open row takes a tap for itself: it closes, nothing is tapped.
    rig.drag(2, -160);
    const QPointer<mobile::SwipeRow> second = rig.rows->swiped();
    ASSERT_TRUE(second && second->isOpenRow());
    QWidget *face = second->findChild<QWidget *>(QStringLiteral("folder-row-face"));
    ASSERT_TRUE(face);
    QTest::mouseClick(face, Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_TRUE(!second || !second->isOpenRow());
    EXPECT_TRUE(rig.tapped.isEmpty());
    kit::Motion::setReduced(false);
}

TEST(FolderRows, SelectionModeDoesNotSwipe)
{
    RowsRig rig;
    rig.selecting = true;
    rig.drag(1, -160);
    EXPECT_FALSE(rig.rows->swiped());
    EXPECT_EQ(rig.tapped, QStringList{QStringLiteral("a.txt")}) << "released on its row, the press is a tap";
    QTest::mouseClick(rig.viewport(), Qt::LeftButton, {}, rig.centre(0));
    EXPECT_EQ(rig.tapped.last(), QStringLiteral("docs"));
}

} // namespace
