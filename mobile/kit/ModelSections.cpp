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
    view->setUpdate([this](QWidget *section, const kit::RowsModel &sections, int row) {
        return updateSection(section, sections, row);
    });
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
        heads.push_back(
            {part.id,
             QVariant::fromValue(Head{part.header, part.footer, part.footerIsError, part.info, part.dividerInset,
                                      std::move(part.head), std::move(part.key), part.collapsed})});
    }
    _sections.setRows(std::move(heads));
    const int count = rowCount();
    if (count != _count) {
        _count = count;
        Q_EMIT countChanged(count);
    }
}

void ModelSections::setHeadView(HeadMake make, HeadUpdate update)
{
    _headMake = std::move(make);
    _headUpdate = std::move(update);
}

bool ModelSections::updateSection(QWidget *section, const kit::RowsModel &sections, int row)
{
    const QString id = sections.at(row).id;
    const Head now = sections.value<Head>(row);
    const Head was = section->property("qv-head").value<Head>();
    // Only the footer, the fold and the head view's value may differ, and the view must take its own.
    Head same = was;
    same.view = now.view;
    same.footer = now.footer;
    same.footerIsError = now.footerIsError;
    same.collapsed = now.collapsed;
    if (!(same == now)) return false;
    if (now.view != was.view) {
        QWidget *view = _heads.value(id);
        if (!_headUpdate || !view || !_headUpdate(view, now.view)) return false;
    }
    if (now.footer != was.footer || now.footerIsError != was.footerIsError)
        static_cast<Section *>(section)->setFooter(now.footer, now.footerIsError);
    if (now.collapsed != was.collapsed) static_cast<Section *>(section)->setCollapsed(now.collapsed);
    section->setProperty("qv-head", QVariant::fromValue(now));
    return true;
}

QWidget *ModelSections::sectionWidget(const kit::RowsModel &sections, int row)
{
    const QString id = sections.at(row).id;
    const Head head = sections.value<Head>(row);
    kit::RowsModel *rows = _rows.value(id);
    Section::Options options;
    options.header = head.header;
    options.footer = head.footer;
    options.footerIsError = head.footerIsError;
    options.info = head.info;
    options.dividerInset = head.dividerInset;
    options.collapsed = head.collapsed;
    if (_headMake && head.view.isValid()) options.headerView = _headMake(id, head.view);
    auto *shown = new ModelRows(*rows, _make, 14 + head.dividerInset);
    if (_update) shown->setUpdate(_update);
    auto *section = new Section({shown}, options);
    section->setObjectName(head.key.isEmpty() ? QStringLiteral("section-") + id : head.key);
    section->setProperty("qv-head", QVariant::fromValue(head));
    _heads.insert(id, options.headerView);
    // A section's rows outlive its widget while the section is shown: one made again takes them.
    // Tied to the sections model, which goes before the widgets when the whole list goes.
    const QPointer<kit::RowsModel> held(rows);
    connect(section, &QObject::destroyed, &_sections, [this, id, held] {
        if (_sections.find(id) < 0) _heads.remove(id);
        if (!held || _sections.find(id) >= 0 || _rows.value(id) != held) return;
        _rows.remove(id);
        held->deleteLater();
    });
    return section;
}

} // namespace mobile
