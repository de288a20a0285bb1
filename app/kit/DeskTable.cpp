#include "app/kit/DeskTable.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/Rows.h"

#include <QHBoxLayout>

namespace kit {

namespace {

class DeskNameCell final : public QWidget {
public:
    QSize sizeHint() const override { return {4096, 22}; }
};

} // namespace

QWidget *deskNameCell(QvGlyph glyph, QWidget *name)
{
    auto *cell = new DeskNameCell;
    auto *line = new QHBoxLayout(cell);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new EntryIcon(AnyIcon::Source(glyph)));
    line->addWidget(name, 1);
    return cell;
}

QWidget *deskHeaderRow(const std::vector<std::pair<int, std::optional<QString>>> &columns)
{
    std::vector<std::pair<int, QWidget *>> cells;
    for (const auto &[flex, title] : columns)
        cells.push_back({flex, title ? static_cast<QWidget *>(new HeaderText(*title)) : new QWidget});
    DenseRow::Options header;
    header.header = true;
    return new DenseRow(std::move(cells), header);
}

} // namespace kit
