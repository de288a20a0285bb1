#include "mobile/kit/ValueRow.h"

#include "mobile/kit/Haptic.h"
#include "mobile/kit/InfoMark.h"
#include "mobile/kit/PhoneText.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/Ws.h"

#include <QBoxLayout>
#include <QResizeEvent>

#include <cmath>

namespace mobile {

namespace {
constexpr int kTall = 57;  // 44 under the desktop page scale
constexpr int kDense = 49; // 38 under the desktop page scale
} // namespace

ValueRow::ValueRow(const QString &label, Options options, QWidget *parent)
    : QWidget(parent), _label(label), _options(std::move(options))
{
    if (!_options.key.isEmpty()) setObjectName(_options.key);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The views handed in live as long as the row, whichever layout holds them.
    for (QWidget *view : {_options.valueView, _options.leading, _options.trailing})
        if (view) view->setParent(this);
    rebuild(false);
}

QMargins ValueRow::rowPadding(bool tall) { return tall ? QMargins(16, 13, 18, 13) : QMargins(16, 5, 18, 5); }

double ValueRow::room(const QMargins &padding, double width) const
{
    double room = width - padding.left() - padding.right();
    if (_options.leading) room -= 42;
    if (_options.trailing) room -= 60;
    else if (_options.chevron && _options.onTap) room -= 24;
    if (!_options.info.isEmpty()) room -= 22;
    return room - 12;
}

bool ValueRow::stacks(double width) const
{
    if (_options.valueView || !_options.value || _options.value->isEmpty()) return false;
    const QFont font = Ws::body.font();
    const double r = room(rowPadding(!_options.subtitle.isEmpty()), width);
    return PhoneText::measure(_label, font) + PhoneText::measure(*_options.value, font) > r;
}

double ValueRow::cappedWidth(double width) const
{
    const double r = room(rowPadding(!_options.subtitle.isEmpty()), width);
    const double label = PhoneText::measure(_label, Ws::body.font());
    return std::max(0.0, std::max(r / 2, r - label));
}

void ValueRow::rebuild(bool stacked)
{
    _stacked = stacked;
    _built = true;
    if (_tile) {
        for (QWidget *view : {_options.valueView, _options.leading, _options.trailing})
            if (view) view->setParent(this);
        delete _tile;
    }
    Tile::Parts parts;
    auto *titleRow = new QWidget;
    titleRow->setAttribute(Qt::WA_TransparentForMouseEvents, _options.info.isEmpty());
    auto *titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(0);
    if (stacked) {
        auto *column = new QVBoxLayout;
        column->setSpacing(0);
        auto *labelRow = new QHBoxLayout;
        labelRow->setSpacing(0);
        labelRow->addWidget(new TextBlock(_label, Ws::footnote, Ws::secondary, 2), 1);
        if (!_options.info.isEmpty()) labelRow->addWidget(new InfoMark(_options.info, true));
        column->addLayout(labelRow);
        auto *value = new TextBlock(*_options.value, Ws::body, Ws::secondary, 3);
        value->setObjectName(QStringLiteral("row-value"));
        column->addWidget(value);
        titleLayout->addLayout(column, 1);
        parts.padding = rowPadding(true);
    } else {
        titleLayout->addWidget(new TextBlock(_label, Ws::body, Ws::label, 2), _options.info.isEmpty() ? 1 : 0);
        if (!_options.info.isEmpty()) {
            titleLayout->addWidget(new InfoMark(_options.info, true));
            titleLayout->addStretch(1);
        }
        if (!_options.subtitle.isEmpty()) {
            auto *subtitle = new TextBlock(_options.subtitle, Ws::footnote.sized(14), Ws::secondary, 2);
            subtitle->setContentsMargins(0, 1, 0, 0);
            parts.subtitle = subtitle;
        }
        if (_options.valueView) {
            parts.additionalInfo = _options.valueView;
            if (_options.capValue && width() > 0) _options.valueView->setMaximumWidth(int(cappedWidth(width())));
        } else if (_options.value) {
            auto *value = new TextBlock(*_options.value, Ws::body, Ws::secondary, 1, 0, Qt::AlignRight);
            value->setObjectName(QStringLiteral("row-value"));
            parts.additionalInfo = value;
        }
        parts.padding = rowPadding(!_options.subtitle.isEmpty());
    }
    parts.title = titleRow;
    parts.leading = _options.leading;
    if (_options.trailing) parts.trailing = _options.trailing;
    else if (_options.chevron && _options.onTap) parts.trailing = new TileChevron;
    _end = parts.trailing;
    if (_options.onTap) {
        auto tap = _options.onTap;
        parts.onTap = [tap] {
            Haptic::select();
            tap();
        };
    }
    parts.leadingSize = 30;
    parts.leadingToTitle = 12;
    parts.minimumHeight = _options.dense ? kDense : kTall;
    const bool tappable = bool(parts.onTap);
    _tile = new Tile(std::move(parts));
    // A row that opens something is a button to a screen reader: it reads the row's label.
    if (tappable) _tile->setAccessibleName(_label);
    layout()->addWidget(_tile);
    setMinimumHeight(_tile->minimumHeight());
}

int ValueRow::heightForWidth(int width) const { return _tile->heightForWidth(width); }

QSize ValueRow::sizeHint() const { return _tile->sizeHint(); }

void ValueRow::resizeEvent(QResizeEvent *event)
{
    const bool want = stacks(event->size().width());
    if (want != _stacked) {
        rebuild(want);
        updateGeometry();
    } else if (_options.capValue && _options.valueView) {
        _options.valueView->setMaximumWidth(int(cappedWidth(event->size().width())));
    }
    QWidget::resizeEvent(event);
}

} // namespace mobile
