#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace app {
class OpenVault;
}

namespace vaults {

class ConflictsList;

// The desktop's conflicts list: the intro, one card per pair of versions with its three choices,
// then the likely duplicates with Merge and Not the same. It reads once when made and again
// after every choice; a failed read or choice shows why, with "Try again" for a read. Keys:
// "conflicts-list", "conflicts-empty", "conflicts-load-error", "conflicts-retry",
// "conflicts-action-error", "conflict-<id>", "keep-this-<id>", "keep-other-<id>",
// "keep-both-<id>", "conflict-read-only-<id>", "duplicate-<id>", "merge-<id>", "not-same-<id>".
class ConflictsView final : public QWidget {
    Q_OBJECT

public:
    explicit ConflictsView(app::OpenVault &vault, QWidget *parent = nullptr);

    ConflictsList &list() const { return *_list; }

private:
    void rebuild();
    QWidget *pairCard(int index);
    QWidget *duplicateRow(int index);

    app::OpenVault &_vault;
    ConflictsList *_list;
    QVBoxLayout *_body = nullptr;
    QPointer<QWidget> _content;
};

// Opens the conflicts dialog (780 by 560, "Close") over the window of the context; completes
// when it closes.
QCoro::Task<void> showConflicts(QWidget *context, app::OpenVault &vault);

} // namespace vaults
