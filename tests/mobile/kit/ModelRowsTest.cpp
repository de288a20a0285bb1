#include "mobile/kit/ModelRows.h"
#include "app/kit/Motion.h"
#include "app/kit/RowsModel.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/Ws.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using kit::RowsModel;
using mobile::ModelRows;

namespace {

struct Shown {
    QString title;
    int count = 0;
    bool operator==(const Shown &) const = default;
};

std::vector<RowsModel::Row> rowsOf(std::initializer_list<std::pair<const char *, const char *>> rows)
{
    std::vector<RowsModel::Row> out;
    for (const auto &[id, title] : rows)
        out.push_back({QString::fromLatin1(id), QVariant::fromValue(Shown{QString::fromLatin1(title)})});
    return out;
}

QStringList idsOf(const RowsModel &model)
{
    QStringList ids;
    for (const RowsModel::Row &row : model.rows()) ids << row.id;
    return ids;
}

// The model's signals, one word each, in order.
struct Told {
    QStringList said;
    explicit Told(RowsModel &model)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model, [this](const QModelIndex &, int a, int b) {
            said << QStringLiteral("in %1-%2").arg(a).arg(b);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model, [this](const QModelIndex &, int a, int b) {
            said << QStringLiteral("out %1-%2").arg(a).arg(b);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, &model,
                         [this](const QModelIndex &, int a, int, const QModelIndex &, int to) {
                             said << QStringLiteral("move %1>%2").arg(a).arg(to);
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                         [this](const QModelIndex &a, const QModelIndex &b) {
                             said << QStringLiteral("change %1-%2").arg(a.row()).arg(b.row());
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [this] { said << QStringLiteral("reset"); });
    }
};

QWidget *labelRow(const RowsModel &model, int row)
{
    auto *label = new QLabel(model.value<Shown>(row).title);
    label->setObjectName(model.at(row).id);
    return label;
}

QStringList shownTitles(const ModelRows &view)
{
    QStringList titles;
    for (const RowsModel::Row &row : view.model().rows())
        if (auto *label = qobject_cast<QLabel *>(view.rowWidget(row.id))) titles << label->text();
    return titles;
}

} // namespace

// Each case starts from a, b, c and hands the model a new list: only the rows that differ are
// told, and every other row keeps its widget.
TEST(RowsModel, TellsOnlyTheRowsThatDiffer)
{
    struct Case {
        const char *name;
        std::vector<RowsModel::Row> next;
        QStringList told;
        QStringList kept; // rows whose widgets must be the same objects
    };
    const std::vector<Case> cases{
        {"same rows", rowsOf({{"a", "A"}, {"b", "B"}, {"c", "C"}}), {}, {"a", "b", "c"}},
        {"one changed", rowsOf({{"a", "A"}, {"b", "B2"}, {"c", "C"}}), {"change 1-1"}, {"a", "c"}},
        {"one added", rowsOf({{"a", "A"}, {"n", "N"}, {"b", "B"}, {"c", "C"}}), {"in 1-1"}, {"a", "b", "c"}},
        {"one added last", rowsOf({{"a", "A"}, {"b", "B"}, {"c", "C"}, {"n", "N"}}), {"in 3-3"}, {"a", "b", "c"}},
        {"one removed", rowsOf({{"a", "A"}, {"c", "C"}}), {"out 1-1"}, {"a", "c"}},
        {"all removed", {}, {"out 2-2", "out 1-1", "out 0-0"}, {}},
        {"last moved first", rowsOf({{"c", "C"}, {"a", "A"}, {"b", "B"}}), {"move 2>0"}, {"a", "b", "c"}},
        {"moved and changed", rowsOf({{"c", "C2"}, {"a", "A"}, {"b", "B"}}), {"move 2>0", "change 0-0"}, {"a", "b"}},
        {"a duplicate id", rowsOf({{"a", "A"}, {"b", "B"}, {"c", "C"}, {"a", "X"}}), {}, {"a", "b", "c"}},
    };
    for (const Case &c : cases) {
        RowsModel model;
        model.setRows(rowsOf({{"a", "A"}, {"b", "B"}, {"c", "C"}}));
        ModelRows view(model, labelRow);
        std::map<QString, QWidget *> before;
        for (const QString &id : idsOf(model)) before[id] = view.rowWidget(id);
        Told told(model);
        model.setRows(c.next);
        EXPECT_EQ(told.said, c.told) << c.name;
        QStringList wantIds, wantTitles;
        QSet<QString> seen;
        for (const RowsModel::Row &row : c.next)
            if (!seen.contains(row.id)) {
                seen.insert(row.id);
                wantIds << row.id;
                wantTitles << row.value.value<Shown>().title;
            }
        EXPECT_EQ(idsOf(model), wantIds) << c.name;
        EXPECT_EQ(shownTitles(view), wantTitles) << c.name;
        EXPECT_EQ(view.count(), int(wantIds.size())) << c.name;
        for (const QString &id : c.kept)
            EXPECT_EQ(view.rowWidget(id), before[id]) << c.name << ": " << id.toStdString();
        // The widgets stand in the model's order.
        auto *column = view.layout();
        for (int i = 0; i < int(wantIds.size()); ++i)
            EXPECT_EQ(column->itemAt(i)->widget(), view.rowWidget(wantIds[i])) << c.name << " at " << i;
    }
}

TEST(RowsModel, OneChangeByName)
{
    RowsModel model;
    model.setRows(rowsOf({{"a", "A"}, {"b", "B"}}));
    ModelRows view(model, labelRow);
    QWidget *a = view.rowWidget(QStringLiteral("a"));
    Told told(model);
    QSignalSpy counts(&view, &ModelRows::countChanged);
    model.add({QStringLiteral("n"), QVariant::fromValue(Shown{QStringLiteral("N")})}, 0);
    model.change(QStringLiteral("b"), QVariant::fromValue(Shown{QStringLiteral("B"), 1}));
    model.change(QStringLiteral("b"), QVariant::fromValue(Shown{QStringLiteral("B"), 1}));
    model.change(QStringLiteral("gone"), QVariant::fromValue(Shown{}));
    model.remove(QStringLiteral("n"));
    model.remove(QStringLiteral("gone"));
    EXPECT_EQ(told.said, (QStringList{"in 0-0", "change 2-2", "out 0-0"}))
        << "an equal value and unknown ids say nothing";
    EXPECT_EQ(view.rowWidget(QStringLiteral("a")), a);
    ASSERT_EQ(counts.size(), 2);
    EXPECT_EQ(counts[0][0].toInt(), 3);
    EXPECT_EQ(counts[1][0].toInt(), 2);
}

// A row swiped open keeps its widget through a change of its own value and is made again once it
// shuts; a change of another row leaves it open.
TEST(ModelRows, KeepsASwipedRowUntilItShuts)
{
    kit::Motion::setReduced(true);
    RowsModel model;
    model.setRows(rowsOf({{"a", "A"}, {"b", "B"}}));
    ModelRows view(model, [](const RowsModel &m, int row) -> QWidget * {
        auto *swipe = new mobile::SwipeRow(
            labelRow(m, row), {{QStringLiteral("Delete"), char32_t(0xe14c), mobile::Ws::danger, [] {}, QString()}});
        swipe->setObjectName(m.at(row).id);
        return swipe;
    });
    view.resize(390, 200);
    view.show();
    QPointer<mobile::SwipeRow> open = qobject_cast<mobile::SwipeRow *>(view.rowWidget(QStringLiteral("a")));
    ASSERT_TRUE(open);
    open->dragStart();
    open->dragUpdate(-100);
    open->dragEnd(0);
    ASSERT_DOUBLE_EQ(open->value(), 1.0);
    model.setRows(rowsOf({{"a", "A"}, {"b", "B2"}}));
    model.setRows(rowsOf({{"a", "A2"}, {"b", "B2"}}));
    model.setRows(rowsOf({{"a", "A3"}, {"b", "B2"}}));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.rowWidget(QStringLiteral("a")), open.data()) << "the open row stays under the finger";
    EXPECT_DOUBLE_EQ(open->value(), 1.0);
    open->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(open) << "the shut row was made again";
    auto *label = view.rowWidget(QStringLiteral("a"))->findChild<QLabel *>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("A3")) << "made once with the last value";

