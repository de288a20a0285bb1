#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QScrollArea;
class QVBoxLayout;

namespace app {
class OpenVault;
}

namespace kit {
class OneLineShapes;
}

namespace vaults {

class ConflictsList;

// The desktop's conflicts list: the intro, one card per pair of versions with its three choices,
// then the likely duplicates with Merge and Not the same. It reads once when made and again
// after every choice; a failed read or choice shows why, with "Try again" for a read. Keys:
// "conflicts-list", "conflicts-empty", "conflicts-load-error", "conflicts-retry",
// "conflicts-action-error", "conflict-<id>", "keep-this-<id>", "keep-other-<id>",
// "keep-both-<id>", "conflict-read-only-<id>", "duplicate-<id>", "merge-<id>", "not-same-<id>".
// A long list makes its cards as they scroll into reach (the duplicates after the last pair), so
// a thousand pairs open as fast as a few; a rebuild makes at least as many as were made before.
class ConflictsView final : public QWidget {
    Q_OBJECT

public:
    explicit ConflictsView(app::OpenVault &vault, QWidget *parent = nullptr);
    ~ConflictsView() override;

    ConflictsList &list() const { return *_list; }

    // How many pair cards are made now.
    int builtCards() const { return _built; }

private:
    void rebuild();
    void addCards(int count);
    void addDuplicates();
    // More cards once the end of those made comes within a page of the view.
    void moreWhenNearEnd();
    QWidget *pairCard(int index);
    QWidget *duplicateRow(int index);

    app::OpenVault &_vault;
    ConflictsList *_list;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_body = nullptr;
    QPointer<QWidget> _content;
    // The shown content's column, where the next card goes in it, and the cards made so far.
    QVBoxLayout *_column = nullptr;
    int _nextAt = 0;
    int _built = 0;
    bool _duplicatesAdded = false;
    bool _moreQueued = false;
    // The texts every card repeats (field names, headings), shaped once for the view.
    std::shared_ptr<kit::OneLineShapes> _shapes;
};

// Opens the conflicts dialog (780 by 560, "Close") over the window of the context; completes
// when it closes.
QCoro::Task<void> showConflicts(QWidget *context, app::OpenVault &vault);

} // namespace vaults
