// When a phone list page rebuilds: changes in one turn of the event loop make one rebuild, a
// rebuild of the page's own makes the due one moot, a resize rebuilds only when the width holds
// another number of tile columns, and nothing comes once the page is gone.

#include "mobile/hosts/PageRebuilds.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

namespace mobile::hosts {
namespace {

class PageRebuildsTest : public testing::Test {
protected:
    PageRebuildsTest()
    {
        list->resize(390, 600);
        rebuilds = std::make_unique<PageRebuilds>(
            page.get(), [this] { return list.get(); },
            [this] {
                rebuilds->starting();
                ++built;
            });
    }
    int turn()
    {
        const int before = built;
        QCoreApplication::processEvents();
        return built - before;
    }

    std::unique_ptr<QObject> page = std::make_unique<QObject>();
    std::unique_ptr<QWidget> list = std::make_unique<QWidget>();
    std::unique_ptr<PageRebuilds> rebuilds;
    int built = 0;
};

TEST_F(PageRebuildsTest, ChangesInOneTurnRebuildOnceAndAnOwnRebuildMakesTheDueOneMoot)
{
    rebuilds->schedule();
    rebuilds->schedule();
    rebuilds->schedule();
    EXPECT_EQ(turn(), 1);
    EXPECT_EQ(rebuilds->columns(), 2);

    rebuilds->schedule();
    rebuilds->starting(); // the page rebuilt at once
    EXPECT_EQ(turn(), 0);

    rebuilds->schedule();
    page.reset();
    EXPECT_EQ(turn(), 0);
}

TEST_F(PageRebuildsTest, AResizeRebuildsOnlyForAnotherNumberOfColumns)
{
    rebuilds->starting();
    struct Case {
        int width;
        int rebuilds;
        int columns;
    };
    // 390 holds two 160-wide tiles, 560 three, 900 five; no width yet counts as a phone's 390.
    for (const Case &c : {Case{400, 0, 2}, Case{560, 1, 3}, Case{600, 0, 3}, Case{900, 1, 5}, Case{0, 1, 2}}) {
        SCOPED_TRACE(c.width);
        list->resize(c.width, 600);
        rebuilds->resized();
        EXPECT_EQ(turn(), c.rebuilds);
        EXPECT_EQ(rebuilds->columns(), c.columns);
    }
}

} // namespace
} // namespace mobile::hosts
