#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QScrollArea;

namespace app {
class OpenVault;
}

namespace kit {
class ButtonFrame;
class KitLabel;
class ModelColumn;
class OneLineShapes;
class RowsModel;
} // namespace kit

namespace vaults {

class ConflictsList;

// The desktop's conflicts list: the intro, one card per pair of versions with its three choices,
// then the likely duplicates with Merge and Not the same. It reads once when made and again
// after every choice; a failed read or choice shows why, with "Try again" for a read. Keys:
// "conflicts-list", "conflicts-empty", "conflicts-load-error", "conflicts-retry",
// "conflicts-action-error", "conflict-<id>", "keep-this-<id>", "keep-other-<id>",
// "keep-both-<id>", "conflict-read-only-<id>", "duplicate-<id>", "merge-<id>", "not-same-<id>".
// A long list makes its cards as they scroll into reach (the duplicates after the last pair), so
// a thousand pairs open as fast as a few; a read again keeps at least as many as were made. Each
// pair and duplicate keeps its card while the list changes around it (a choice, a read): only a
// card whose item changed is made again, and one whose choice starts or ends takes it in place.
class ConflictsView final : public QWidget {
    Q_OBJECT

public:
    explicit ConflictsView(app::OpenVault &vault, QWidget *parent = nullptr);
    ~ConflictsView() override;

    ConflictsList &list() const { return *_list; }

    // How many pair cards are made now.
    int builtCards() const { return _built; }

private:
    // Brings what is shown to the list as it is now.
    void refresh();
    void addCards(int count);
    // More cards once the end of those made comes within a page of the view.
    void moreWhenNearEnd();
    QWidget *pairCard(const kit::RowsModel &rows, int at);
    QWidget *duplicateRow(const kit::RowsModel &rows, int at);

    app::OpenVault &_vault;
    ConflictsList *_list;
    QScrollArea *_scroll = nullptr;
    QWidget *_loadError = nullptr;
    kit::KitLabel *_loadErrorText = nullptr;
    kit::ButtonFrame *_retry = nullptr;
    QWidget *_loading = nullptr;
    kit::KitLabel *_actionError = nullptr;
    QWidget *_intro = nullptr;
    QWidget *_empty = nullptr;
    QWidget *_duplicatesHead = nullptr;
    // The pairs made so far (the first of the list), and the duplicates once every pair is made.
    kit::RowsModel *_pairs = nullptr;
    kit::RowsModel *_duplicates = nullptr;
    kit::ModelColumn *_pairCards = nullptr;
    int _built = 0;
    bool _moreQueued = false;
    // The texts every card repeats (field names, headings), shaped once for the view.
    std::shared_ptr<kit::OneLineShapes> _shapes;
};

// Opens the conflicts dialog (780 by 560, "Close") over the window of the context; completes
// when it closes.
QCoro::Task<void> showConflicts(QWidget *context, app::OpenVault &vault);

} // namespace vaults
