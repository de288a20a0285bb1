#include "app/kit/QvIcons.h"
#include "IconTints.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/QvIcon.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kit;

namespace {

int inkedPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

void writeSvg(const QString &path, const QString &body)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">" + body +
             "</svg>")
                .toUtf8());
}

class IconsTest : public ::testing::Test {
protected:
    void TearDown() override { QvIcons::setAssetRoot(QString()); }
};

} // namespace

TEST_F(IconsTest, AllGlyphsLoadAndDraw)
{
    ASSERT_EQ(QvGlyph::all().size(), 41u);
    EXPECT_EQ(QvGlyph::all().front(), QvGlyph::vault);
    EXPECT_EQ(QvGlyph::all().back(), QvGlyph::download);
    EXPECT_EQ(QvGlyph::key.asset(), QStringLiteral("assets/icons/key.svg"));
    EXPECT_EQ(QvGlyph::key.toString(), QStringLiteral("QvGlyph(key)"));
    QvIcons::forget();
    EXPECT_TRUE(QvIcons::load());
    EXPECT_EQ(QvIcons::loadCount(), 41);
    EXPECT_TRUE(QvIcons::load());
    EXPECT_EQ(QvIcons::loadCount(), 41) << "a picture is never loaded twice";

    const int columns = 11, cell = 56;
    QImage sheet(columns * cell * 2, int((QvGlyph::all().size() + columns - 1) / columns) * cell * 2,
                 QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(2);
    sheet.fill(QColor(0x22, 0x29, 0x32));
    QPainter p(&sheet);
    int i = 0;
    for (const QvGlyph &g : QvGlyph::all()) {
        SCOPED_TRACE(g.name().toStdString());
        const QImage image = QvIcons::image(g, QSizeF(24, 24), Qt::white, 2.0);
        EXPECT_GT(inkedPixels(image), 40);
        QvIcons::paint(p, g, QRectF((i % columns) * cell + 12, (i / columns) * cell + 12, 32, 32),
                       QColor(0xE9, 0xCF, 0xA6));
        ++i;
    }
    p.end();
    EXPECT_TRUE(sheet.save(QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(QStringLiteral("app-icons.png"))));
}

TEST_F(IconsTest, TintScaleAndOpacity)
{
    QTemporaryDir dir;
    QvIcons::setAssetRoot(dir.path());
    writeSvg(dir.filePath(QStringLiteral("add.svg")),
             QStringLiteral("<rect x=\"6\" y=\"6\" width=\"12\" height=\"12\" fill=\"#00ff00\"/>"));
    // A 100-pixel box: the 24-unit picture is drawn 112 pixels across, centred, so its middle
    // half spans 22 to 78 instead of 25 to 75.
    const QImage image = QvIcons::image(QvGlyph::add, QSizeF(100, 100), QColor(200, 10, 10), 1.0);
    EXPECT_GT(qAlpha(image.pixel(23, 50)), 0);
    EXPECT_EQ(qAlpha(image.pixel(20, 50)), 0);
    EXPECT_GT(qAlpha(image.pixel(76, 50)), 0);
    EXPECT_EQ(QColor::fromRgba(image.pixel(50, 50)).rgb(), QColor(200, 10, 10).rgb())
        << "tinted, not the picture's green";

    QvIcon icon(QvGlyph::add, 20, QColor(Qt::black));
    icon.setOpacity(0.5);
    EXPECT_NEAR(icon.tint().alphaF(), 0.5, 0.01);
    EXPECT_EQ(icon.size(), QSize(20, 20));
    QvIcon labelled(QvGlyph::add, 24, std::nullopt, QStringLiteral("Add"));
    EXPECT_EQ(labelled.accessibleName(), QStringLiteral("Add"));
    EXPECT_EQ(labelled.tint(), labelled.palette().color(QPalette::WindowText));
}

TEST_F(IconsTest, MissingAssetsShowEmptyAndRetry)
{
    QTemporaryDir dir;
    QvIcons::setAssetRoot(dir.path());
    EXPECT_EQ(QvIcons::picture(QvGlyph::lock), nullptr);
    EXPECT_EQ(inkedPixels(QvIcons::image(QvGlyph::lock, QSizeF(24, 24), Qt::white, 1.0)), 0);
    writeSvg(dir.filePath(QStringLiteral("lock.svg")), QStringLiteral("<circle cx=\"12\" cy=\"12\" r=\"6\"/>"));
    EXPECT_NE(QvIcons::picture(QvGlyph::lock), nullptr) << "loaded on the next request";
    const int loads = QvIcons::loadCount();
    QvIcon first(QvGlyph::lock), second(QvGlyph::lock);
    first.grab();
    second.grab();
    EXPECT_EQ(QvIcons::loadCount(), loads) << "icons of one glyph share one load";

    AnyIcon material(char32_t(0xE88A), 24, QColor(255, 0, 0)); // Material Icons "home"
    const QImage drawn = material.grab().toImage();
    int red = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) red += QColor::fromRgba(drawn.pixel(x, y)) == QColor(255, 0, 0);
    EXPECT_GT(red, 20) << "the symbol is drawn from the icon font";
}

TEST_F(IconsTest, AnIconGivenATokenPaintsInTheThemeInForce)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *glyph = new AnyIcon(QvGlyph::server, 20, &T::textMuted);
    auto *symbol = new AnyIcon(char32_t(0xE88A), 20, [] { return T::amber(); });
    auto *own = new QvIcon(QvGlyph::lock, 20, &T::danger);
    auto *inherited = new AnyIcon(QvGlyph::key, 20);
    auto *fixed = new AnyIcon(QvGlyph::key, 20, QColor(T::onAmber));
    for (QWidget *icon : std::initializer_list<QWidget *>{glyph, symbol, own, inherited, fixed})
        column->addWidget(icon);
    window.show();
    const struct {
        QWidget *icon;
        std::function<QColor()> expected;
        const char *what;
    } cases[] = {
        {glyph, &T::textMuted, "a glyph"},
        {symbol, &T::amber, "a font symbol"},
        {own, &T::danger, "the glyph view"},
        {inherited, [&] { return window.palette().color(QPalette::WindowText); }, "the palette's text"},
        {fixed, [] { return QColor(T::onAmber); }, "a fixed colour"},
    };
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        applyAppearance(brightness);
        QCoreApplication::processEvents();
        for (const auto &c : cases)
            EXPECT_TRUE(kit_test::sameColour(kit_test::paintedColour(c.icon), c.expected()))
                << c.what << (brightness == Brightness::light ? " in light: " : " in dark: ")
                << kit_test::paintedColour(c.icon).name().toStdString();
    }
}
