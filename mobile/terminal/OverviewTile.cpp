#include "mobile/terminal/OverviewTile.h"

#include "app/agents/views/AgentMarks.h"
#include "app/assistant/views/OsBadge.h"
#include "app/kit/T.h"
#include "app/sessions/TabLayouts.h"
#include "app/sessions/Tabs.h"
#include "assist/OsLogo.h"
#include "core_api/ShownText.h"
#include "data/Labels.h"
#include "data/vault/Host.h"
#include "data/vault/OsChoice.h"
#include "l10n/gen/Texts.h"
#include "mobile/terminal/OverviewTexts.h"
#include "mobile/terminal/SessionOverview.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mobile {

namespace {

QColor tileAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

// A translucent colour laid over an opaque one.
QColor tileOver(const QColor &top, const QColor &base)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + base.redF() * (1 - a)),
                            float(top.greenF() * a + base.greenF() * (1 - a)),
                            float(top.blueF() * a + base.blueF() * (1 - a)));
}

void tileSpinner(QPainter &p, QPointF centre, double radius, double turn, const QColor &colour)
{
    p.save();
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    p.drawArc(box, int(-turn * 360 * 16), 270 * 16);
    p.restore();
}

// The text in at most two lines of the width, the second cut with an ellipsis when more follows.
QStringList twoLines(const QString &text, const QFont &font, double width)
{
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == 1) {
            lines << QFontMetricsF(font).elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

std::optional<QString> paneLogo(const app::TerminalPane &pane)
{
    const std::shared_ptr<vault::Host> &host = pane.host();
    return assist::osLogo(host ? vault::OsChoice::osShown(host->osChoice, host->os)
                               : std::optional<vault::ServerOs>(vault::ServerOs::local()));
}

TileLook TileLook::of(app::TabLayouts &layouts, app::TerminalTab &tab, bool current,
                      const QSet<const app::TerminalPane *> &hearing, std::optional<bool> chosen, bool lifted,
                      const DockColors &colors, const QString &language)
{
    const OverviewTexts t(language);
    app::TerminalPane &pane = tab.pane();
    terminal::TerminalSession &s = pane.session();
    const app::Reconnection *r = pane.reconnection.get();
    const bool running = r && r->running();
    TileLook look;
    look.name = core::shownFromServer(l10n::sessionNameIn(l10n::AppLocalizations(language), tab.name));
    look.address = pane.host() ? pane.host()->address : QString();
    look.current = current;
    look.production = layouts.isProductionPane(pane);
    look.hearing = hearing.contains(&pane);
    look.logo = paneLogo(pane);
    look.chosen = chosen;
    look.lifted = lifted;
    look.spinner = s.state() == terminal::SessionState::connecting || running;
    look.closed = s.state() == terminal::SessionState::closed;
    if (s.state() == terminal::SessionState::connecting) look.state = colors.warning;
    else if (s.state() == terminal::SessionState::connected) look.state = colors.good;
    else if (running) look.state = colors.warning;
    else if (s.error() && !s.lost()) look.state = colors.danger;
    else look.state = colors.muted;
    look.news = !current && s.newOutput() && !chosen;
    if (look.news && s.started() && s.hasShellIntegration()) {
        const auto last = s.lastCommand();
        if (last && !last->running && last->exitCode) {
            look.finished = true;
            look.exitCode = *last->exitCode;
        }
    }
    if (look.closed) {
        look.reconnecting = running;
        look.note = running ? t.t(QStringLiteral("reconnecting"))
            : s.lost()      ? t.t(QStringLiteral("lost"))
            : !s.error()    ? t.t(QStringLiteral("closed"))
                            : t.t(QStringLiteral("failed"));
    }
    return look;
}

QString TileLook::accessibleLabel(const QString &language) const
{
    const OverviewTexts t(language);
    QStringList parts{name};
    if (!address.isEmpty() && address != name) parts << address;
    if (production) parts << t.t(QStringLiteral("production"));
    if (closed) parts << note;
    if (finished) parts << t.t(QStringLiteral("finished"));
    else if (news) parts << t.t(QStringLiteral("newOutput"));
    if (hearing) parts << t.t(QStringLiteral("receiving"));
    if (!agentText.isEmpty()) parts << agentText;
    return parts.join(QStringLiteral(", "));
}

TileMarks TileMarks::of(const QRectF &tile, const TileLook &look)
{
    TileMarks marks;
    const double middle = tile.top() + SessionOverview::kHeader / 2.0;
    double right = tile.right() - 8;
    if (look.news) {
        const double size = look.finished ? 15 : 9;
        marks.news = QRectF(right - size, middle - size / 2, size, size);
        right -= size + 4;
    }
    if (look.hearing) {
        marks.hearing = QRectF(right - 14, middle - 7, 14, 14);
        right -= 14 + 4;
    }
    if (!look.agentPhase.isEmpty()) {
        const double box = agentIcon + 6;
        // Room on the right for the ringed dot, which sits a little outside the box.
        right -= 3;
        marks.agent = QRectF(right - box, middle - box / 2, box, box);
        right -= box + 4;
    }
    marks.textRight = right;
    return marks;
}

std::optional<QRectF> TileMarks::agentTarget(const QRectF &tile, const TileLook &look)
{
    const TileMarks marks = of(tile, look);
    if (!marks.agent) return std::nullopt;
    const double side = SessionOverview::kHeader;
    const QPointF centre = marks.agent->center();
    return QRectF(centre.x() - side / 2, tile.top(), side, side);
}

void paintMiniTerminal(QPainter &p, const QRectF &area, const QMarginsF &inset, terminal::TerminalSession &session,
                       double ratio, bool fit)
{
    terminal::TerminalRenderer &renderer = session.renderer();
    p.fillRect(area, renderer.theme().background);
    const QRectF space = area.marginsRemoved(inset);
    const QSizeF grid = SessionOverview::gridSize(session, ratio);
    if (grid.width() <= 0 || grid.height() <= 0 || space.width() <= 0 || space.height() <= 0) return;
    const double scale = fit ? SessionOverview::fitOf(space.size(), grid) : 1.0;
    p.save();
    p.setClipRect(space);
    p.translate(space.topLeft());
    p.scale(scale, scale);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The renderer's cached rows, replayed at the scale: the miniature lays nothing out itself.
    renderer.paintGrid(p, grid, ratio);
    renderer.paintCursor(p, true, false, ratio);
    p.restore();
}

void MiniatureCache::update(terminal::TerminalSession &session, double ratio)
{
    terminal::TerminalRenderer &renderer = session.renderer();
    const int rows = renderer.rows();
    renderer.recordRowPictures(0, rows, ratio);
    QPainter c(&_image);
    c.setRenderHint(QPainter::SmoothPixmapTransform);
    const int gridPixels = int(std::floor(SessionOverview::gridSize(session, ratio).width() * ratio + 1e-6));
    std::vector<qint64> keys(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) keys[size_t(row)] = renderer.rowPicture(row).cacheKey();
    // Output scrolled by: the first changed row's picture is found further down (or up) here.
    for (int row = 0; row < rows; ++row) {
        if (keys[size_t(row)] == _keys[size_t(row)]) continue;
        if (keys[size_t(row)] == 0) break;
        const auto found = std::find(_keys.begin(), _keys.end(), keys[size_t(row)]);
        if (found == _keys.end()) break;
        const int by = int(found - _keys.begin()) - row; // rows moved up
        if (std::abs(by) >= rows) break;
        const int moved = rows - std::abs(by);
        uchar *bits = _image.bits();
        const qsizetype line = _image.bytesPerLine();
        const qsizetype band = qsizetype(_pitch) * line;
        if (by > 0) {
            std::memmove(bits, bits + by * band, size_t(moved * band));
            std::move(_keys.begin() + by, _keys.end(), _keys.begin());
            std::fill(_keys.end() - by, _keys.end(), -1);
        } else {
            std::memmove(bits - by * band, bits, size_t(moved * band));
            std::move_backward(_keys.begin(), _keys.end() + by, _keys.end());
            std::fill(_keys.begin(), _keys.begin() - by, -1);
        }
        break;
    }
    for (int row = 0; row < rows; ++row) {
        if (keys[size_t(row)] == _keys[size_t(row)]) continue;
        const QRect band(0, row * _pitch, _image.width(), _pitch);
        c.fillRect(band, _background);
        const QImage picture = renderer.rowPicture(row);
        if (!picture.isNull()) {
            const int covered = std::min(gridPixels, picture.width());
            c.drawImage(QRectF(0, band.top(), covered * _scale, _pitch), picture,
                        QRectF(0, 0, covered, picture.height()));
        }
        _keys[size_t(row)] = keys[size_t(row)];
    }
}

void MiniatureCache::paint(QPainter &p, const QRectF &area, const QMarginsF &inset, terminal::TerminalSession &session,
                           double ratio)
{
    terminal::TerminalRenderer &renderer = session.renderer();
    const QColor background = renderer.theme().background;
    const QRectF space = area.marginsRemoved(inset);
    const QSizeF grid = SessionOverview::gridSize(session, ratio);
    if (grid.width() <= 0 || grid.height() <= 0 || space.width() <= 0 || space.height() <= 0 ||
        background.alpha() != 255) {
        paintMiniTerminal(p, area, inset, session, ratio, true);
        return;
    }
    const terminal::CellMetrics m = renderer.metrics(ratio);
    const int rowHeight = std::max(int(std::ceil(m.height * ratio)), 1);
    const double fit = SessionOverview::fitOf(space.size(), grid);
    const int pitch = std::max(1, int(std::floor(rowHeight * fit)));
    // The space, or the grid where the smallest scale leaves it larger (cut off by the clip).
    const QSize pixels(std::max(int(std::lround(space.width() * ratio)), int(std::ceil(grid.width() * ratio * fit))),
                       std::max(int(std::lround(space.height() * ratio)), renderer.rows() * pitch));
    if (_image.size() != pixels || _ratio != ratio || _background != background || _cols != renderer.cols() ||
        _rows != renderer.rows() || _rowHeight != rowHeight || _pitch != pitch) {
        _image = QImage(pixels, QImage::Format_RGB32);
        _image.fill(background);
        _ratio = ratio;
        _background = background;
        _cols = renderer.cols();
        _rows = renderer.rows();
        _rowHeight = rowHeight;
        _pitch = pitch;
        _scale = double(pitch) / rowHeight;
        _keys.assign(size_t(_rows), -1);
    }
    update(session, ratio);

    const QTransform &t = p.deviceTransform();
    const QPointF at = t.map(space.topLeft());
    const QPoint snapped(int(std::lround(at.x())), int(std::lround(at.y())));
    const bool copied = t.type() <= QTransform::TxScale && qFuzzyCompare(t.m11(), ratio) &&
        qFuzzyCompare(t.m22(), ratio);
    // World transforms that put device pixels where wanted, under the screen's own scale.
    const QTransform toDevice = p.worldTransform().inverted() * t;
    const QTransform fromDevice = toDevice.inverted();
    // All of the area, not only the inset around the image: the image lies on whole device pixels,
    // the inset's inner edges need not. Where the copied image covers it for certain (a device
    // pixel inside the space's edges) and paints opaquely, the fill is left out: it would be drawn
    // over at once. Painted translucent (a closed tile), the image lets the fill through.
    p.save();
    if (copied && p.opacity() >= 1.0) {
        const QRectF inDevice = t.mapRect(space);
        const QRect inside(QPoint(int(std::ceil(inDevice.left())) + 1, int(std::ceil(inDevice.top())) + 1),
                           QPoint(int(std::floor(inDevice.right())) - 2, int(std::floor(inDevice.bottom())) - 2));
        const QRect covered = QRect(snapped, _image.size()) & inside;
        if (!covered.isEmpty()) {
            const QTransform world = p.worldTransform();
            p.setWorldTransform(fromDevice);
            p.setClipRegion(QRegion(t.mapRect(area).toAlignedRect().adjusted(-1, -1, 1, 1)) - QRegion(covered),
                            Qt::IntersectClip);
            p.setWorldTransform(world);
        }
    }
    p.fillRect(area, background);
    p.restore();
    p.save();
    if (copied) {
        // Shown at its own density: copied pixel for pixel.
        p.setClipRect(space);
        p.setWorldTransform(QTransform::fromTranslate(snapped.x(), snapped.y()) * fromDevice);
        p.drawImage(QPoint(0, 0), _image);
        p.setWorldTransform(QTransform::fromTranslate(snapped.x(), snapped.y()).scale(ratio * _scale, ratio * _scale) *
                            fromDevice);
    } else {
        // Zooming: scaled with the rest of the overview.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setClipRect(space);
        p.drawImage(QRectF(space.topLeft(), QSizeF(_image.size()) / ratio), _image);
        p.translate(space.topLeft());
        p.scale(_scale, _scale);
    }
    renderer.paintCursor(p, true, false, ratio);
    p.restore();
}

void paintOverviewCheck(QPainter &p, const QPointF &topRight, bool marked, const DockColors &c)
{
    const QRectF box(topRight.x() - 24, topRight.y(), 24, 24);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (marked) {
        p.setPen(QPen(c.accent, 1.5));
        p.setBrush(c.accent);
        p.drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
        QPainterPath tick;
        const QPointF o = box.center();
        tick.moveTo(o + QPointF(-5, 0));
        tick.lineTo(o + QPointF(-1.5, 3.5));
        tick.lineTo(o + QPointF(5.5, -4));
        p.setPen(QPen(c.background, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else {
        p.setPen(QPen(tileAlpha(c.text, 0.8), 1.5));
        p.setBrush(tileAlpha(c.background, 0.55));
        p.drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    p.restore();
}

void paintNewSessionTile(QPainter &p, const QRectF &rect, const DockColors &c, const QString &label)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect, c.background);
    const QFont font = kit::T::font(13, 600);
    const double textHeight = QFontMetricsF(font).height();
    const double top = rect.center().y() - (52 + 10 + textHeight) / 2;
    const QRectF square(rect.center().x() - 26, top, 52, 52);
    p.setPen(QPen(c.hairline, 0.5));
    p.setBrush(tileOver(c.key, c.background));
    p.drawRoundedRect(square, 10, 10);
    p.setPen(QPen(c.text, 2, Qt::SolidLine, Qt::RoundCap));
    const QPointF o = square.center();
    p.drawLine(o + QPointF(-12, 0), o + QPointF(12, 0));
    p.drawLine(o + QPointF(0, -12), o + QPointF(0, 12));
    p.setFont(font);
    p.setPen(c.muted);
    p.drawText(QRectF(rect.left(), square.bottom() + 10, rect.width(), textHeight), Qt::AlignHCenter | Qt::AlignTop,
               label);
    p.restore();
}

void paintOverviewTile(QPainter &p, const QRectF &rect, const TileLook &look, terminal::TerminalSession &session,
                       const DockColors &c, double ratio, double spin, const QString &language, MiniatureCache *cache)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (look.lifted) {
        const QColor shadow = kit::T::shadowOf(c.dark ? 0.5 : 0.22);
        for (int i = 3; i >= 1; --i)
            p.fillRect(rect.translated(0, 6).adjusted(-i * 3, -i * 3, i * 3, i * 3), tileAlpha(shadow, 0.25));
    }
    // Header.
    const QRectF header(rect.left(), rect.top(), rect.width(), SessionOverview::kHeader);
    const QColor face = look.production ? tileOver(tileAlpha(c.danger, c.dark ? 0.2 : 0.12), c.background)
        : look.current                  ? tileOver(tileAlpha(c.accent, c.dark ? 0.22 : 0.16), c.background)
                                        : tileOver(c.key, c.background);
    p.fillRect(header, face);
    p.fillRect(QRectF(header.left(), header.bottom() - 0.5, header.width(), 0.5), c.hairline);
    const QPointF sign(header.left() + 15, header.center().y());
    if (look.spinner) {
        tileSpinner(p, sign, 7, spin, c.text);
    } else if (look.logo && ::assistant::OsBadge::loadFont()) {
        QFont logoFont(QString::fromLatin1(assist::osIconsFamily));
        logoFont.setPixelSize(16);
        p.setFont(logoFont);
        p.setPen(look.current ? c.accent : c.text);
        p.drawText(QRectF(sign.x() - 12, sign.y() - 12, 24, 24), Qt::AlignCenter, *look.logo);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(look.state);
        p.drawEllipse(sign, 4, 4);
    }
    // Marks at the end, right to left.
    const TileMarks marks = TileMarks::of(rect, look);
    if (marks.news) {
        if (look.finished) {
            const QRectF mark = *marks.news;
            p.setPen(Qt::NoPen);
            p.setBrush(look.exitCode == 0 ? c.good : c.danger);
            p.drawEllipse(mark);
            p.setPen(QPen(c.background, 1.6, Qt::SolidLine, Qt::RoundCap));
            const QPointF o = mark.center();
            if (look.exitCode == 0) {
                p.drawLine(o + QPointF(-3.5, 0), o + QPointF(-1, 2.5));
                p.drawLine(o + QPointF(-1, 2.5), o + QPointF(3.5, -2.5));
            } else {
                p.drawLine(o + QPointF(-3, -3), o + QPointF(3, 3));
                p.drawLine(o + QPointF(-3, 3), o + QPointF(3, -3));
            }
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(c.accent);
            p.drawEllipse(*marks.news);
        }
    }
    if (marks.agent)
        ::agents::paintAgentMarkBadge(p, marks.agent->topLeft(), look.agentPhase, TileMarks::agentIcon, c.marks(face));
    if (marks.hearing) {
        // A small speaker with one wave.
        const QColor tint = look.production ? c.danger : c.accent;
        const QPointF o = marks.hearing->center();
        QPainterPath speaker;
        speaker.moveTo(o + QPointF(-6, -2.5));
        speaker.lineTo(o + QPointF(-3, -2.5));
        speaker.lineTo(o + QPointF(1, -6));
        speaker.lineTo(o + QPointF(1, 6));
        speaker.lineTo(o + QPointF(-3, 2.5));
        speaker.lineTo(o + QPointF(-6, 2.5));
        speaker.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawPath(speaker);
        p.setPen(QPen(tint, 1.4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(o.x() - 1, o.y() - 5, 8, 10), -60 * 16, 120 * 16);
    }
    const double right = marks.textRight;
    const double textLeft = header.left() + 30;
    const double textWidth = std::max(0.0, right - textLeft - 4);
    const QFont nameFont = kit::T::font(13, 600);
    const QFont addressFont = kit::T::font(11);
    const bool showAddress = !look.address.isEmpty() && look.address != look.name;
    const QFontMetricsF nm(nameFont), am(addressFont);
    const double block = nm.height() + (showAddress ? am.height() : 0);
    double y = header.center().y() - block / 2;
    p.setFont(nameFont);
    p.setPen(c.text);
    p.drawText(QRectF(textLeft, y, textWidth, nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               nm.elidedText(look.name, Qt::ElideRight, textWidth));
    if (showAddress) {
        y += nm.height();
        p.setFont(addressFont);
        p.setPen(c.muted);
        p.drawText(QRectF(textLeft, y, textWidth, am.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   am.elidedText(look.address, Qt::ElideRight, textWidth));
    }

    // Body: the live miniature, dimmed once the session closed.
    const QRectF body(rect.left(), header.bottom(), rect.width(), rect.bottom() - header.bottom());
    p.save();
    if (look.closed) p.setOpacity(0.4);
    if (cache) cache->paint(p, body, QMarginsF(6, 5, 6, 4), session, ratio);
    else paintMiniTerminal(p, body, QMarginsF(6, 5, 6, 4), session, ratio, true);
    p.restore();
    if (look.production) {
        const QString label = OverviewTexts(language).t(QStringLiteral("production"));
        const QFont font = kit::T::font(10, 700);
        const QFontMetricsF m(font);
        const QRectF pill(body.left() + 6, body.bottom() - 6 - 18, m.horizontalAdvance(label) + 14, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(c.danger);
        p.drawRoundedRect(pill, 9, 9);
        p.setFont(font);
        p.setPen(QColor(Qt::white));
        p.drawText(pill, Qt::AlignCenter, label);
    }
    if (look.closed) {
        const QFont font = kit::T::font(11.5, 600);
        const QFontMetricsF m(font);
        const double textW = std::min(m.horizontalAdvance(look.note), std::max(20.0, body.width() - 20 - 40));
        const QStringList lines = twoLines(look.note, font, textW);
        const double pillHeight = std::max(28.0, lines.size() * m.height() + 12);
        const QRectF pill(body.center().x() - (textW + 34) / 2, body.center().y() - pillHeight / 2, textW + 34,
                          pillHeight);
        p.setPen(QPen(c.hairline, 0.5));
        p.setBrush(tileOver(c.key, c.background));
        p.drawRoundedRect(pill, 6, 6);
        if (look.reconnecting) {
            tileSpinner(p, QPointF(pill.left() + 14, pill.center().y()), 6, spin, c.text);
        } else {
            // A crossed-out wireless sign.
            const QPointF o(pill.left() + 14, pill.center().y() + 3);
            p.setPen(QPen(c.muted, 1.4, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(o.x() - 6, o.y() - 6, 12, 12), 45 * 16, 90 * 16);
            p.drawArc(QRectF(o.x() - 3.5, o.y() - 3.5, 7, 7), 45 * 16, 90 * 16);
            p.drawLine(o + QPointF(-6, -7), o + QPointF(6, 2));
        }
        p.setFont(font);
        p.setPen(c.text);
        // Up to two lines, centred in the pill.
        double lineTop = pill.center().y() - lines.size() * m.height() / 2;
        for (const QString &line : lines) {
            p.drawText(QRectF(pill.left() + 26, lineTop, textW + 1, m.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       line);
            lineTop += m.height();
        }
    }
    if (look.chosen) paintOverviewCheck(p, QPointF(body.right() - 6, body.top() + 6), *look.chosen, c);

    // Frame.
    std::optional<std::pair<QColor, double>> frame;
    if (look.production) frame = {{c.danger, 2}};
    else if (look.chosen.value_or(false)) frame = {{c.accent, 2}};
    else if (look.current) frame = {{c.accent, 1.5}};
    else if (look.lifted) frame = {{tileAlpha(c.text, 0.28), 1.5}};
    if (frame) {
        p.setPen(QPen(frame->first, frame->second));
        p.setBrush(Qt::NoBrush);
        const double half = frame->second / 2;
        p.drawRect(rect.adjusted(half, half, -half, -half));
    }
    p.restore();
}

} // namespace mobile
