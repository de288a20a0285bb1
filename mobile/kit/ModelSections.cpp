#include "mobile/kit/ModelSections.h"

#include "mobile/kit/Section.h"

#include <QPointer>

namespace mobile {

ModelSections::ModelSections(ModelRows::Make make, QWidget *parent) : QWidget(parent), _make(std::move(make))
{
    setObjectName(QStringLiteral("model-sections"));
    auto *view = new ModelRows(
        _sections, [this](const kit::RowsModel &sections, int row) { return sectionWidget(sections, row); },
        ModelRows::noDividers, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(view);
}

int ModelSections::rowCount() const
{
    int count = 0;
    for (const kit::RowsModel::Row &section : _sections.rows())
        if (const kit::RowsModel *rows = _rows.value(section.id)) count += rows->rowCount();
    return count;
}

void ModelSections::setSections(std::vector<Part> parts)
{
    std::vector<kit::RowsModel::Row> heads;
    for (Part &part : parts) {
        kit::RowsModel *&rows = _rows[part.id];
        if (!rows) rows = new kit::RowsModel(this);
        rows->setRows(std::move(part.rows));
        heads.push_back({part.id, QVariant::fromValue(Head{part.header, part.footer, part.dividerInset})});
    }
    _sections.setRows(std::move(heads));
    const int count = rowCount();
    if (count != _count) {
        _count = count;
        Q_EMIT countChanged(count);
    }
}

QWidget *ModelSections::sectionWidget(const kit::RowsModel &sections, int row)
{
    const QString id = sections.at(row).id;
    const Head head = sections.value<Head>(row);
    kit::RowsModel *rows = _rows.value(id);
    Section::Options options;
    options.header = head.header;
    options.footer = head.footer;
    options.dividerInset = head.dividerInset;
    auto *section = new Section({new ModelRows(*rows, _make, 14 + head.dividerInset)}, options);
    section->setObjectName(QStringLiteral("section-") + id);
    // A section's rows outlive its widget while the section is shown: one made again takes them.
    // Tied to the sections model, which goes before the widgets when the whole list goes.
    const QPointer<kit::RowsModel> held(rows);
    connect(section, &QObject::destroyed, &_sections, [this, id, held] {
        if (!held || _sections.find(id) >= 0 || _rows.value(id) != held) return;
        _rows.remove(id);
        held->deleteLater();
    });
    return section;
}

} // namespace mobile