    // While a row is open no row comes or goes: the removed one stays, the new one waits.
    QPointer<mobile::SwipeRow> leaving = qobject_cast<mobile::SwipeRow *>(view.rowWidget(QStringLiteral("b")));
    ASSERT_TRUE(leaving);
    leaving->dragStart();
    leaving->dragUpdate(-100);
    leaving->dragEnd(0);
    QPointer<QWidget> first = view.rowWidget(QStringLiteral("a"));
    model.setRows(rowsOf({{"a", "A3"}}));
    model.add({QStringLiteral("c"), QVariant::fromValue(Shown{QStringLiteral("C")})}, 0);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(leaving) << "the open row was taken from under the finger";
    EXPECT_TRUE(leaving->isVisible());
    EXPECT_EQ(view.rowWidget(QStringLiteral("b")), leaving.data());
    EXPECT_EQ(view.rowWidget(QStringLiteral("c")), nullptr) << "a row came above the open one";
    EXPECT_EQ(view.layout()->indexOf(first), 0);
    EXPECT_EQ(view.count(), 2);
    leaving->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.rowWidget(QStringLiteral("a")), first.data()) << "the rows that stay keep their widgets";
    ASSERT_NE(view.rowWidget(QStringLiteral("c")), nullptr);
    EXPECT_EQ(view.layout()->indexOf(view.rowWidget(QStringLiteral("c"))), 0);
    EXPECT_EQ(view.count(), 2);
    EXPECT_FALSE(leaving) << "the shut row went";
    kit::Motion::setReduced(false);
}

