#include "mobile/kit/Section.h"

#include "app/kit/Motion.h"
#include "mobile/kit/InfoMark.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace mobile {

namespace {

// The dividers, drawn over the rows, which paint their own pressed backgrounds.
class DividerOverlay final : public QWidget {
public:
    DividerOverlay(std::vector<QWidget *> rows, int start, QWidget *parent)
        : QWidget(parent), _rows(std::move(rows)), _start(start)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        for (QWidget *row : _rows) row->installEventFilter(this);
    }

protected:
    // The dividers follow the rows as they move, grow, show and hide.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show ||
            event->type() == QEvent::Hide)
            update();
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // A hidden row is laid out nowhere: its place is stale, and it divides nothing.
        bool above = false;
        for (QWidget *row : _rows) {
            if (row->isHidden()) continue;
            if (above) p.fillRect(QRectF(_start, row->y() - 0.5, width() - _start, 1), Ws::separator.resolve(this));
            above = true;
        }
    }

private:
    std::vector<QWidget *> _rows;
    int _start;
};

// The rounded group of rows on the cell colour, clipped to its corners.
class Group final : public QWidget {
public:
    Group(std::vector<QWidget *> rows, int dividerStart, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("section-group"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (QWidget *row : rows) column->addWidget(row);
        _dividers = new DividerOverlay(rows, dividerStart, this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(shape, Ws::cell.resolve(this));
    }
    void resizeEvent(QResizeEvent *) override
    {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
        _dividers->setGeometry(rect());
        _dividers->raise();
    }

private:
    DividerOverlay *_dividers;
};

} // namespace

Section::Section(std::vector<QWidget *> children, Options options, QWidget *parent)
    : QWidget(parent), _options(std::move(options))
{
    setObjectName(QStringLiteral("section"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!_options.header.isEmpty() || _options.headerView) {
        _head = new QWidget;
        _head->setObjectName(QStringLiteral("section-head"));
        auto *row = new QHBoxLayout(_head);
        const bool info = !_options.info.isEmpty();
        row->setContentsMargins(32, 36, info ? 22 : 28, info ? 4 : 8);
        row->setSpacing(0);
        row->addWidget(_options.headerView
                           ? _options.headerView
                           : new TextBlock(_options.header, Ws::footnote.sized(14), Ws::secondary, 1, 600),
                       1);
        if (info) row->addWidget(new InfoMark(_options.info, false));
    } else {
        _head = new QWidget;
        _head->setObjectName(QStringLiteral("section-blank"));
        _head->setFixedHeight(29); // 22 under the desktop page scale
    }
    column->addWidget(_head);
    _clip = new QWidget;
    auto *clipLayout = new QVBoxLayout(_clip);
    clipLayout->setContentsMargins(16, 0, 16, 0);
    if (!children.empty()) {
        _group = new Group(children, dividerStart(), _clip);
        clipLayout->addWidget(_group);
    }
    column->addWidget(_clip);
    if (!_options.footer.isEmpty()) addFooter();
    _size = new QVariantAnimation(this);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment({0.2, 0.8}, {0.2, 1.0}, {1.0, 1.0});
    _size->setEasingCurve(curve);
    connect(_size, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { _clip->setMaximumHeight(v.toInt()); });
    if (_options.collapsed || !_group) _clip->setMaximumHeight(0);
}

void Section::addFooter()
{
    auto *foot = new QWidget;
    auto *row = new QHBoxLayout(foot);
    row->setContentsMargins(32, 7, 32, 0);
    auto *text = new TextBlock(_options.footer, Ws::footnote.sized(14),
                               _options.footerIsError ? Ws::danger : Ws::secondary, 6);
    text->setObjectName(QStringLiteral("section-footer"));
    row->addWidget(text);
    _footer = text;
    layout()->addWidget(foot);
}

void Section::setFooter(const QString &text, bool isError)
{
    _options.footer = text;
    _options.footerIsError = isError;
    if (!_footer) {
        if (!text.isEmpty()) addFooter();
        return;
    }
    auto *block = static_cast<TextBlock *>(_footer);
    block->setText(text);
    block->setColour(isError ? Ws::danger : Ws::secondary);
    // The footer's row, margins and all, goes with its text.
    _footer->parentWidget()->setVisible(!text.isEmpty());
}

int Section::groupHeight() const
{
    return _group && _clip->maximumHeight() > 0 ? std::min(_clip->maximumHeight(), _clip->sizeHint().height()) : 0;
}

void Section::setCollapsed(bool collapsed)
{
    if (_options.collapsed == collapsed) return;
    _options.collapsed = collapsed;
    if (!_group) return;
    const int full = _clip->sizeHint().height();
    const int from = std::min(_clip->maximumHeight(), full);
    const int to = collapsed ? 0 : full;
    const auto duration = kit::Motion::of(std::chrono::milliseconds(240));
    _size->stop();
    if (duration.count() == 0) {
        _clip->setMaximumHeight(collapsed ? 0 : QWIDGETSIZE_MAX);
        return;
    }
    _size->setStartValue(from);
    _size->setEndValue(to);
    _size->setDuration(int(duration.count()));
    if (!collapsed)
        connect(
            _size, &QVariantAnimation::finished, this,
            [this] {
                if (!_options.collapsed) _clip->setMaximumHeight(QWIDGETSIZE_MAX);
            },
            Qt::SingleShotConnection);
    _size->start();
}

} // namespace mobile
