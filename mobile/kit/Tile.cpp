#include "mobile/kit/Tile.h"

#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/Ws.h"

#include <QBoxLayout>
#include <QPainter>

namespace mobile {

Tile::Tile(Parts parts, QWidget *parent) : PhonePress(parts.key, parent), _parts(std::move(parts))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (_parts.onTap) {
        connect(this, &QAbstractButton::clicked, this, [this] { _parts.onTap(); });
    } else {
        setHighlight(false);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(_parts.padding);
    row->setSpacing(0);
    // The least height is a strut inside the layout rather than the widget's own minimum, which
    // would stand in for the layout's: a row as tall as its content (two lines, wrapped text),
    // never less than the least.
    if (const int strut = _parts.minimumHeight - _parts.padding.top() - _parts.padding.bottom(); strut > 0)
        row->addStrut(strut);
    if (_parts.leading) {
        auto *box = new QWidget;
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFixedWidth(_parts.leadingSize);
        auto *centre = new QVBoxLayout(box);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(_parts.leading, 0, Qt::AlignCenter);
        row->addWidget(box);
        row->addSpacing(_parts.leadingToTitle);
    }
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    if (_parts.title) column->addWidget(_parts.title);
    if (_parts.subtitle) column->addWidget(_parts.subtitle);
    row->addLayout(column, 1);
    if (_parts.additionalInfo) {
        row->addSpacing(8);
        row->addWidget(_parts.additionalInfo, 0, Qt::AlignVCenter | Qt::AlignRight);
    }
    if (_parts.trailing) {
        row->addSpacing(6);
        row->addWidget(_parts.trailing, 0, Qt::AlignVCenter);
    }
}

TileChevron::TileChevron(QWidget *parent) : QWidget(parent)
{
    setFixedSize(17, 17);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("tile-chevron"));
}

void TileChevron::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    phoneicon::paint(p, phoneicon::chevronRight, rect(), 17, Ws::tertiary.resolve(this));
}

} // namespace mobile
