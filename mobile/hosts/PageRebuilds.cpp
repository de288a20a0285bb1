#include "mobile/hosts/PageRebuilds.h"

#include "mobile/hosts/PhoneList.h"

#include <QTimer>

namespace mobile::hosts {

PageRebuilds::PageRebuilds(QObject *page, std::function<QWidget *()> list, std::function<void()> rebuild)
    : _page(page), _list(std::move(list)), _rebuild(std::move(rebuild))
{ }

void PageRebuilds::schedule()
{
    if (_scheduled) return;
    _scheduled = true;
    // The page is the timer's context: no call comes once it is gone.
    QTimer::singleShot(0, _page, [this] {
        if (_scheduled) _rebuild();
    });
}

void PageRebuilds::starting()
{
    _scheduled = false;
    _columns = widthColumns();
}

void PageRebuilds::resized()
{
    if (widthColumns() != _columns) schedule();
}

int PageRebuilds::widthColumns() const
{
    const QWidget *list = _list();
    return tileColumns(list && list->width() > 0 ? list->width() : 390);
}

} // namespace mobile::hosts
