// The design tokens, the theme on Qt, motion curves and the kit's pure functions.
#include "Contrast.h"

#include "app/kit/Arrivals.h"
#include "app/kit/Blending.h"
#include "app/kit/DeskLists.h"
#include "app/kit/Motion.h"
#include "app/kit/MotionViews.h"
#include "app/kit/QrCodeView.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"

#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Identity.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

using namespace kit;
using kit_test::contrast;

namespace {
struct PaletteScope {
    explicit PaletteScope(Brightness b) { T::usePalette(b); }
    ~PaletteScope() { T::usePalette(Brightness::dark); }
};
} // namespace

TEST(KitTokens, PaletteStartsDarkAndSwitches)
{
    T::usePalette(Brightness::dark);
    EXPECT_EQ(T::paper().rgba(), 0xFF1F262Eu);
    EXPECT_FALSE(T::isLight());
    {
        PaletteScope light(Brightness::light);
        EXPECT_EQ(T::onAccent().rgba(), 0xFFFFFFFFu);
        EXPECT_EQ(T::amber().rgba(), 0xFF7D551Eu);
        EXPECT_EQ(inversePrimaryOf(T::palette()).rgba(), 0xFFDCB57Au);
        EXPECT_EQ(T::scrim().rgba(), 0x592A2622u);
        EXPECT_EQ(T::pressed().rgba(), 0x142A2622u);
    }
    // Roles that share a value stay separate roles: a few spot checks of the table's order.
    const Palette &d = Palette::dark();
    EXPECT_EQ(d.inkRaised, 0xFF2D3640u);
    EXPECT_EQ(d.lineStrong, 0xFF4A5662u);
    EXPECT_EQ(d.amberWash, 0xFF2F3741u);
    EXPECT_EQ(d.shared, 0xFFB5A8DCu);
    EXPECT_EQ(d.actionDanger, 0xFF9A4743u);
    EXPECT_EQ(d.glassEdge, 0x33FFFFFFu);
    EXPECT_EQ(Palette::light().amberTintEdge, 0x80DDB273u);
}

TEST(KitTokens, ToneGlassAndGradient)
{
    const QColor translucent = QColor::fromRgba(0x40963C40);
    EXPECT_NEAR(Palette::light().tone(translucent).alphaF(), 0.13, 0.005);
    EXPECT_NEAR(Palette::dark().tone(translucent).alphaF(), 0.2, 0.005);
    EXPECT_NEAR(T::glass(0.25).alphaF(), 0.25, 0.005);
    EXPECT_EQ(T::glass(0.25).rgb(), T::text().rgb());

    const QLinearGradient g = T::amberGradient(T::amberRest, false, 32);
    const auto stops = g.stops();
    ASSERT_EQ(stops.size(), 4);
    EXPECT_DOUBLE_EQ(stops[0].first, 0);
    EXPECT_DOUBLE_EQ(stops[1].first, 1.0 / 32);
    EXPECT_DOUBLE_EQ(stops[2].first, 1.7 / 32);
    EXPECT_DOUBLE_EQ(stops[3].first, 1);
    EXPECT_EQ(stops[0].second.rgba(), T::amberHighlight);
    // Pressed: no highlight, the top colour all the way to the first stops.
    EXPECT_EQ(T::amberGradient(T::amberPressed, true, 32).stops()[0].second.rgba(), T::amberPressed.top);
}

TEST(KitTokens, SurfaceDrawsGradientOverColourAndNoBorderWithoutColour)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    Surface s;
    s.radius = 4;
    s.colour = QColor(Qt::red);
    QLinearGradient g(QPointF(0, 0), QPointF(0, 1));
    g.setCoordinateMode(QGradient::ObjectMode);
    g.setColorAt(0, Qt::blue);
    g.setColorAt(1, Qt::blue);
    s.gradient = g;
    s.borderWidth = 6; // no border colour: no outline
    T::paintSurface(p, QRectF(0, 0, 40, 40), s);
    p.end();
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(20, 1), QColor(Qt::blue));
}

