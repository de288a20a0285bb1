// A screen reader walks a scroll area by index: the viewport, then the scroll bars it can see. An
// index it read before a scroll bar hid must find nothing, not whatever lies past the list.

#include "host/AccessibleScrollAreas.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

bool waitFor(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

TEST(AccessibleScrollAreas, AChildAskedByAnIndexFromBeforeTheScrollBarHidFindsNothing)
{
    host::boundScrollAreaChildren();
    QScrollArea area;
    area.resize(200, 120);
    auto *content = new QWidget;
    content->setMinimumSize(180, 600);
    area.setWidget(content);
    area.setWidgetResizable(true);
    area.show();
    ASSERT_TRUE(waitFor([&] { return area.verticalScrollBar()->isVisible(); }));

    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(&area);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::Client);
    ASSERT_EQ(reader->childCount(), 2);
    QAccessibleInterface *bar = reader->child(1);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->object(), area.verticalScrollBar()->parentWidget());
    EXPECT_EQ(reader->indexOfChild(bar), 1);
    EXPECT_EQ(reader->child(0)->object(), area.viewport());

    content->setMinimumSize(180, 20);
    ASSERT_TRUE(waitFor([&] { return !area.verticalScrollBar()->isVisible(); }));
    EXPECT_EQ(reader->childCount(), 1);
    for (int stale : {1, 2, 40, -1}) EXPECT_EQ(reader->child(stale), nullptr) << stale;
    EXPECT_EQ(reader->indexOfChild(bar), -1);
}
