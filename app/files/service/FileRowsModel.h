#pragma once

#include "core_api/wire/records/CommonRecords.h"

#include <QAbstractListModel>

#include <vector>

namespace files {

// The items of a file list as rows, for the list views of both shells: a row's text is the
// item's name made safe to show.
class FileRowsModel final : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;
    // The items stay owned by the caller, who calls this again whenever they change.
    void setItems(const std::vector<wire::FileItem> *items);
    const wire::FileItem *item(int row) const;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    const std::vector<wire::FileItem> *_items = nullptr;
};

} // namespace files
