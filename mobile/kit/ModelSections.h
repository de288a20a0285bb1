#pragma once

#include "app/kit/RowsModel.h"
#include "mobile/kit/ModelRows.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace mobile {

// A list in sections (a day, a title, a group), each a Section of rows: the sections are a
// RowsModel of their own, and each section's rows another, so that a change touches only the
// sections and rows that differ (see ModelRows). A section's footer changes in place; a section
// whose head changes is made again around the same rows' model, unless its head is a view of the
// page's own (setHeadView) that takes the change in place: counts and buttons in a header then
// keep their widgets. A section folds and unfolds in place (Part::collapsed), keeping its rows.
class ModelSections final : public QWidget {
    Q_OBJECT

public:
    struct Part {
        QString id;
        QString header;
        QString footer;
        bool footerIsError = false;
        // The note behind the head's info mark; none without one.
        QString info;
        int dividerInset = 2;
        // What the head view shows (setHeadView), any copyable type with ==; none without one.
        QVariant head;
        // The section widget's object name; "section-" and the id when empty.
        QString key;
        // Folded: only the head and footer show (a group the user closed).
        bool collapsed = false;
        std::vector<kit::RowsModel::Row> rows;
    };
    // Makes the view over a section's rows from its part's head value.
    using HeadMake = std::function<QWidget *(const QString &id, const QVariant &head)>;
    // Brings a head view to a new value in place, or says it cannot (the section is made again).
    using HeadUpdate = std::function<bool(QWidget *view, const QVariant &head)>;

    explicit ModelSections(ModelRows::Make make, QWidget *parent = nullptr);

    // Set before the first sections come.
    void setHeadView(HeadMake make, HeadUpdate update = {});
    void setUpdate(ModelRows::Update update) { _update = std::move(update); }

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
        bool footerIsError = false;
        QString info;
        int dividerInset = 2;
        QVariant view;
        QString key;
        bool collapsed = false;
        bool operator==(const Head &) const = default;
    };

    QWidget *sectionWidget(const kit::RowsModel &sections, int row);
    bool updateSection(QWidget *section, const kit::RowsModel &sections, int row);

    ModelRows::Make _make;
    ModelRows::Update _update;
    HeadMake _headMake;
    HeadUpdate _headUpdate;
    kit::RowsModel _sections;
    QHash<QString, kit::RowsModel *> _rows;
    // The head views shown, by section id.
    QHash<QString, QPointer<QWidget>> _heads;
    int _count = 0;
};

} // namespace mobile
