#include "app/kit/QvIcons.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>

namespace kit {
namespace {

constexpr double overscan = 1.12;

struct State {
    QString root; // empty: the compiled-in resource
    std::map<QString, std::shared_ptr<QSvgRenderer>> pictures;
    int loads = 0;
};

State &state()
{
    static State s;
    return s;
}

QString pathOf(const QvGlyph &glyph)
{
    const State &s = state();
    if (s.root.isEmpty()) return QStringLiteral(":/") + glyph.asset();
    return s.root + QLatin1Char('/') + glyph.name() + QStringLiteral(".svg");
}

} // namespace

std::shared_ptr<QSvgRenderer> QvIcons::picture(const QvGlyph &glyph)
{
    State &s = state();
    if (auto it = s.pictures.find(glyph.name()); it != s.pictures.end()) return it->second;
    ++s.loads;
    QFile file(pathOf(glyph));
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    auto renderer = std::make_shared<QSvgRenderer>(file.readAll());
    if (!renderer->isValid()) return nullptr;
    s.pictures.emplace(glyph.name(), renderer);
    return renderer;
}

bool QvIcons::load()
{
    bool all = true;
    for (const QvGlyph &g : QvGlyph::all()) all = picture(g) != nullptr && all;
    return all;
}

QImage QvIcons::image(const QvGlyph &glyph, const QSizeF &size, const QColor &colour, double ratio)
{
    QImage layer(std::max(1, int(std::ceil(size.width() * ratio))), std::max(1, int(std::ceil(size.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    auto svg = picture(glyph);
    if (!svg) return layer; // an empty square until the asset loads
    const QSizeF natural = svg->defaultSize();
    const double shorter = std::min(natural.width(), natural.height());
    if (shorter <= 0) return layer;
    const double scale = std::min(size.width(), size.height()) / shorter * overscan;
    const QSizeF drawn = natural * scale;
    const QRectF target((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2, drawn.width(),
                        drawn.height());
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing, true);
    svg->render(&p, target);
    // Source-in: keep each pixel's coverage, take the tint's colour.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), size), colour);
    return layer;
}

void QvIcons::paint(QPainter &painter, const QvGlyph &glyph, const QRectF &box, const QColor &colour)
{
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawImage(box.topLeft(), image(glyph, box.size(), colour, ratio));
}

QIcon QvIcons::icon(const QvGlyph &glyph, const QColor &colour)
{
    QIcon icon;
    for (int size : {16, 24, 32, 48})
        for (double ratio : {1.0, 2.0})
            icon.addPixmap(QPixmap::fromImage(image(glyph, QSizeF(size, size), colour, ratio)));
    return icon;
}

void QvIcons::setAssetRoot(const QString &folder)
{
    state().root = folder;
    forget();
}

int QvIcons::loadCount() { return state().loads; }

void QvIcons::forget()
{
    state().pictures.clear();
    state().loads = 0;
}

} // namespace kit
