// Not compiled: a desktop list whose rows are made whole on every change.
#include "app/kit/Inspector.h"

void PlantedPage::rebuild()
{
    std::vector<QWidget *> rows;
    for (const auto &entry : entries) rows.push_back(row(entry));
    // fault:
    _body->addWidget(new kit::RowList(std::move(rows), [this] { select(std::nullopt); }), 1);
    // fault:
    auto *list = new kit::RowList(rows);
}

// Fine: the rows follow a model.
void PlantedPage::build()
{
    auto *rows = new kit::ModelColumn(_rows, [this](const kit::RowsModel &model, int at) { return row(model, at); });
    _list = new kit::RowList({rows});
}

// Fine: the list's own constructor.
RowList::RowList(std::vector<QWidget *> rows, std::function<void()> onTapEmpty, QWidget *parent) { }
