#include "app/kit/ModelColumn.h"
#include "app/kit/RowsModel.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using kit::ModelColumn;
using kit::RowsModel;

namespace modelcolumntest {

struct Line {
    QString title;
    bool wide = false; // another shape: the widget is made again
    bool operator==(const Line &) const = default;
};

RowsModel::Row line(const char *id, const char *title, bool wide = false)
{
    return {QString::fromLatin1(id), QVariant::fromValue(Line{QString::fromLatin1(title), wide})};
}

// A row: its title and a button that takes focus, 60 px high.
QWidget *makeRow(const RowsModel &model, int row)
{
    auto *widget = new QWidget;
    widget->setObjectName(model.at(row).id);
    widget->setFixedHeight(60);
    auto *layout = new QVBoxLayout(widget);
    auto *label = new QLabel(model.value<Line>(row).title);
    label->setObjectName(QStringLiteral("title"));
    layout->addWidget(label);
    auto *button = new QPushButton(QStringLiteral("Act"));
    button->setObjectName(QStringLiteral("act"));
    layout->addWidget(button);
    widget->setProperty("wide", model.value<Line>(row).wide);
    return widget;
}

bool updateRow(QWidget *widget, const RowsModel &model, int row)
{
    const Line now = model.value<Line>(row);
    if (widget->property("wide").toBool() != now.wide) return false;
    widget->findChild<QLabel *>(QStringLiteral("title"))->setText(now.title);
    return true;
}

} // namespace modelcolumntest

using namespace modelcolumntest;

// Each case starts from rows a to h in a scrolled list, with keyboard focus on the button of row
// d and the list scrolled to d, and makes one change: the rows that stay keep their widgets, the
// focused row keeps its focus unless it went or took another shape, the scroll position stays,
// and the widgets stand in the model's order with a divider between two rows.
TEST(ModelColumn, OneChangeTouchesOneRow)
{
    struct Case {
        const char *name;
        std::function<void(RowsModel &)> change;
        QStringList remade; // rows whose widgets are new
        bool focusKept = true;
    };
    const std::vector<Case> cases{
        {"another row changes", [](RowsModel &m) { m.change(QStringLiteral("b"), line("b", "B2").value); }, {}},
        {"another row changes shape",
         [](RowsModel &m) { m.change(QStringLiteral("f"), line("f", "F", true).value); },
         {"f"}},
        {"the focused row changes in place",
         [](RowsModel &m) { m.change(QStringLiteral("d"), line("d", "D2").value); },
         {}},
        {"a row comes above", [](RowsModel &m) { m.add(line("n", "N"), 0); }, {"n"}},
        {"a row comes below", [](RowsModel &m) { m.add(line("n", "N")); }, {"n"}},
        {"a row above goes", [](RowsModel &m) { m.remove(QStringLiteral("a")); }, {}},
        {"a row below goes", [](RowsModel &m) { m.remove(QStringLiteral("h")); }, {}},
        {"a row moves",
         [](RowsModel &m) {
             m.setRows({line("h", "H"), line("a", "A"), line("b", "B"), line("c", "C"), line("d", "D"), line("e", "E"),
                        line("f", "F"), line("g", "G")});
         },
         {}},
        {"the focused row changes shape",
         [](RowsModel &m) { m.change(QStringLiteral("d"), line("d", "D", true).value); },
         {"d"},
         false},
        {"the focused row goes", [](RowsModel &m) { m.remove(QStringLiteral("d")); }, {}, false},
    };
    for (const Case &c : cases) {
        RowsModel model;
        model.setRows({line("a", "A"), line("b", "B"), line("c", "C"), line("d", "D"), line("e", "E"), line("f", "F"),
                       line("g", "G"), line("h", "H")});
        QWidget window;
        window.resize(300, 200);
        auto *scroll = new QScrollArea(&window);
        scroll->setWidgetResizable(true);
        scroll->resize(300, 200);
        auto *column = new ModelColumn(model, makeRow);
        column->setUpdate(updateRow);
        column->setDivider([] {
            auto *divider = new QWidget;
            divider->setObjectName(QStringLiteral("divider"));
            divider->setFixedHeight(1);
            return divider;
        });
        scroll->setWidget(column);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        std::map<QString, QPointer<QWidget>> before;
        for (const RowsModel::Row &row : model.rows()) before[row.id] = column->rowWidget(row.id);
        QPointer<QWidget> focused = column->rowWidget(QStringLiteral("d"))->findChild<QPushButton *>();
        focused->setFocus();
        scroll->verticalScrollBar()->setValue(3 * 61);
        ASSERT_EQ(QApplication::focusWidget(), focused.data());
        const int scrolled = scroll->verticalScrollBar()->value();
        ASSERT_GT(scrolled, 0);

        c.change(model);
        QApplication::processEvents();

        for (const RowsModel::Row &row : model.rows()) {
            QWidget *shown = column->rowWidget(row.id);
            ASSERT_TRUE(shown) << c.name << ": " << row.id.toStdString();
            EXPECT_EQ(shown->findChild<QLabel *>(QStringLiteral("title"))->text(), row.value.value<Line>().title)
                << c.name;
            const bool same = shown == before[row.id].data();
            EXPECT_EQ(same, !c.remade.contains(row.id)) << c.name << ": " << row.id.toStdString();
        }
        EXPECT_EQ(column->count(), model.rowCount()) << c.name;
        if (c.focusKept) {
            EXPECT_EQ(QApplication::focusWidget(), focused.data()) << c.name;
        }
        EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled) << c.name;
        QLayout *layout = column->layout();
        ASSERT_EQ(layout->count(), 2 * model.rowCount() - 1) << c.name;
        for (int i = 0; i < layout->count(); ++i) {
            QWidget *at = layout->itemAt(i)->widget();
            if (i % 2) EXPECT_EQ(at->objectName(), QStringLiteral("divider")) << c.name << " at " << i;
            else EXPECT_EQ(at, column->rowWidget(model.at(i / 2).id)) << c.name << " at " << i;
        }
    }
}

