#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QVBoxLayout;

namespace app {
class OpenVault;
}

namespace vaults {
struct TrashEntry;
}

namespace mobile {
class LargePage;
}

namespace mobile::vaults {

// The phone's trash: a large-title page with one grouped section of the trashed items (name,
// kind and days left), a tap opening Restore and Delete now, the same behind a swipe; rows of a
// vault the user may only read take neither. Rebuilds whenever the model changes. Keys:
// "trash-phone", "trash-empty", "trash-" and the row's key, "trash-restore-" / "trash-purge-" and
// the row's key on the sheet and the swipe actions.
class TrashPhonePage final : public QWidget {
    Q_OBJECT

public:
    explicit TrashPhonePage(app::OpenVault &vault, QWidget *parent = nullptr);
    ~TrashPhonePage() override;

    void rebuild();

private:
    QCoro::Task<void> actions(::vaults::TrashEntry entry);
    QCoro::Task<void> purge(::vaults::TrashEntry entry);

    app::OpenVault &_vault;
    LargePage *_page = nullptr;
    QVBoxLayout *_body = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace mobile::vaults
