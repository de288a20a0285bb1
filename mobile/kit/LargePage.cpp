#include "mobile/kit/LargePage.h"

#include "mobile/kit/BarButtons.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/SheetFrame.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"

#include <QBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace mobile {

namespace {

// The page bar: leading at the start, trailing at the end, the small title between them once
// content is under the bar, cut with an ellipsis before it reaches either end (a long back
// label); translucent page colour when content is under it.
class PageBar final : public QWidget {
public:
    PageBar(QWidget *leading, QWidget *trailing, const QString &title, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("page-bar"));
        setFixedHeight(44);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 0, 16, 0);
        row->setSpacing(8);
        if (leading) row->addWidget(leading);
        _title = new TextBlock(title, Ws::body, Ws::label, 1, 600, Qt::AlignCenter);
        _title->setObjectName(QStringLiteral("page-bar-title"));
        _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Hidden it keeps its room, so the ends stay where they are when it shows.
        QSizePolicy keep = _title->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        _title->setSizePolicy(keep);
        _title->hide();
        row->addWidget(_title, 1);
        if (trailing) row->addWidget(trailing);
    }
    bool scrolledUnder() const { return _under; }
    void setScrolledUnder(bool under)
    {
        _under = under;
        _title->setVisible(under);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!_under) return;
        QPainter p(this);
        QColor background = Ws::page.resolve(this);
        background.setAlphaF(0.82f);
        p.fillRect(rect(), background);
        p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Ws::separator.resolve(this));
    }

private:
    TextBlock *_title;
    bool _under = false;
};

QScrollArea *scrollerFor(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

} // namespace

LargePageFrame::LargePageFrame(Builder builder, QWidget *parent) : QWidget(parent), _builder(std::move(builder))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

LargePageFrame *LargePageFrame::of(const QWidget *widget)
{
    for (const QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *frame = qobject_cast<LargePageFrame *>(const_cast<QWidget *>(w))) return frame;
    return nullptr;
}

LargePage::LargePage(const QString &title, std::vector<QWidget *> sections, Options options, QWidget *parent)
    : QWidget(parent), _title(title), _options(options)
{
    setObjectName(QStringLiteral("large-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *content = new QWidget;
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    for (QWidget *section : sections) _column->addWidget(section);
    _column->addSpacing(24);
    _column->addStretch(1);
    _scroll = scrollerFor(content);
    outer->addWidget(_scroll, 1);
    for (QWidget *view : {_options.leading, _options.trailing, _options.search})
        if (view) view->setParent(this), view->hide();
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &LargePage::scrolled);
}

void LargePage::showEvent(QShowEvent *event)
{
    build();
    QWidget::showEvent(event);
}

void LargePage::build()
{
    if (_built) return;
    _built = true;
    auto *outer = static_cast<QVBoxLayout *>(layout());
    if (LargePageFrame *frame = LargePageFrame::of(this)) {
        if (QWidget *head = frame->buildHead(_options.trailing, _options.search)) _column->insertWidget(0, head);
        return;
    }
    SheetFrame *sheet = SheetFrame::of(this);
    const bool pushed = sheet && sheet->pushed(this);
    if (sheet && (pushed || (sheet->doneOnRoot() && !_options.leading && !_options.trailing))) {
        QPointer<SheetFrame> guard(sheet);
        _done = new SheetDoneButton([guard] {
            if (guard) guard->done();
        });
    }
    QWidget *leading = _options.leading;
    if (!leading && pushed) leading = new SheetBackButton(_options.back);
    if (!leading) {
        PhoneNavigator *navigator = PhoneNavigator::of(this);
        if (navigator && navigator->pageIndexOf(this) > 0) leading = new SheetBackButton(_options.back);
    }
    _leadingView = leading;
    QWidget *trailing = _options.trailing;
    if (_done && trailing) {
        auto *both = new QWidget;
        auto *row = new QHBoxLayout(both);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(trailing);
        row->addWidget(_done);
        trailing = both;
    } else if (_done) {
        trailing = _done;
    }
    if (leading) leading->show();
    if (_options.trailing) _options.trailing->show();
    auto *bar = new PageBar(leading, trailing, _title, this);
    _bar = bar;
    outer->insertWidget(0, bar);
    auto *largeTitle = new TextBlock(_title, Ws::display.sized(28), Ws::label, 1, 700);
    largeTitle->setObjectName(QStringLiteral("large-title"));
    largeTitle->setContentsMargins(16, 0, 16, 0);
    auto *titleBox = new QWidget;
    auto *titleRow = new QVBoxLayout(titleBox);
    titleRow->setContentsMargins(16, 2, 16, 8);
    titleRow->addWidget(largeTitle);
    _largeTitle = titleBox;
    _column->insertWidget(0, titleBox);
    if (_options.search) {
        auto *strip = new QWidget;
        strip->setObjectName(QStringLiteral("search-strip"));
        strip->setFixedHeight(44);
        auto *row = new QHBoxLayout(strip);
        row->setContentsMargins(16, 0, 16, 8);
        row->addWidget(_options.search);
        _options.search->show();
        _column->insertWidget(1, strip);
    }
}

void LargePage::scrolled(int offset)
{
    auto *bar = static_cast<PageBar *>(_bar);
    if (!bar || !_largeTitle) return;
    const bool under = offset > 0;
    const bool titleAway = offset >= _largeTitle->height();
    if (under == bar->scrolledUnder() && titleAway == _titleInBar) return;
    bar->setScrolledUnder(under);
    _titleInBar = titleAway;
}

void LargePage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Ws::page.resolve(this));
}

SheetList::SheetList(std::vector<QWidget *> children, int bottom, QWidget *parent) : QWidget(parent)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, bottom);
    column->setSpacing(0);
    for (QWidget *child : children) column->addWidget(child);
    column->addStretch(1);
    _scroll = scrollerFor(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_scroll);
}

} // namespace mobile
