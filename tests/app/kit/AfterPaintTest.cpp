// Work put after the pending paint runs once the frame asked for is painted, and not at all once
// its context is gone.
#include "app/kit/AfterPaint.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Painted final : QWidget {
    std::vector<QString> *order = nullptr;
    void paintEvent(QPaintEvent *) override { order->push_back(QStringLiteral("paint")); }
};

} // namespace

TEST(AfterPaint, RunsAfterThePaintAskedBeforeAndOnlyWhileItsContextLives)
{
    std::vector<QString> order;
    Painted widget;
    widget.order = &order;
    widget.resize(80, 40);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QCoreApplication::processEvents();
    order.clear();

    widget.update();
    kit::afterPendingPaint(&widget, [&] { order.push_back(QStringLiteral("work")); });
    // A queued call asked after it still runs before it: the work waits below normal priority.
    QMetaObject::invokeMethod(
        &widget, [&] { order.push_back(QStringLiteral("queued")); }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() >= 3; }));
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("queued"), QStringLiteral("paint"), QStringLiteral("work")}));

    bool ran = false;
    auto context = std::make_unique<QObject>();
    kit::afterPendingPaint(context.get(), [&] { ran = true; });
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}
