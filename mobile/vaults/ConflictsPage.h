#pragma once

#include <QVariant>
#include <QWidget>

class QVBoxLayout;

namespace kit {
class RowsModel;
}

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
// Keys as the desktop's ("conflicts-empty", "conflict-<id>", "keep-this-<id>", …). Each pair keeps
// its section while the list changes around it; the head and the duplicates are made again only
// when what they show changes.
class ConflictsPage final : public QWidget {
    Q_OBJECT

public:
    explicit ConflictsPage(app::OpenVault &vault, QWidget *parent = nullptr);

    ::vaults::ConflictsList &list() const { return *_list; }

private:
    // Brings what is shown to the list as it is now.
    void refresh();
    void rebuildHead();
    QWidget *pairSection(const kit::RowsModel &rows, int at);
    QWidget *duplicatesSection();

    app::OpenVault &_vault;
    ::vaults::ConflictsList *_list;
    LargePage *_page = nullptr;
    // The states above the pairs (a failed read or choice, the loading arc, the empty view), and
    // the duplicates with their busy marks, as last made.
    QVBoxLayout *_head = nullptr;
    QVariant _headShown;
    kit::RowsModel *_pairs = nullptr;
    QVBoxLayout *_tail = nullptr;
    QVariant _tailShown;
};

} // namespace mobile::vaults
