// Not compiled: a desktop item page whose tiles are made by their indexes on every change.
#include "app/kit/DeskLists.h"

void PlantedItems::rebuild()
{
    kit::DeskSections::Options options;
    // fault:
    for (const auto &section : _sections) options.sections.push_back(kit::DeskSections::Section{section.title, 2});
    // fault:
    options.tile = [this](int s, int i) -> QWidget * { return tileOf(_sections[s].items[i]); };
    // fault:
    options.row = [self](int section, int item) { return self->rowOf(section, item); };
    _body->addWidget(new kit::DeskSections(options));
}

// Fine: the items follow the sections' models.
void PlantedItems::build()
{
    kit::DeskSections::Options options;
    options.make = [this](const kit::RowsModel &items, int row) { return tileOf(items, row); };
    _list = new kit::DeskSections(options);
    _list->setSections(parts());
    auto row = [](int a, int b) { return a + b; };
}
