#pragma once

#include "data/vaults/TrashEntries.h"

#include <QHash>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace app {
class OpenVault;
}

namespace kit {
class RowsModel;
}

namespace mobile {
class LargePage;
class Section;
} // namespace mobile

namespace mobile::vaults {

// The phone's trash: a large-title page with one grouped section of the trashed items (name,
// kind and days left), a tap opening Restore and Delete now, the same behind a swipe; rows of a
// vault the user may only read take neither. A row follows its item as the vault changes; the
// others keep their widgets. Keys:
// "trash-phone", "trash-empty", "trash-" and the row's key, "trash-restore-" / "trash-purge-" and
// the row's key on the sheet and the swipe actions.
class TrashPhonePage final : public QWidget {
    Q_OBJECT

public:
    explicit TrashPhonePage(app::OpenVault &vault, QWidget *parent = nullptr);
    ~TrashPhonePage() override;

    // Reads the trash again; only the rows that differ change.
    void refresh();

private:
    // What a row shows.
    struct TrashRow {
        QString key;
        QString name;
        QString subtitle;
        bool canChange = true;
        bool operator==(const TrashRow &) const = default;
    };

    QWidget *rowWidget(const kit::RowsModel &rows, int at);
    std::optional<::vaults::TrashEntry> entry(const QString &id) const;
    QCoro::Task<void> actions(::vaults::TrashEntry entry);
    QCoro::Task<void> purge(::vaults::TrashEntry entry);

    app::OpenVault &_vault;
    kit::RowsModel *_rows;
    QHash<QString, ::vaults::TrashEntry> _entries;
    LargePage *_page = nullptr;
    QWidget *_empty = nullptr;
    Section *_list = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace mobile::vaults
