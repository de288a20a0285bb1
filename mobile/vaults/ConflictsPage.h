#pragma once

#include <QWidget>

class QVBoxLayout;

namespace app {
class OpenVault;
}

namespace vaults {
class ConflictsList;
}

namespace mobile {
class LargePage;
}

namespace mobile::vaults {

// The phone's conflicts page: a section per pair of versions with its three choices, then the
// likely duplicates with Merge and Not the same, over the same list as the desktop dialog; the
// empty view when there is neither; a failed read or choice says why, a read with "Try again".
// Keys as the desktop's ("conflicts-empty", "conflict-<id>", "keep-this-<id>", …).
class ConflictsPage final : public QWidget {
    Q_OBJECT

public:
    explicit ConflictsPage(app::OpenVault &vault, QWidget *parent = nullptr);

    ::vaults::ConflictsList &list() const { return *_list; }

private:
    void rebuild();
    QWidget *pairSection(int index);
    QWidget *duplicatesSection();

    app::OpenVault &_vault;
    ::vaults::ConflictsList *_list;
    LargePage *_page = nullptr;
    QVBoxLayout *_body = nullptr;
};

} // namespace mobile::vaults
