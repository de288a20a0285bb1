#include "app/kit/RowsModel.h"

#include <QSet>

namespace kit {

RowsModel::RowsModel(QObject *parent) : QAbstractListModel(parent) { }

int RowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant RowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(_rows.size())) return {};
    const Row &row = _rows[size_t(index.row())];
    if (role == IdRole || role == Qt::DisplayRole) return row.id;
    if (role == ValueRole) return row.value;
    return {};
}

QHash<int, QByteArray> RowsModel::roleNames() const { return {{IdRole, "id"}, {ValueRole, "value"}}; }

int RowsModel::find(const QString &id) const
{
    for (size_t i = 0; i < _rows.size(); ++i)
        if (_rows[i].id == id) return int(i);
    return -1;
}

void RowsModel::setRows(std::vector<Row> rows)
{
    QSet<QString> wanted;
    std::vector<Row> unique;
    unique.reserve(rows.size());
    for (Row &row : rows)
        if (!wanted.contains(row.id)) {
            wanted.insert(row.id);
            unique.push_back(std::move(row));
        }
    for (int i = int(_rows.size()) - 1; i >= 0; --i)
        if (!wanted.contains(_rows[size_t(i)].id)) {
            beginRemoveRows({}, i, i);
            _rows.erase(_rows.begin() + i);
            endRemoveRows();
        }
    // Every row before `i` is in place; a row further down moves up, a new one is inserted.
    for (int i = 0; i < int(unique.size()); ++i) {
        Row &next = unique[size_t(i)];
        const int now = find(next.id);
        if (now < 0) {
            beginInsertRows({}, i, i);
            _rows.insert(_rows.begin() + i, std::move(next));
            endInsertRows();
            continue;
        }
        if (now != i) {
            beginMoveRows({}, now, now, {}, i);
            Row moving = std::move(_rows[size_t(now)]);
            _rows.erase(_rows.begin() + now);
            _rows.insert(_rows.begin() + i, std::move(moving));
            endMoveRows();
        }
        change(next.id, std::move(next.value));
    }
}

void RowsModel::add(Row row, int at)
{
    if (find(row.id) >= 0) {
        change(row.id, std::move(row.value));
        return;
    }
    if (at < 0 || at > int(_rows.size())) at = int(_rows.size());
    beginInsertRows({}, at, at);
    _rows.insert(_rows.begin() + at, std::move(row));
    endInsertRows();
}

void RowsModel::remove(const QString &id)
{
    const int row = find(id);
    if (row < 0) return;
    beginRemoveRows({}, row, row);
    _rows.erase(_rows.begin() + row);
    endRemoveRows();
}

void RowsModel::change(const QString &id, QVariant value)
{
    const int row = find(id);
    if (row < 0) return;
    Row &held = _rows[size_t(row)];
    if (held.value == value) return;
    held.value = std::move(value);
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, {ValueRole});
}

} // namespace kit