TEST(ModelColumn, CountsAndPlacesRows)
{
    RowsModel model;
    QStringList placed;
    ModelColumn column(model, makeRow);
    column.setPlaced([&](QWidget *widget, int place) { placed << widget->objectName() + QString::number(place); });
    QSignalSpy counts(&column, &ModelColumn::countChanged);
    model.setRows({line("a", "A"), line("b", "B")});
    EXPECT_EQ(column.count(), 2);
    model.change(QStringLiteral("a"), line("a", "A", true).value);
    model.remove(QStringLiteral("a"));
    ASSERT_EQ(counts.size(), 3);
    EXPECT_EQ(counts.back()[0].toInt(), 1);
    EXPECT_EQ(placed.back(), QStringLiteral("b0")) << "the row left takes the first place";
    EXPECT_TRUE(placed.contains(QStringLiteral("a0")));
    EXPECT_FALSE(column.rowWidget(QStringLiteral("a")));
}

// A row that comes, moves up or is made again is laid out before the next event: its place right
// after the change is the place it keeps once every layout has had its turn, and a click there
// lands on it. The list is scrolled content taller than its view, so the column
// only has room for a new row once the scroll area makes its content taller.
TEST(ModelColumn, ARowIsInItsPlaceAsItComes)
{
    struct Case {
        const char *name;
        std::function<void(RowsModel &)> change;
        const char *probe; // the row clicked right after the change
    };
    const std::vector<Case> cases{
        {"a row comes second", [](RowsModel &m) { m.add(line("n", "N"), 1); }, "n"},
        {"a row comes first", [](RowsModel &m) { m.add(line("n", "N"), 0); }, "c"},
        {"a row above goes", [](RowsModel &m) { m.remove(QStringLiteral("a")); }, "c"},
        {"a row above is made again, taller",
         [](RowsModel &m) { m.change(QStringLiteral("b"), line("b", "B", true).value); }, "c"},
        {"a row is made again", [](RowsModel &m) { m.change(QStringLiteral("b"), line("b", "B", true).value); }, "b"},
    };
    for (const Case &c : cases) {
        RowsModel model;
        model.setRows({line("a", "A"), line("b", "B"), line("c", "C"), line("d", "D"), line("e", "E"), line("f", "F")});
        QWidget window;
        window.resize(300, 260);
        auto *scroll = new QScrollArea(&window);
        scroll->setWidgetResizable(true);
        scroll->setGeometry(0, 0, 300, 260);
        auto *content = new QWidget;
        auto *stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 0, 0, 0);
        auto *column = new ModelColumn(model, [](const RowsModel &m, int row) {
            QWidget *widget = makeRow(m, row);
            // Another shape: a taller row.
            if (m.value<Line>(row).wide) widget->setFixedHeight(90);
            return widget;
        });
        column->setUpdate(updateRow);
        stack->addWidget(column);
        stack->addStretch(1);
        scroll->setWidget(content);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_GT(content->height(), scroll->viewport()->height()) << "the content scrolls";

        c.change(model);
        QWidget *row = column->rowWidget(QString::fromLatin1(c.probe));
        ASSERT_TRUE(row) << c.name;
        auto *button = row->findChild<QPushButton *>(QStringLiteral("act"));
        const QRect placed(button->mapTo(&window, QPoint()), button->size());
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
        // The widget a click there lands on, found as the window finds it.
        QWidget *hit = window.childAt(placed.center());
        ASSERT_TRUE(hit) << c.name;
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&window, placed.center()));
        EXPECT_EQ(clicks, 1) << c.name << ": a click at the row's place hits it";

        for (int i = 0; i < 6; ++i) QApplication::processEvents();
        EXPECT_EQ(QRect(button->mapTo(&window, QPoint()), button->size()), placed)
            << c.name << ": the place it had at once is the place it keeps";
        EXPECT_EQ(column->height(), column->sizeHint().height()) << c.name << ": the column is as tall as its rows";
    }
}

