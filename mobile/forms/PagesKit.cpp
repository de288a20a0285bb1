#include "mobile/forms/PagesKit.h"

#include "app/kit/TypingPlace.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/SheetFrame.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace mobile::forms {

PageIcon::PageIcon(char32_t icon, double size, const RoleColor &colour, QWidget *parent)
    : QWidget(parent), _icon(icon), _size(size), _colour(colour)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
}

QSize PageIcon::sizeHint() const { return {int(std::ceil(_size)), int(std::ceil(_size))}; }

void PageIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    phoneicon::paint(p, _icon, rect(), _size, _colour.resolve(this));
}

QWidget *checkMark(bool selected)
{
    if (selected) {
        auto *mark = new PageIcon(phoneicon::check, 22, Ws::accent);
        mark->setObjectName(QStringLiteral("choice-check"));
        return mark;
    }
    auto *box = new QWidget;
    box->setFixedSize(22, 22);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
}

Tile *choiceRow(const QString &key, const QString &text, bool selected, std::function<void()> onTap)
{
    Tile::Parts parts;
    parts.title = new TextBlock(text, Ws::body, Ws::label, 2);
    parts.trailing = checkMark(selected);
    parts.onTap = std::move(onTap);
    parts.key = key;
    return new Tile(std::move(parts));
}

Tile *iconChoiceRow(const QString &key, char32_t icon, const RoleColor &iconColour, const QString &text, bool selected,
                    std::function<void()> onTap)
{
    Tile::Parts parts;
    parts.leading = new PageIcon(icon, 22, iconColour);
    parts.leadingSize = 28;
    parts.leadingToTitle = 12;
    parts.title = new TextBlock(text, Ws::body, Ws::label, 2);
    parts.trailing = checkMark(selected);
    parts.onTap = std::move(onTap);
    parts.key = key;
    return new Tile(std::move(parts));
}

PlusRow::PlusRow(const QString &label, const QString &detail, std::function<void()> onTap, const QString &key,
                 QWidget *parent)
    : PhonePress(key, parent), _label(label), _detail(detail)
{
    setMinimumHeight(44);
    setAccessibleName(label);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
}

void PlusRow::paintContent(QPainter &p)
{
    const QRectF box(4, (height() - 44) / 2.0, 40, 44);
    phoneicon::paint(p, icons::addCircle, box, 22, Ws::green.resolve(this));
    const double textStart = box.right() + 6;
    double detailWidth = 0;
    const bool showDetail = !_detail.isEmpty() && _detail != _label;
    QFont detailFont = Ws::footnote.font();
    detailFont.setPixelSize(13);
    if (showDetail)
        detailWidth = std::min<double>(QFontMetricsF(detailFont).horizontalAdvance(_detail), width() * 0.45);
    QFont bodyFont = Ws::body.font();
    bodyFont.setPixelSize(17);
    p.setFont(bodyFont);
    p.setPen(Ws::label.resolve(this));
    const QRectF labelRect(textStart, 0, width() - textStart - 16 - (showDetail ? detailWidth + 8 : 0), height());
    p.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(bodyFont).elidedText(_label, Qt::ElideRight, labelRect.width()));
    if (showDetail) {
        p.setFont(detailFont);
        p.setPen(Ws::secondary.resolve(this));
        const QRectF detailRect(width() - 16 - detailWidth, 0, detailWidth, height());
        p.drawText(detailRect, Qt::AlignVCenter | Qt::AlignRight,
                   QFontMetricsF(detailFont).elidedText(_detail, Qt::ElideRight, detailRect.width()));
    }
}

SettingsPage::SettingsPage(const QString &title, const QString &back, QWidget *parent)
    : QWidget(parent), _title(title), _back(back)
{
    _outer = new QVBoxLayout(this);
    _outer->setContentsMargins(0, 0, 0, 0);
    _outer->setSpacing(0);
    _scroll = new QScrollArea;
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->viewport()->setAutoFillBackground(false);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _outer->addWidget(_scroll, 1);
}

void SettingsPage::rebuild()
{
    if (_rebuildQueued) return;
    _rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (_rebuildQueued) rebuildNow();
    });
}

void SettingsPage::rebuildNow()
{
    _rebuildQueued = false;
    _built = true;
    // The focused field is found again by its row's key, with its cursor, after the rebuild.
    kit::TypingPlace typing = kit::TypingPlace::in(this);
    if (!_focusNext.isEmpty()) typing = {.key = std::exchange(_focusNext, QString()), .text = true};
    const int scrolled = _scroll->verticalScrollBar()->value();
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);
    for (QWidget *section : build())
        if (section) column->addWidget(section);
    column->addSpacing(32);
    column->addStretch(1);
    _scroll->setWidget(content); // deletes the previous list
    _scroll->verticalScrollBar()->setValue(scrolled);
    typing.retake({content});
}

void SettingsPage::close()
{
    if (PhoneNavigator *navigator = PhoneNavigator::of(this)) navigator->pop();
}

void SettingsPage::showEvent(QShowEvent *event)
{
    if (!_barBuilt) {
        _barBuilt = true;
        if (QWidget *footer = makeFooter()) _outer->addWidget(footer);
    }
    if (!_barPlaced) {
        _barPlaced = true;
        if (QWidget *own = makeBar()) {
            _outer->insertWidget(0, own);
            if (!_built) rebuildNow();
            QWidget::showEvent(event);
            return;
        }
        auto *bar = new QWidget;
        bar->setObjectName(QStringLiteral("page-bar"));
        bar->setFixedHeight(44);
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(8, 0, 16, 0);
        QWidget *back = SheetFrame::backOf(this, _back);
        if (!back) {
            PhoneNavigator *navigator = PhoneNavigator::of(this);
            if (navigator && navigator->pageIndexOf(this) > 0) back = new SheetBackButton(_back);
        }
        auto *start = new QWidget;
        auto *startRow = new QHBoxLayout(start);
        startRow->setContentsMargins(0, 0, 0, 0);
        if (back) startRow->addWidget(back);
        startRow->addStretch(1);
        auto *end = new QWidget;
        auto *endRow = new QHBoxLayout(end);
        endRow->setContentsMargins(0, 0, 0, 0);
        endRow->addStretch(1);
        if (QWidget *done = SheetFrame::doneOf(this)) endRow->addWidget(done);
        row->addWidget(start, 1);
        auto *title = new TextBlock(_title, Ws::body, Ws::label, 1, 600, Qt::AlignCenter);
        title->setObjectName(QStringLiteral("page-title"));
        row->addWidget(title, 2);
        row->addWidget(end, 1);
        _outer->insertWidget(0, bar);
    }
    if (!_built) rebuildNow();
    QWidget::showEvent(event);
}

void SettingsPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Ws::page.resolve(this));
}

} // namespace mobile::forms
