#include "mobile/kit/PhoneMarks.h"

#include "app/kit/QvIcons.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneText.h"
#include "mobile/kit/PhoneTexts.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace mobile {

namespace {

QRectF centred(const QRectF &area, double side)
{
    return QRectF(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
}

QString languageOf(const QWidget *widget)
{
    return QLocale::languageToCode((widget ? widget->locale() : QLocale()).language());
}

} // namespace

QString EnvironmentPill::nameOf(Environment environment, const QString &language)
{
    struct Names {
        const char *none, *production, *staging, *development;
    };
    static const Names en{"None", "Production", "Staging", "Development"};
    static const Names es{"Ninguno", "Producción", "Pruebas", "Desarrollo"};
    static const Names fr{"Aucun", "Production", "Préproduction", "Développement"};
    static const Names it{"Nessuno", "Produzione", "Staging", "Sviluppo"};
    const Names &names = language == QLatin1String("es") ? es
        : language == QLatin1String("fr")                ? fr
        : language == QLatin1String("it")                ? it
                                                         : en;
    switch (environment) {
    case Environment::production:
        return QString::fromUtf8(names.production);
    case Environment::staging:
        return QString::fromUtf8(names.staging);
    case Environment::development:
        return QString::fromUtf8(names.development);
    case Environment::none:
        break;
    }
    return QString::fromUtf8(names.none);
}

EnvironmentPill::EnvironmentPill(Environment environment, std::optional<bool> dark, QWidget *parent)
    : QWidget(parent), _environment(environment), _dark(dark)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor EnvironmentPill::textColour() const { return Ws::environmentOn(_environment, _dark.value_or(Ws::isDark(this))); }

QSize EnvironmentPill::sizeHint() const
{
    const QFont font = Ws::caption.sized(11).font(600);
    return {int(std::ceil(PhoneText::measure(nameOf(_environment, languageOf(this)), font))) + 16,
            int(std::ceil(11 * 1.33)) + 4};
}

void EnvironmentPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = _dark.value_or(Ws::isDark(this));
    const QColor colour = Ws::environmentOn(_environment, dark);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(shape, Ws::toneOn(colour, dark));
    p.setFont(Ws::caption.sized(11).font(600));
    p.setPen(colour);
    p.drawText(rect(), Qt::AlignCenter, nameOf(_environment, languageOf(this)));
}

EnvironmentSquare::EnvironmentSquare(Environment environment, double size, kit::AnyIcon::Source icon, QWidget *parent)
    : QWidget(parent), _environment(environment), _size(size), _icon(std::move(icon))
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (environment != Environment::none) setAccessibleName(EnvironmentPill::nameOf(environment, languageOf(this)));
}

QSize EnvironmentSquare::sizeHint() const
{
    const int side = int(std::ceil(_size));
    return {side, side};
}

QRectF EnvironmentSquare::dotRect() const
{
    if (_environment == Environment::none) return {};
    const double d = 0.24 * _size;
    return QRectF(_size - 0.04 * _size - d, _size - 0.06 * _size - d, d, d);
}

void EnvironmentSquare::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, _size, _size);
    phoneicon::paint(p, _icon, centred(box, 0.7 * _size), Ws::secondary.resolve(this));
    if (_environment == Environment::none) return;
    p.setBrush(Ws::environment(_environment, this));
    p.setPen(QPen(Ws::page.resolve(this), 1.5));
    p.drawEllipse(dotRect());
}

IconSquare::IconSquare(kit::AnyIcon::Source icon, const RoleColor &colour, double size, bool coloured, QWidget *parent)
    : QWidget(parent), _icon(std::move(icon)), _colour(colour), _size(size), _coloured(coloured)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize IconSquare::sizeHint() const
{
    const int side = int(std::ceil(_size));
    return {side, side};
}

void IconSquare::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    phoneicon::paint(p, _icon, centred(QRectF(0, 0, _size, _size), 0.7 * _size),
                     (_coloured ? _colour : Ws::secondary).resolve(this));
}

