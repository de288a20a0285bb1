#pragma once

#include <QObject>
#include <QWidget>

#include <functional>

namespace mobile::hosts {

// When a phone list page builds its list again: once for any number of changes in one turn of the
// event loop (not at all when the page rebuilt meanwhile), and when a resize changes how many tile
// columns its list's width holds.
class PageRebuilds final {
public:
    // `list` is the widget whose width the tiles share (none, or 0 wide, before it is laid out:
    // a phone's 390); `rebuild` builds the list and starts with starting().
    PageRebuilds(QObject *page, std::function<QWidget *()> list, std::function<void()> rebuild);

    void schedule();
    // At the start of a rebuild: none stays due, and the columns it builds for are taken.
    void starting();
    // From the page's resize event.
    void resized();
    // The tile columns of the last rebuild.
    int columns() const { return _columns; }

private:
    int widthColumns() const;

    QObject *_page;
    std::function<QWidget *()> _list;
    std::function<void()> _rebuild;
    bool _scheduled = false;
    int _columns = 2;
};

} // namespace mobile::hosts