// A page made with its rows and added to a shown window, which shows it on the next turn: its rows
// are in their places as it shows, before the next event, as the clean-up page's are when it opens.
TEST(ModelColumn, ARowIsInItsPlaceAsItsPageShows)
{
    RowsModel model;
    QWidget window;
    window.resize(300, 260);
    auto *outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Once shown, the page's scroll area sizes its content on a request of its own.
    auto *page = new QWidget;
    auto *pageColumn = new QVBoxLayout(page);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    auto *column = new ModelColumn(model, makeRow);
    stack->addWidget(column);
    stack->addStretch(1);
    scroll->setWidget(content);
    pageColumn->addWidget(scroll);
    model.setRows({line("a", "A"), line("b", "B"), line("c", "C")});
    outer->addWidget(page);

    auto *button = column->rowWidget(QStringLiteral("b"))->findChild<QPushButton *>(QStringLiteral("act"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }));
    const QRect placed(button->mapTo(&window, QPoint()), button->size());
    ASSERT_FALSE(placed.isEmpty());
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    QWidget *hit = window.childAt(placed.center());
    ASSERT_TRUE(hit);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&window, placed.center()));
    EXPECT_EQ(clicks, 1) << "a click at the row's place as the page shows hits it";
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
    EXPECT_EQ(QRect(button->mapTo(&window, QPoint()), button->size()), placed);
}

// The rows' height is the height they are laid out at: a row of a fixed height counts that height,
// shorter or taller than its contents ask for, and one without counts its contents' height.
TEST(ModelColumn, RowsHeightCountsAFixedHeight)
{
    struct Case {
        const char *name;
        std::vector<int> fixed; // per row, 0 for none
        bool dividers;
        int set; // the fixed heights and dividers; rows without one add their contents' height
    };
    const std::vector<Case> cases{
        {"fixed rows shorter than their contents", {20, 20}, false, 40},
        {"a fixed row taller than its contents", {200}, false, 200},
        {"rows of no fixed height", {0, 0}, false, 0},
        {"both, with dividers", {20, 0, 200}, true, 20 + 200 + 2 * 3},
    };
    for (const Case &c : cases) {
        RowsModel model;
        std::vector<RowsModel::Row> rows;
        for (size_t i = 0; i < c.fixed.size(); ++i) rows.push_back(line(std::to_string(i).c_str(), "A"));
        model.setRows(std::move(rows));
        QWidget window;
        auto *stack = new QVBoxLayout(&window);
        stack->setContentsMargins(0, 0, 0, 0);
        auto *column = new ModelColumn(model, [&c](const RowsModel &m, int row) {
            auto *widget = new QWidget;
            auto *layout = new QVBoxLayout(widget);
            layout->addWidget(new QLabel(m.value<Line>(row).title));
            layout->addWidget(new QPushButton(QStringLiteral("Act")));
            if (const int fixed = c.fixed[size_t(row)]) widget->setFixedHeight(fixed);
            return widget;
        });
        if (c.dividers)
            column->setDivider([] {
                auto *divider = new QWidget;
                divider->setFixedHeight(3);
                return divider;
            });
        stack->addWidget(column);
        stack->addStretch(1);
        window.resize(300, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        int expected = c.set;
        for (size_t i = 0; i < c.fixed.size(); ++i) {
            QWidget *row = column->rowWidget(QString::number(i));
            ASSERT_TRUE(row);
            // The contents ask for more than the short fixed heights give.
            if (c.fixed[i] == 20) {
                ASSERT_GT(row->layout()->sizeHint().height(), 20) << c.name;
            }
            if (!c.fixed[i]) expected += row->sizeHint().height();
        }
        EXPECT_EQ(column->rowsHeight(), expected) << c.name;
        EXPECT_EQ(column->height(), expected) << c.name << ": the column is laid out at that height";
    }
}