KindChip::KindChip(const QString &text, QWidget *parent) : QWidget(parent), _text(text)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize KindChip::sizeHint() const
{
    QFont font = Ws::caption.sized(11).font(600);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return {int(std::ceil(PhoneText::measure(shown(), font))) + 10, int(std::ceil(11 * 1.33)) + 2};
}

void KindChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 5, 5);
    p.fillPath(shape, Ws::fill.resolve(this));
    QFont font = Ws::caption.sized(11).font(600);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    p.setFont(font);
    p.setPen(Ws::secondary.resolve(this));
    p.drawText(rect(), Qt::AlignCenter, shown());
}

StatusDotted::StatusDotted(const RoleColor &colour, QWidget *child, QWidget *parent)
    : QWidget(parent), _colour(colour), _child(child)
{
    child->setParent(this);
    // Room for the dot that reaches 3 beyond the child's end and bottom.
    setFixedSize(child->sizeHint() + QSize(3, 3));
    child->setGeometry(QRect(QPoint(0, 0), child->sizeHint()));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRectF StatusDotted::dotRect() const
{
    const QRect c = _child->geometry();
    return QRectF(c.right() + 1 + 3 - 13, c.bottom() + 1 + 3 - 13, 13, 13);
}

void StatusDotted::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(_colour.resolve(this));
    p.setPen(QPen(Ws::cell.resolve(this), 2));
    p.drawEllipse(dotRect().adjusted(1, 1, -1, -1));
}

LayoutGlyph::LayoutGlyph(Layout layout, const RoleColor &colour, QWidget *parent)
    : QWidget(parent), _layout(std::move(layout)), _colour(colour)
{
    setFixedSize(20, 14);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

std::vector<QRectF> LayoutGlyph::boxes(const Layout &layout, const QRectF &rect)
{
    std::vector<QRectF> out;
    std::function<void(const Layout &, const QRectF &, int)> draw = [&](const Layout &node, const QRectF &r,
                                                                        int depth) {
        if (node.isLeaf() || depth >= 4) {
            out.push_back(r);
            return;
        }
        double sum = 0;
        for (size_t i = 0; i < node.children().size(); ++i) {
            const double size = i < node.sizes().size() ? node.sizes()[i] : 0;
            const QRectF part = node.vertical()
                ? QRectF(r.left(), r.top() + sum * r.height(), r.width(), size * r.height())
                : QRectF(r.left() + sum * r.width(), r.top(), size * r.width(), r.height());
            draw(node.children()[i], part, depth + 1);
            sum += size;
        }
    };
    draw(layout, rect, 0);
    return out;
}

void LayoutGlyph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(_colour.resolve(this), 1.2));
    p.setBrush(Qt::NoBrush);
    for (const QRectF &box : boxes(_layout, QRectF(0, 0, 20, 14)))
        p.drawRoundedRect(box.adjusted(1.2, 1.2, -1.2, -1.2), 1.5, 1.5);
}

MenuButton::MenuButton(std::function<void()> openMenu, QWidget *parent) : QWidget(parent), _open(std::move(openMenu))
{
    setObjectName(QStringLiteral("vaults-menu-open"));
    setFixedSize(sizeHint());
    setAccessibleName(PhoneTexts::of(parent).showMenu);
    if (_open) setCursor(Qt::PointingHandCursor);
}

QSize MenuButton::sizeHint() const { return _open ? QSize(44, 44) : QSize(0, 0); }

void MenuButton::paintEvent(QPaintEvent *)
{
    if (!_open) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Ws::fill.resolve(this));
    p.drawEllipse(QRectF(3, 3, 38, 38));
    phoneicon::paint(p, phoneicon::menu, QRectF(0, 0, 44, 44), 20, Ws::accent.resolve(this));
}

void MenuButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (_open && rect().contains(event->position().toPoint())) _open();
}

} // namespace mobile