TEST(KitTokens, ShadowFromItsTileLooksAsItsLayers)
{
    // The tile's corners and edges must fall on the pixels the layers would: every size, radius,
    // blur and spread the kit uses, with and without antialiasing, at one and two device pixels.
    struct Case {
        const char *name;
        QRectF rect;
        double radius;
        Shadow shadow;
        bool antialiased;
        double scale;
    };
    const QColor black = T::shadowOf(0.6);
    const std::vector<Case> cases = {
        {"dialog", QRectF(60, 40, 240, 180), 14, Shadow{black, QPointF(0, 12), 32, -4}, false, 1},
        {"dialog, antialiased", QRectF(60, 40, 240, 180), 14, Shadow{black, QPointF(0, 12), 32, -4}, true, 1},
        {"dialog, two device pixels", QRectF(60, 40, 240, 180), 14, Shadow{black, QPointF(0, 12), 32, -4}, false, 2},
        {"menu", QRectF(30, 30, 120, 90), 10, Shadow{T::shadowOf(0.3), QPointF(0, 6), 18, 0}, true, 1},
        {"small blur, spread out", QRectF(40, 40, 90, 50), 6, Shadow{black, QPointF(0, 1), 3, 2}, true, 2},
        {"square corners", QRectF(50, 50, 100, 60), 0, Shadow{black, QPointF(2, 2), 8, 0}, false, 1},
        {"off the pixel grid (layers)", QRectF(50.5, 40.25, 120, 60), 8, Shadow{black, QPointF(0, 3), 12, 0}, true, 1},
        {"too small for a tile (layers)", QRectF(80, 80, 20, 14), 8, Shadow{black, QPointF(0, 3), 12, 0}, true, 1},
    };
    for (const Case &c : cases) {
        const auto paint = [&c](bool tiled) {
            QImage image(int(360 * c.scale), int(280 * c.scale), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.scale);
            // White, so that a layer out of place by a pixel shows by several units.
            image.fill(Qt::white);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, c.antialiased);
            if (tiled) T::paintShadow(p, c.rect, c.radius, c.shadow);
            else T::paintShadowLayers(p, c.rect, c.radius, c.shadow);
            p.end();
            return image;
        };
        const QImage tiled = paint(true), layered = paint(false);
        // The layers blend one by one, the tile once: rounding may differ by a few units.
        int worst = 0;
        QPoint at;
        for (int y = 0; y < tiled.height(); ++y)
            for (int x = 0; x < tiled.width(); ++x) {
                const QRgb a = tiled.pixel(x, y), b = layered.pixel(x, y);
                const int d = std::max(
                    {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                if (d > worst) {
                    worst = d;
                    at = QPoint(x, y);
                }
            }
        EXPECT_LE(worst, 3) << c.name << ": differs by " << worst << " at " << at.x() << ", " << at.y();
    }
}

namespace {
// The largest difference of two images in a colour channel, and where.
std::pair<int, QPoint> worstDifference(const QImage &a, const QImage &b)
{
    int worst = 0;
    QPoint at;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (d > worst) {
                worst = d;
                at = QPoint(x, y);
            }
        }
    return {worst, at};
}
} // namespace

