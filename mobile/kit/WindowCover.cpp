#include "mobile/kit/WindowCover.h"

#include "app/kit/T.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace mobile {

WindowCover *WindowCover::open(QWidget *window, QWidget *page)
{
    QWidget *top = window ? window->window() : nullptr;
    if (!top) {
        delete page;
        return nullptr;
    }
    auto *cover = new WindowCover(top, page);
    cover->setGeometry(top->rect());
    cover->show();
    cover->raise();
    page->setFocus();
    return cover;
}

WindowCover *WindowCover::of(const QWidget *page)
{
    for (const QWidget *w = page; w; w = w->parentWidget())
        if (auto *cover = qobject_cast<WindowCover *>(const_cast<QWidget *>(w))) return cover;
    return nullptr;
}

void WindowCover::raiseOver(QWidget *window)
{
    if (!window) return;
    for (auto *cover : window->window()->findChildren<WindowCover *>(QString(), Qt::FindDirectChildrenOnly))
        if (!cover->isFinished()) cover->raise();
}

WindowCover::WindowCover(QWidget *window, QWidget *page) : QWidget(window), _page(page)
{
    setObjectName(QStringLiteral("window-cover"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    page->setParent(this);
    layout->addWidget(page);
    window->installEventFilter(this);
}

WindowCover::~WindowCover()
{
    if (_finished) return;
    _finished = true;
    Q_EMIT finished(QVariant());
}

void WindowCover::finish(const QVariant &value)
{
    if (_finished) return;
    _finished = true;
    hide();
    Q_EMIT finished(value);
    deleteLater();
}

bool WindowCover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        // A child the window gains later lies under the cover.
        else if (event->type() == QEvent::ChildAdded && !_finished) raise();
    }
    return QWidget::eventFilter(watched, event);
}

void WindowCover::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), kit::T::paper()); }

void WindowCover::keyPressEvent(QKeyEvent *event)
{
    // A full-screen page is left only by its own controls.
    event->accept();
}

} // namespace mobile
