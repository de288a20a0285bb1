#include "app/files/service/FileRowsModel.h"

#include "l10n/FileTexts.h"

namespace files {

void FileRowsModel::setItems(const std::vector<wire::FileItem> *items)
{
    beginResetModel();
    _items = items;
    endResetModel();
}

const wire::FileItem *FileRowsModel::item(int row) const
{
    if (!_items || row < 0 || size_t(row) >= _items->size()) return nullptr;
    return &(*_items)[size_t(row)];
}

int FileRowsModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !_items) return 0;
    return int(_items->size());
}

QVariant FileRowsModel::data(const QModelIndex &index, int role) const
{
    const wire::FileItem *it = item(index.row());
    if (!it) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return shownName(QString::fromStdString(it->name));
    return {};
}

} // namespace files