TEST(KitTokens, SurfaceFromItsTileLooksAsItsOutline)
{
    // A plain surface is blended once from a tile of its corners and edges: its curves, border
    // and fill must fall where the outline paints them, over light and dark alike.
    struct Case {
        const char *name;
        QRectF rect;
        Surface surface;
        double scale;
    };
    const QColor edge = withAlpha(QColor(0xFF4A5662), 0.7);
    const std::vector<Case> cases = {
        {"dialog card", QRectF(20, 16, 300, 220), Surface::plain(14, edge, 1, QColor(0xFF2A333D)), 1},
        {"dialog card, two device pixels", QRectF(20, 16, 300, 220), Surface::plain(14, edge, 1, QColor(0xFF2A333D)),
         2},
        {"light card", QRectF(12, 30, 180, 260), Surface::plain(14, QColor(0x1A2A2622), 1, QColor(0xFFFDFCF9)), 1},
        {"translucent fill, wide border", QRectF(30, 20, 200, 160),
         Surface::plain(8, QColor(0x80FFFFFF), 2, QColor(0x40DCB57A)), 1},
        {"fill alone", QRectF(40, 40, 120, 90), Surface::plain(10, std::nullopt, 1, QColor(0xFF343E49)), 2},
        {"border alone", QRectF(40, 40, 120, 90),
         [] {
             Surface s;
             s.radius = 6;
             s.border = QColor(0xFF9DB8D6);
             return s;
         }(),
         1},
        {"off the pixel grid (outline)", QRectF(20.5, 16.25, 200, 100), Surface::plain(14, edge, 1, Qt::darkGray), 1},
        {"too small for a tile (outline)", QRectF(40, 40, 30, 20), Surface::plain(14, edge, 1, Qt::darkGray), 1},
    };
    for (const Case &c : cases)
        for (const QColor under : {QColor(Qt::white), QColor(0xFF1F262E)}) {
            const auto paint = [&](bool tiled) {
                QImage image(int(340 * c.scale), int(300 * c.scale), QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(c.scale);
                image.fill(under);
                QPainter p(&image);
                if (tiled) T::paintSurface(p, c.rect, c.surface);
                else paintSurfaceOutline(p, c.rect, c.surface);
                p.end();
                return image;
            };
            // The outline blends a pixel its edge covers in part by interpolation, the tile by the
            // pixel's premultiplied colour: a unit of rounding, no more.
            const auto [worst, at] = worstDifference(paint(true), paint(false));
            EXPECT_LE(worst, 1) << c.name << " over " << qPrintable(under.name()) << ": differs by " << worst << " at "
                                << at.x() << ", " << at.y();
        }
}

TEST(KitTokens, PaintingInBandsIsPaintingOnce)
{
    // The same pixels as one fill clipped to the area, whatever the scale, the area's holes and
    // a clip the painter already had.
    struct Case {
        const char *name;
        QRegion area;
        double scale;
        std::optional<QRect> clip;
    };
    const QRegion holed = QRegion(0, 0, 300, 240) - QRegion(60, 50, 180, 130);
    const std::vector<Case> cases = {
        {"whole", QRegion(0, 0, 300, 240), 1, std::nullopt},
        {"around a card", holed, 1, std::nullopt},
        {"around a card, two device pixels", holed, 2, std::nullopt},
        {"inside the painter's clip", holed, 1, QRect(20, 10, 150, 200)},
        {"rows not a multiple of the band", QRegion(5, 7, 100, 77), 1, std::nullopt},
    };
    for (const Case &c : cases) {
        const auto paint = [&](bool banded) {
            QImage image(int(300 * c.scale), int(240 * c.scale), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.scale);
            image.fill(Qt::white);
            QPainter p(&image);
            if (c.clip) p.setClipRect(*c.clip);
            const auto fill = [&p] {
                p.fillRect(QRect(0, 0, 300, 240), QColor(0x99000000));
                p.setRenderHint(QPainter::Antialiasing);
                p.setBrush(QColor(0x6040A0FF));
                p.setPen(Qt::NoPen);
                p.drawEllipse(QRectF(30.5, 20.25, 240, 200));
            };
            if (banded) {
                paintInBands(p, c.area, fill);
            } else {
                p.setClipRegion(c.area, c.clip ? Qt::IntersectClip : Qt::ReplaceClip);
                fill();
            }
            p.end();
            return image;
        };
        const auto [worst, at] = worstDifference(paint(true), paint(false));
        EXPECT_EQ(worst, 0) << c.name << ": differs by " << worst << " at " << at.x() << ", " << at.y();
    }
}

TEST(KitTokens, SchemeAndThemeFollowThePalette)
{
    for (Brightness b : {Brightness::dark, Brightness::light}) {
        PaletteScope scope(b);
        buildTheme();
        const QPalette app = QApplication::palette();
        EXPECT_EQ(app.color(QPalette::Window), T::paper());
        EXPECT_EQ(app.color(QPalette::Text), T::text());
        EXPECT_EQ(app.color(QPalette::Base), T::field());
        EXPECT_EQ(app.color(QPalette::PlaceholderText), T::textFaint());
        EXPECT_TRUE(qobject_cast<KitStyle *>(QApplication::style()));
        EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
    }
    // The interface face and the code face are installed and found.
    EXPECT_EQ(QFontInfo(T::font(13)).family(), QStringLiteral("Inter"));
    EXPECT_EQ(QFontInfo(T::monoFont(13)).family(), QStringLiteral("JetBrains Mono"));
}

// Body, muted and faint text and the accent as text meet WCAG AA (4.5:1) on every surface text
// sits on, in both palettes; text on amber fills and danger fills too.
TEST(KitTokens, TextContrastMeetsAA)
{
    for (const Palette *p : {&Palette::dark(), &Palette::light()}) {
        const auto c = [](QRgb v) { return QColor::fromRgba(v); };
        for (QRgb surface : {p->paper, p->sheet, p->raised, p->field, p->amberWash}) {
            for (QRgb text : {p->text, p->textMuted, p->textFaint}) {
                SCOPED_TRACE(QString::number(text, 16).toStdString() + " on " +
                             QString::number(surface, 16).toStdString());
                EXPECT_GE(contrast(c(text), c(surface)), 4.5);
            }
        }
        for (QRgb surface : {p->paper, p->sheet, p->raised})
            for (QRgb accent : {p->amber, p->danger, p->good, p->warning, p->info})
                EXPECT_GE(contrast(c(accent), c(surface)), 4.5) << std::hex << accent << " on " << surface;
        EXPECT_GE(contrast(c(p->inkText), c(p->ink)), 4.5);
        EXPECT_GE(contrast(c(p->inkMuted), c(p->ink)), 4.5);
        EXPECT_GE(contrast(c(p->onAccent), c(p->danger)), 4.5) << (p == &Palette::dark() ? "dark" : "light");
    }
    for (AmberPair pair : {T::amberRest, T::amberHovered, T::amberPressed})
        EXPECT_GE(contrast(QColor::fromRgba(T::onAmber), QColor::fromRgba(pair.bottom)), 4.5);
}

TEST(KitMotion, CurvesAndReducedMotion)
{
    EXPECT_EQ(SpringCurve::transform(0), 0);
    EXPECT_EQ(SpringCurve::transform(1), 1);
    EXPECT_NEAR(SpringCurve::transform(0.25), 0.705, 0.002);
    EXPECT_NEAR(SpringCurve::transform(0.5), 0.984, 0.002);
    EXPECT_NEAR(SpringCurve::transform(0.7), 1.005, 0.002);
    EXPECT_NEAR(Motion::easing().valueForProgress(0.5), 0.93, 0.03);
    EXPECT_NEAR(Motion::exitFlipped().valueForProgress(0.0), 0.0, 1e-6);
    EXPECT_NEAR(Motion::exitFlipped().valueForProgress(1.0), 1.0, 1e-6);
    // Flipped: f(t) becomes 1 - f(1 - t).
    EXPECT_NEAR(Motion::exitFlipped().valueForProgress(0.3), 1 - Motion::exit().valueForProgress(0.7), 1e-6);

    EXPECT_EQ(Motion::of(std::chrono::milliseconds(240)).count(), 240);
    EXPECT_TRUE(Motion::menu().animated);
    EXPECT_EQ(Motion::menu().open.count(), 240);
    EXPECT_EQ(Motion::menu().close.count(), 150);
    Motion::setReduced(true);
    EXPECT_EQ(Motion::of(std::chrono::milliseconds(240)).count(), 0);
    EXPECT_FALSE(Motion::menu().animated);
    QVariantAnimation animation;
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    Motion::start(&animation, std::chrono::milliseconds(300), Motion::easing());
    EXPECT_EQ(animation.state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(animation.currentValue().toDouble(), 1.0);
    Motion::setReduced(false);
}

TEST(KitWidgets, HostLineAndEnvironment)
{
    vault::AppData data;
    auto group = std::make_shared<vault::HostGroup>();
    group->environment = QStringLiteral("staging");
    data.groups.push_back(group);
    auto identity = std::make_shared<vault::Identity>();
    identity->username = QStringLiteral("deploy");
    data.identities.push_back(identity);

    vault::Host plain;
    plain.address = QStringLiteral("db.example.net");
    plain.groupId = group->id;
    EXPECT_EQ(widgets::hostLine(data, plain, QStringLiteral("en")), QStringLiteral("db.example.net"));
    EXPECT_EQ(widgets::environmentOf(data, &plain), vault::Environment::staging);
    EXPECT_EQ(widgets::environmentOf(data, nullptr), vault::Environment::none);

    vault::Host mosh = plain;
    mosh.ssh.identityId = identity->id;
    mosh.ssh.useMosh = true;
    EXPECT_EQ(widgets::hostLine(data, mosh, QStringLiteral("en")), QStringLiteral("Mosh · deploy@db.example.net"));

    vault::Host serial;
    serial.protocol = vault::HostProtocol::serial;
    serial.serial.baudRate = 19200;
    EXPECT_EQ(widgets::hostLine(data, serial, QStringLiteral("fr")),
              QStringLiteral("Série · ") + serial.serial.summary());

    const QMarginsF tall = widgets::macRowPadding(true);
    EXPECT_NEAR(tall.top(), 12.99, 0.01);
    EXPECT_NEAR(tall.right(), 18.18, 0.01);
    EXPECT_NEAR(widgets::macRowPadding(false).bottom(), 5.19, 0.01);
}

TEST(KitDeskLists, SearchAndTileSizes)
{
    const std::vector<std::optional<QString>> fields{QStringLiteral("Web Prod"), std::nullopt,
                                                     QStringLiteral("10.0.0.7"), QStringLiteral("root")};
    EXPECT_TRUE(deskMatches(QStringLiteral("  PROD   10.0  "), fields));
    EXPECT_TRUE(deskMatches(QStringLiteral("oot web"), fields));
    EXPECT_FALSE(deskMatches(QStringLiteral("prod staging"), fields));
    EXPECT_TRUE(deskMatches(QStringLiteral("   "), fields));
    EXPECT_TRUE(deskMatches(QString(), {}));
    EXPECT_FALSE(deskMatches(QStringLiteral("x"), {std::nullopt}));

    EXPECT_DOUBLE_EQ(deskTileHeight(1.0), 92);
    EXPECT_NEAR(deskTileHeight(1.2), 119.6, 1e-9);
    EXPECT_DOUBLE_EQ(deskTileHeight(2.0), 202.4);
    EXPECT_DOUBLE_EQ(deskTileHeight(0.8), 92);
    EXPECT_EQ(deskTileColumns(100), 1);
    EXPECT_EQ(deskTileColumns(272 * 2 + 12), 2);
    EXPECT_EQ(deskTileColumns(10000), 8);
}

TEST(KitFittedEmail, ShortensTheLocalPartInTheMiddle)
{
    // One unit per character: the width says how many characters fit.
    const auto measure = [](const QString &text) {
        int n = 0;
        QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
        while (f.toNextBoundary() != -1) ++n;
        return double(n);
    };
    const QString domain = QStringLiteral("@example.com");                 // 12
    const QString address = QStringLiteral("alexander.hamilton") + domain; // local part of 18
    EXPECT_EQ(fitEmail(address, measure, 100), address);
    EXPECT_EQ(fitEmail(QStringLiteral("nobody"), measure, 2), QStringLiteral("nobody"));
    EXPECT_EQ(fitEmail(QStringLiteral("@example.com"), measure, 2), QStringLiteral("@example.com"));
    EXPECT_EQ(fitEmail(QStringLiteral("abc@example.com"), measure, 5), QStringLiteral("abc@example.com"));
    // Only 3 fit before "…" and the domain.
    EXPECT_EQ(fitEmail(address, measure, 3 + 1 + 12), QStringLiteral("ale…") + domain);
    // Nothing fits: unchanged, the text's own ellipsis cuts it.
    EXPECT_EQ(fitEmail(address, measure, 10), address);
    // 8 fit: no tail.
    EXPECT_EQ(fitEmail(address, measure, 8 + 1 + 12), QStringLiteral("alexande…") + domain);
    // 9 fit: 7 of the head, the last two of the local part.
    EXPECT_EQ(fitEmail(address, measure, 9 + 1 + 12), QStringLiteral("alexand…on") + domain);
    // A head ending in a joiner loses it; a tail starting with one loses it.
    EXPECT_EQ(fitEmail(QStringLiteral("abcdef.-ghijklmn-x") + domain, measure, 9 + 1 + 12),
              QStringLiteral("abcdef…x") + domain);
    // Combined characters are cut between whole clusters.
    const QString accented = QString::fromUtf8("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301") + domain;
    const QString fitted = fitEmail(accented, measure, 4 + 1 + 12);
    EXPECT_EQ(fitted, QString::fromUtf8("e\u0301e\u0301e\u0301e\u0301…") + domain);
}

TEST(KitQrView, MatrixGeometryKeepsAFourModuleQuietZone)
{
    wire::QrMatrix m;
    m.size = 21;
    m.modules.assign(21 * 21, true);
    QrMatrixView view(m, 290);
    EXPECT_NEAR(view.cellSize(), 290.0 / (21 + 8), 1e-9);
    EXPECT_GE(view.margin(), 4 * view.cellSize() - 1e-9);
    // A large code keeps at least the card's 6 % margin, which is more than four modules then.
    m.size = 177;
    m.modules.assign(177 * 177, false);
    view.setMatrix(m);
    EXPECT_NEAR(view.cellSize(), 290.0 * 0.88 / 177, 1e-9);
    EXPECT_GE(view.margin(), 4 * view.cellSize());
    // Adjacent dark modules leave no gap: a full matrix paints solid dark inside the zone.
    m.size = 21;
    m.modules.assign(21 * 21, true);
    view.setMatrix(m);
    QImage image(290, 290, QImage::Format_ARGB32);
    image.fill(Qt::red);
    view.render(&image);
    const int inner0 = int(std::ceil(view.margin())) + 1;
    const int inner1 = int(290 - view.margin()) - 2;
    for (int y = inner0; y < inner1; y += 3)
        for (int x = inner0; x < inner1; x += 3) ASSERT_EQ(image.pixel(x, y), 0xFF111111u) << x << "," << y;
    EXPECT_EQ(image.pixel(145, int(view.margin()) - 2), 0xFFFFFFFFu);
}

TEST(KitMotion, PanelLayoutPlacesPageAndPanel)
{
    // A push panel on the leading side, 240 wide, half open.
    PanelGeometry g = panelLayout(QSizeF(1000, 600), 240, 0.5, PanelFit::push, true, 0, false, true);
    EXPECT_EQ(g.panel.left(), -120);
    EXPECT_EQ(g.panel.right(), 120);
    EXPECT_EQ(g.page.left(), 120);
    EXPECT_EQ(g.page.width(), 760);
    // An end-side panel at a quarter: starts at W - 75.
    g = panelLayout(QSizeF(1000, 600), 300, 0.25, PanelFit::over, false, 0, false, false);
    EXPECT_EQ(g.panel.left(), 1000 - 75);
    EXPECT_EQ(g.page.width(), 1000);
    // Covering: full height from the top; otherwise below `top`.
    g = panelLayout(QSizeF(1000, 600), 300, 1, PanelFit::over, false, 52, true, false);
    EXPECT_EQ(g.panel, QRectF(0, 0, 1000, 600));
    g = panelLayout(QSizeF(1000, 600), 300, 1, PanelFit::over, false, 52, false, false);
    EXPECT_EQ(g.panel, QRectF(700, 52, 300, 548));
    // A panel wider than the area, a top below the bottom: clamped, never negative.
    g = panelLayout(QSizeF(200, 40), 500, 1, PanelFit::beside, true, 90, false, true);
    EXPECT_EQ(g.panel.width(), 200);
    EXPECT_EQ(g.panel.height(), 0);
    EXPECT_EQ(g.page.width(), 0);
    // No area at all: every box is empty, no clamp runs with its bounds inverted.
    g = panelLayout(QSizeF(-10, -10), 300, 1, PanelFit::push, false, 52, false, true);
    EXPECT_EQ(g.panel.size(), QSizeF(0, 0));
    EXPECT_EQ(g.page.size(), QSizeF(0, 0));
}

// Which keys arrive: only what one update adds, never the first list, never a bulk change.
TEST(KitMotion, ArrivalsAnimateOnlyWhatAnUpdateAdds)
{
    const auto keys = [](int from, int to) {
        QSet<QString> set;
        for (int i = from; i < to; ++i) set.insert(QString::number(i));
        return set;
    };
    struct Case {
        const char *name;
        QSet<QString> known, now;
        qsizetype arriving;
    };
    const Case cases[] = {
        {"one host added to ten", keys(0, 10), keys(0, 11), 1},
        {"eight new among twelve", keys(0, 10), keys(6, 18), 0},
        {"five new in a list of ten", keys(0, 5), keys(0, 10), 5},
        {"four new are never a bulk change", keys(0, 1), keys(0, 5), 4},
        {"nothing new", keys(0, 3), keys(1, 3), 0},
    };
    for (const Case &c : cases) EXPECT_EQ(Arrivals::arriving(c.known, c.now).size(), c.arriving) << c.name;

    Motion::setReduced(false);
    Arrivals arrivals;
    arrivals.update({QStringLiteral("ha"), QStringLiteral("hb")});
    EXPECT_FALSE(arrivals.running()) << "the first list shows still";
    arrivals.update({QStringLiteral("ha"), QStringLiteral("hb"), QStringLiteral("hc")});
    ASSERT_TRUE(arrivals.step(QStringLiteral("hc")));
    EXPECT_FALSE(arrivals.step(QStringLiteral("ha")));
    EXPECT_LT(arrivals.step(QStringLiteral("hc"))->fade, 1.0);
    EXPECT_GE(arrivals.step(QStringLiteral("hc"))->scaleFactor(), 0.94);
    ASSERT_TRUE(testing_support::spinUntil([&] { return !arrivals.running(); }));
    EXPECT_FALSE(arrivals.step(QStringLiteral("hc"))) << "an entrance ends still";

    Motion::setReduced(true);
    arrivals.update({QStringLiteral("ha"), QStringLiteral("hd")});
    EXPECT_FALSE(arrivals.running());
    Motion::setReduced(false);
}

TEST(KitMotion, ViewsJumpUnderReducedMotion)
{
    Motion::setReduced(true);
    auto *page = new QWidget;
    auto *fields = new QWidget;
    fields->setFixedSize(200, 80);
    SidePanel panel(page, SidePanel::Options{PanelFit::push, true, 0, false, false});
    panel.resize(800, 500);
    auto *content = new QWidget;
    content->setFixedWidth(240);
    panel.setPanel(content, QStringLiteral("a"));
    panel.setOpen(true);
    EXPECT_DOUBLE_EQ(panel.value(), 1.0);
    EXPECT_TRUE(panel.narrow());
    EXPECT_EQ(page->geometry(), QRect(240, 0, 560, 500));
    panel.setPanel(new QWidget, QStringLiteral("b"));
    EXPECT_DOUBLE_EQ(panel.panelOpacity(), 1.0) << "no dip under reduced motion";
    panel.setShow(false);
    EXPECT_DOUBLE_EQ(panel.value(), 0.0);

    MoreReveal reveal(fields, false);
    EXPECT_EQ(reveal.sizeHint().height(), 0);
    EXPECT_FALSE(fields->isVisibleTo(&reveal));
    reveal.setShown(true);
    EXPECT_EQ(reveal.sizeHint().height(), 80);

    FadeOnChange fade(new QWidget, 1);
    fade.setValue(2);
    EXPECT_DOUBLE_EQ(fade.opacity(), 1.0);
    Motion::setReduced(false);
    fade.setValue(QVariant(2));
    EXPECT_DOUBLE_EQ(fade.opacity(), 1.0) << "an equal value does not fade";
    fade.setValue(QVariant(3));
    EXPECT_LT(fade.opacity(), 1.0);
}
