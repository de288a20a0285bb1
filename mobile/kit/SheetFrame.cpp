#include "mobile/kit/SheetFrame.h"

#include "mobile/kit/BarButtons.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/SheetHolds.h"

#include <QBoxLayout>

namespace mobile {

SheetFrame::SheetFrame(PhoneNavigator *navigator, std::function<void()> onDone, SheetHolds *holds, bool doneOnRoot,
                       QWidget *parent)
    : QWidget(parent), _navigator(navigator), _onDone(std::move(onDone)), _holds(holds), _doneOnRoot(doneOnRoot)
{
    setObjectName(QStringLiteral("sheet-frame"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigator);
}

SheetFrame *SheetFrame::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *frame = qobject_cast<SheetFrame *>(const_cast<QWidget *>(w))) return frame;
    return nullptr;
}

bool SheetFrame::pushed(const QWidget *widget) const
{
    if (PhoneNavigator::of(widget) != _navigator || !_navigator->canPop()) return false;
    return _navigator->pageIndexOf(widget) > 0;
}

QWidget *SheetFrame::doneOf(const QWidget *widget)
{
    SheetFrame *frame = of(widget);
    if (!frame || !frame->pushed(widget)) return nullptr;
    QPointer<SheetFrame> guard(frame);
    return new SheetDoneButton([guard] {
        if (guard) guard->done();
    });
}

QWidget *SheetFrame::backOf(const QWidget *widget, const QString &back)
{
    SheetFrame *frame = of(widget);
    if (!frame || !frame->pushed(widget)) return nullptr;
    return new SheetBackButton(back);
}

} // namespace mobile
