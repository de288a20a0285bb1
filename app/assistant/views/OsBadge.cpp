#include "app/assistant/views/OsBadge.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "assist/OsLogo.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace assistant {

namespace {

constexpr int padX = 6;
constexpr int padY = 2;
constexpr int gap = 4;

} // namespace

bool OsBadge::loadFont()
{
    static const bool loaded = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/OsIcons.ttf")) >= 0;
    return loaded;
}

OsBadge::OsBadge(const vault::ServerOs &os, kit::ColourRole colour, QWidget *parent)
    : QWidget(parent), _name(os.displayName()), _logo(assist::osLogo(os)), _colour(std::move(colour))
{
    loadFont();
    setObjectName(QStringLiteral("os-badge-") + os.id);
    setAccessibleName(_name);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(kit::Appearance::instance(), &kit::Appearance::changed, this, qOverload<>(&QWidget::update));
}

QFont OsBadge::nameFont() const { return kit::T::font(10, 600); }

QFont OsBadge::logoFont() const
{
    QFont f(QString::fromLatin1(assist::osIconsFamily));
    f.setPixelSize(11);
    return f;
}

int OsBadge::logoWidth() const
{
    if (!_logo) return 0;
    return int(std::ceil(QFontMetricsF(logoFont()).horizontalAdvance(*_logo))) + gap;
}

QSize OsBadge::sizeHint() const
{
    const QFontMetricsF m(nameFont());
    const int h = int(std::ceil(std::max(m.height(), 11.0))) + 2 * padY;
    return {int(std::ceil(m.horizontalAdvance(_name))) + logoWidth() + 2 * padX, h};
}

QSize OsBadge::minimumSizeHint() const
{
    const QSize full = sizeHint();
    return {std::min(full.width(), logoWidth() + 2 * padX + 24), full.height()};
}

void OsBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = _colour();
    QColor fill = colour;
    fill.setAlphaF(0.10);
    QColor border = colour;
    border.setAlphaF(0.35);
    const QRectF box = QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4);
    QPainterPath path;
    path.addRoundedRect(box, 4, 4);
    p.fillPath(path, fill);
    p.setPen(QPen(border, 0.8));
    p.drawPath(path);
    p.setPen(colour);
    qreal x = padX;
    if (_logo) {
        p.setFont(logoFont());
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, *_logo);
        x += logoWidth();
    }
    p.setFont(nameFont());
    const QString shown =
        QFontMetricsF(nameFont()).elidedText(_name, Qt::ElideRight, std::max<qreal>(0, width() - x - padX));
    p.drawText(QRectF(x, 0, width() - x - padX, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               shown);
}

OsChoiceIcon::OsChoiceIcon(const std::optional<vault::OsChoice> &choice, kit::ColourRole colour, double size,
                           QWidget *parent)
    : QWidget(parent), _logo(choice ? assist::osLogo(choice->os()) : std::nullopt), _colour(std::move(colour)),
      _size(size)
{
    const int side = int(std::ceil(size + 8));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (_logo && !OsBadge::loadFont()) _logo.reset();
    if (!_logo) {
        auto *server = new kit::AnyIcon(kit::QvGlyph::server, size, _colour, QString(), this);
        server->setGeometry(rect());
    }
    connect(kit::Appearance::instance(), &kit::Appearance::changed, this, qOverload<>(&QWidget::update));
}

QSize OsChoiceIcon::sizeHint() const { return size(); }

void OsChoiceIcon::paintEvent(QPaintEvent *)
{
    if (!_logo) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QString::fromLatin1(assist::osIconsFamily));
    font.setPixelSize(int(std::lround(_size)));
    p.setFont(font);
    p.setPen(_colour());
    p.drawText(rect(), Qt::AlignCenter, *_logo);
}

} // namespace assistant