namespace {

// Where a row's widget stands in the view's grid, as "row,column"; empty when it is not there.
QString gridPlace(const ModelRows &view, const QString &id)
{
    auto *grid = qobject_cast<QGridLayout *>(view.layout());
    QWidget *widget = view.rowWidget(id);
    const int index = grid && widget ? grid->indexOf(widget) : -1;
    if (index < 0) return {};
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    return QStringLiteral("%1,%2").arg(row).arg(column);
}

} // namespace

// As cards the rows stand in a grid; a new column count or view moves the same widgets, and the
// widgets stand among the children in the order shown.
TEST(ModelRows, LaysCardsOutInColumns)
{
    RowsModel model;
    model.setRows(rowsOf({{"a", "A"}, {"b", "B"}, {"c", "C"}}));
    ModelRows view(model, labelRow);
    view.setCards(true, 2);
    QWidget *a = view.rowWidget(QStringLiteral("a"));
    struct Step {
        const char *name;
        std::function<void()> change;
        QStringList places; // of the model's rows, in order
    };
    const std::vector<Step> steps{
        {"two columns", [] {}, {"0,0", "0,1", "1,0"}},
        {"three columns", [&] { view.setCards(true, 3); }, {"0,0", "0,1", "0,2"}},
        {"rows", [&] { view.setCards(false, 3); }, {"0,0", "1,0", "2,0"}},
        {"tiles again", [&] { view.setCards(true, 2); }, {"0,0", "0,1", "1,0"}},
        {"one added first",
         [&] {
             model.add({QStringLiteral("n"), QVariant::fromValue(Shown{QStringLiteral("N")})}, 0);
         },
         {"0,0", "0,1", "1,0", "1,1"}},
        {"one removed", [&] { model.remove(QStringLiteral("b")); }, {"0,0", "0,1", "1,0"}},
        {"last moved first",
         [&] {
             model.setRows(rowsOf({{"c", "C"}, {"n", "N"}, {"a", "A"}}));
         },
         {"0,0", "0,1", "1,0"}},
    };
    for (const Step &step : steps) {
        step.change();
        QStringList places, children;
        for (const RowsModel::Row &row : model.rows()) places << gridPlace(view, row.id);
        EXPECT_EQ(places, step.places) << step.name;
        for (QLabel *label : view.findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
            children << label->objectName();
        EXPECT_EQ(children, idsOf(model)) << step.name;
        EXPECT_EQ(view.rowWidget(QStringLiteral("a")), a) << step.name << ": the card was made again";
    }
}

// A card held under the finger, swiped open or pressed, stays in its place and keeps its widget
// while other rows come, go and change and its own value changes; once let go the cards follow
// the model, and the held one is made once with its last value.
TEST(ModelRows, KeepsAHeldCardUntilLetGo)
{
    kit::Motion::setReduced(true);
    struct Case {
        const char *name;
        std::function<void(QWidget *card)> hold;
        std::function<void(QWidget *card)> letGo;
    };
    const auto swipeOf = [](QWidget *card) { return qobject_cast<mobile::SwipeRow *>(card); };
    const auto buttonOf = [](QWidget *card) { return card->findChild<QPushButton *>(); };
    const std::vector<Case> cases{
        {"swiped open",
         [&](QWidget *card) {
             swipeOf(card)->dragStart();
             swipeOf(card)->dragUpdate(-100);
             swipeOf(card)->dragEnd(0);
         },
         [&](QWidget *card) { swipeOf(card)->close(); }},
        {"pressed", [&](QWidget *card) { QTest::mousePress(buttonOf(card), Qt::LeftButton); },
         [&](QWidget *card) { QTest::mouseRelease(buttonOf(card), Qt::LeftButton); }},
    };
    for (const Case &c : cases) {
        RowsModel model;
        model.setRows(rowsOf({{"a", "A"}, {"b", "B"}, {"c", "C"}}));
        ModelRows view(model, [](const RowsModel &m, int row) -> QWidget * {
            auto *button = new QPushButton(m.value<Shown>(row).title);
            auto *swipe = new mobile::SwipeRow(
                button, {{QStringLiteral("Delete"), char32_t(0xe14c), mobile::Ws::danger, [] {}, QString()}});
            swipe->setObjectName(m.at(row).id);
            return swipe;
        });
        view.setCards(false, 1);
        view.resize(390, 400);
        view.show();
        QPointer<QWidget> held = view.rowWidget(QStringLiteral("a"));
        QPointer<QWidget> other = view.rowWidget(QStringLiteral("b"));
        c.hold(held);
        ASSERT_TRUE(held->findChild<QPushButton *>()->isDown() || swipeOf(held)->value() > 0) << c.name;
        model.add({QStringLiteral("n"), QVariant::fromValue(Shown{QStringLiteral("N")})}, 0);
        model.change(QStringLiteral("a"), QVariant::fromValue(Shown{QStringLiteral("A2")}));
        model.change(QStringLiteral("c"), QVariant::fromValue(Shown{QStringLiteral("C2")}));
        model.remove(QStringLiteral("b"));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(held) << c.name << ": the held card was taken from under the finger";
        EXPECT_EQ(view.rowWidget(QStringLiteral("a")), held.data()) << c.name;
        EXPECT_EQ(gridPlace(view, QStringLiteral("a")), QStringLiteral("0,0")) << c.name << ": it moved";
        EXPECT_EQ(view.rowWidget(QStringLiteral("n")), nullptr) << c.name << ": a card came above the held one";
        EXPECT_EQ(view.rowWidget(QStringLiteral("b")), other.data()) << c.name << ": a card went from beside it";
        EXPECT_EQ(view.rowWidget(QStringLiteral("c"))->findChild<QPushButton *>()->text(), QStringLiteral("C2"))
            << c.name << ": another card follows its row at once";

        c.letGo(held);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(held) << c.name << ": the card let go was made again";
        EXPECT_FALSE(other) << c.name;
        QStringList places, titles;
        for (const RowsModel::Row &row : model.rows()) {
            places << gridPlace(view, row.id);
            titles << view.rowWidget(row.id)->findChild<QPushButton *>()->text();
        }
        EXPECT_EQ(places, (QStringList{"0,0", "1,0", "2,0"})) << c.name;
        EXPECT_EQ(titles, (QStringList{"N", "A2", "C2"})) << c.name;
    }
    kit::Motion::setReduced(false);
}
