#pragma once

#include <QWidget>

#include <optional>

class QScrollArea;

namespace app {
class OpenVault;
}
namespace kit {
class RowsModel;
}

namespace vaults {

struct TrashEntry;

// The desktop's Trash section: a title bar with the note, then the trashed items of every kind,
// newest first, with the days they have left and, where the user may change them, Restore and
// Delete now (asked first). Each item keeps its row as the vault changes. Keys: "trash-page",
// "trash-empty", "trash-" / "trash-restore-" / "trash-purge-" and the row's key.
class TrashPage final : public QWidget {
    Q_OBJECT

public:
    explicit TrashPage(app::OpenVault &vault, QWidget *parent = nullptr);

    // Brings the rows to the vault's trash as it is now.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *row(const kit::RowsModel &rows, int at);
    // The trashed item of that row as the vault holds it now, or none.
    std::optional<TrashEntry> entry(const QString &id) const;

    app::OpenVault &_vault;
    QWidget *_empty = nullptr;
    QScrollArea *_list = nullptr;
    kit::RowsModel *_lines = nullptr;
};

} // namespace vaults
