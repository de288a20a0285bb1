#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QVariant>

#include <vector>

namespace kit {

// A list as rows found by id, each with the value it shows (any copyable type with ==, held in a
// QVariant). A screen hands it the rows it would show now (setRows) or names one change (add,
// remove, change); the model tells its views only what differs: rows inserted, removed or moved,
// and dataChanged for a row whose value differs. A view keeps the rest as they are.
class RowsModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, ValueRole };

    struct Row {
        QString id;
        QVariant value;
    };

    explicit RowsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The rows to show, in order; ids are unique (a later duplicate is dropped).
    void setRows(std::vector<Row> rows);
    // Inserts at `at` (the end when out of range); an id already there is changed instead.
    void add(Row row, int at = -1);
    void remove(const QString &id);
    // Tells the row's views only when the value differs.
    void change(const QString &id, QVariant value);

    // The row's place, or -1.
    int find(const QString &id) const;
    const Row &at(int row) const { return _rows[size_t(row)]; }
    const std::vector<Row> &rows() const { return _rows; }
    template<class T> T value(int row) const { return _rows[size_t(row)].value.value<T>(); }

private:
    std::vector<Row> _rows;
};

} // namespace kit
