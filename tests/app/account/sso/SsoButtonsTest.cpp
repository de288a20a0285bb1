// The single sign-on buttons: the column's order, keys and spacing, the disabled look, taps, what
// assistive technology hears, and screenshots in the build tree, dark and light.
#include "app/account/views/SsoButtons.h"
#include "app/kit/SystemAppearance.h"
#include "tests/support/Picture.h"

#include <QAccessible>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using account::SsoButton;
using account::SsoButtons;

QString outputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

SsoButtons::Options options(std::function<void()> google, std::function<void()> apple, bool showApple)
{
    SsoButtons::Options o;
    o.showApple = showApple;
    o.googleLabel = QStringLiteral("Continue with Google");
    o.appleLabel = QStringLiteral("Continue with Apple");
    o.onGoogle = std::move(google);
    o.onApple = std::move(apple);
    o.keyPrefix = QStringLiteral("first-open");
    return o;
}

TEST(SsoButtons, AColumnOfFullWidthButtonsGoogleFirstTwelveApart)
{
    SsoButtons both(options([] {}, [] {}, true));
    both.resize(360, both.sizeHint().height());
    both.show();
    auto *google = both.findChild<SsoButton *>(QStringLiteral("first-open-google"));
    auto *apple = both.findChild<SsoButton *>(QStringLiteral("first-open-apple"));
    ASSERT_TRUE(google && apple);
    EXPECT_EQ(google->geometry(), QRect(0, 0, 360, 50));
    EXPECT_EQ(apple->geometry(), QRect(0, 62, 360, 50));
    EXPECT_EQ(both.sizeHint().height(), 112) << "the column takes only the height it needs";

    // Linux has no Sign in with Apple: the desktop shows Google alone.
    SsoButtons googleOnly(options([] {}, {}, false));
    EXPECT_EQ(googleOnly.findChildren<SsoButton *>().size(), 1);
    EXPECT_EQ(googleOnly.sizeHint().height(), 50);
}

TEST(SsoButtons, ATapRunsTheActionAndNoActionMeansDisabled)
{
    int taps = 0;
    SsoButtons buttons(options([&] { ++taps; }, {}, true));
    buttons.resize(360, 112);
    buttons.show();
    auto *google = buttons.findChild<SsoButton *>(QStringLiteral("first-open-google"));
    auto *apple = buttons.findChild<SsoButton *>(QStringLiteral("first-open-apple"));
    QTest::mouseClick(google, Qt::LeftButton, {}, QPoint(300, 25));
    EXPECT_EQ(taps, 1) << "a tap anywhere on the button";
    EXPECT_TRUE(google->isEnabled());
    EXPECT_DOUBLE_EQ(google->shownOpacity(), 1.0);
    EXPECT_FALSE(apple->isEnabled());
    EXPECT_DOUBLE_EQ(apple->shownOpacity(), 0.5);
    QTest::mouseClick(apple, Qt::LeftButton);
    EXPECT_EQ(taps, 1);

    // Announced as one button with its label.
    QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(google);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->role(), QAccessible::Button);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Continue with Google"));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(apple)->state().disabled);
}

TEST(SsoButtons, ALongLabelIsCutWithAnEllipsisOnOneLine)
{
    SsoButtons::Options o = options([] {}, {}, false);
    o.googleLabel = QStringLiteral("Continuar con Google en este ordenador y en todos los demás dispositivos");
    SsoButtons narrow(o);
    narrow.resize(240, 50);
    narrow.show();
    EXPECT_EQ(narrow.findChild<SsoButton *>()->height(), 50);
    EXPECT_TRUE(narrow.grab().save(outputPath(QStringLiteral("sso-buttons-long-label.png"))));
}

TEST(SsoButtons, Screenshots)
{
    for (auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::applyAppearance(brightness);
        QWidget page;
        page.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&page);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(new SsoButtons(options([] {}, {}, true)));
        page.resize(400, 160);
        page.show();
        const char *shade = brightness == kit::Brightness::dark ? "dark" : "light";
        const QImage shot = page.grab().toImage();
        EXPECT_TRUE(shot.save(outputPath(QStringLiteral("sso-buttons-%1.png").arg(shade))));
        // The enabled button is set off from the page, its label readable; the two stand apart.
        auto *google = page.findChild<SsoButton *>(QStringLiteral("first-open-google"));
        EXPECT_TRUE(qv::test::standsOut(shot, &page, google)) << shade;
        EXPECT_TRUE(qv::test::legible(shot, &page, google)) << shade;
        EXPECT_TRUE(qv::test::apart(&page, google, page.findChild<SsoButton *>(QStringLiteral("first-open-apple"))))
            << shade;
    }
    kit::applyAppearance(kit::Brightness::dark);
}

} // namespace
