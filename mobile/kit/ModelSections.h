#pragma once

#include "app/kit/RowsModel.h"
#include "mobile/kit/ModelRows.h"

#include <QHash>
#include <QWidget>

#include <vector>

namespace mobile {

// A list in sections (a day, a title, a group), each a Section of rows: the sections are a
// RowsModel of their own, and each section's rows another, so that a change touches only the
// sections and rows that differ (see ModelRows). A section whose head changes is made again
// around the same rows' model.
class ModelSections final : public QWidget {
    Q_OBJECT

public:
    struct Part {
        QString id;
        QString header;
        QString footer;
        int dividerInset = 2;
        std::vector<kit::RowsModel::Row> rows;
    };

    explicit ModelSections(ModelRows::Make make, QWidget *parent = nullptr);

    // The sections to show, in order, with their rows.
    void setSections(std::vector<Part> parts);
    kit::RowsModel &sections() { return _sections; }
    // The rows of a section shown, or null.
    kit::RowsModel *rowsOf(const QString &sectionId) const { return _rows.value(sectionId); }
    // Rows in all sections.
    int rowCount() const;

Q_SIGNALS:
    // The number of rows in all sections changed.
    void countChanged(int count);

private:
    struct Head {
        QString header;
        QString footer;
        int dividerInset = 2;
        bool operator==(const Head &) const = default;
    };

    QWidget *sectionWidget(const kit::RowsModel &sections, int row);

    ModelRows::Make _make;
    kit::RowsModel _sections;
    QHash<QString, kit::RowsModel *> _rows;
    int _count = 0;
};

} // namespace mobile
