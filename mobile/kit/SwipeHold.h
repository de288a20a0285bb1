#pragma once

#include <QObject>
#include <QWidget>

#include <functional>

namespace mobile {

class SwipeRow;

// Holds a list page's rebuild while one of its swiped rows is open or part way through a swipe,
// and rebuilds once that row shuts: a rebuild on a change of the data took the row, with its
// actions, from under the finger. Any number of changes while held make one rebuild.
class SwipeHold final : public QObject {
    Q_OBJECT

public:
    // `list` holds the rows (its children are searched); `rebuild` builds them again.
    SwipeHold(QWidget *list, std::function<void()> rebuild);

    // Rebuilds now, or once the open row shuts.
    void request();
    // Whether a row is open or moving; if so, rebuilds once it shuts.
    bool wait();
    // The open or moving row among the list's, if any.
    SwipeRow *openRow() const;
    bool held() const { return _waitingOn != nullptr; }

private:
    QWidget *_list;
    std::function<void()> _rebuild;
    // Compared only, never used: the row may be gone.
    const SwipeRow *_waitingOn = nullptr;
};

} // namespace mobile
