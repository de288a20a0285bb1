#pragma once

// The guests' rows of a share, as both shells' share dialog and sheet show them: one row a guest,
// kept while the guest stays (a Let in or "…" under the pointer or finger stays), and whether the
// rest of the dialog must be made again.

#include <QString>
#include <QWidget>

#include <functional>

namespace kit {
class ModelColumn;
class RowsModel;
} // namespace kit
namespace wire {
struct ShareGuest;
}

namespace sharing {

class ShareHost;

class GuestRows final : public QObject {
    Q_OBJECT

public:
    using Make = std::function<QWidget *(const wire::ShareGuest &guest)>;

    // The column of rows is the owner's child from the start, hidden until the owner places it.
    GuestRows(Make make, int spacing, QWidget *owner);

    // The column of rows, to place in the dialog; it stays when the dialog around it is made again.
    QWidget *column() const;
    // Brings the rows to the share's guests; true when what the dialog shows besides them changed.
    bool follow(const ShareHost &host);

private:
    kit::RowsModel *_guests;
    kit::ModelColumn *_column;
    QString _shape;
};

} // namespace sharing
