#include "mobile/kit/SwipeHold.h"

#include "mobile/kit/SwipeRow.h"

#include <QPointer>

namespace mobile {

SwipeHold::SwipeHold(QWidget *list, std::function<void()> rebuild)
    : QObject(list), _list(list), _rebuild(std::move(rebuild))
{ }

SwipeRow *SwipeHold::openRow() const
{
    for (SwipeRow *row : _list->findChildren<SwipeRow *>())
        if (row->value() > 0) return row;
    return nullptr;
}

void SwipeHold::request()
{
    if (!wait()) _rebuild();
}

bool SwipeHold::wait()
{
    SwipeRow *row = openRow();
    if (!row) {
        _waitingOn = nullptr;
        return false;
    }
    if (_waitingOn == row) return true;
    _waitingOn = row;
    // The shut comes from inside the row's own animation or tap, so the rebuild that deletes the
    // row waits for the next turn of the event loop. A row deleted meanwhile releases it too.
    const auto release = [this, row] {
        if (_waitingOn != row) return;
        _waitingOn = nullptr;
        QPointer<SwipeHold> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self && !self->held()) self->request();
            },
            Qt::QueuedConnection);
    };
    connect(row, &SwipeRow::shut, this, release, Qt::SingleShotConnection);
    connect(row, &QObject::destroyed, this, release, Qt::SingleShotConnection);
    return true;
}

} // namespace mobile
