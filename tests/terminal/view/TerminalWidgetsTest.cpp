// The shared-terminal pieces, the fitted terminal, the theme sample and the connecting curtain,
// with screenshots of the curtain and the sample for a person to look at.
#include "tests/terminal/session/FakeSessionCore.h"
#include "tests/terminal/session/SessionFrames.h"

#include "terminal/ConnectSteps.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/ConnectCurtain.h"
#include "terminal/view/FittedTerminal.h"
#include "terminal/view/PointerThrottle.h"
#include "terminal/view/ShareCursorsLayer.h"
#include "terminal/view/SharePointerArea.h"
#include "terminal/view/TerminalSample.h"

#include "tests/support/AwaitTask.h"

#include <QDir>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace terminal;
using namespace session_frames;
using testing_support::spinUntil;

namespace {

QString widgetsOutputPath(const char *name)
{
    return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(QString::fromLatin1(name));
}

struct FakeSession {
    std::shared_ptr<FakeSessionCore> core = std::make_shared<FakeSessionCore>();
    TerminalSession session{QStringLiteral("web-1"), TerminalFont{}, TerminalTheme::defaultTheme(), core};

    void open(Spec frame = {})
    {
        session.openLocal();
        QCoreApplication::processEvents();
        core->stream.push(wire::TerminalEventConnected{});
        core->stream.push(frameEvent(frame));
    }
};

TEST(ShareCursors, ColoursAndInitials)
{
    EXPECT_EQ(share_cursors::shareColorOf(QString()), QColor::fromRgba(0xFFE8AE45));
    for (const char *id : {"a", "guest-1", "8c3f-11", "zz"}) {
        const QColor c = share_cursors::shareColorOf(QString::fromLatin1(id));
        EXPECT_NE(c, QColor::fromRgba(0xFFE8AE45)) << id;
        EXPECT_EQ(c, share_cursors::shareColorOf(QString::fromLatin1(id))) << id;
    }
    const std::pair<QString, QString> initials[] = {
        {QStringLiteral("  ada "), QStringLiteral("A")},
        {QStringLiteral("   "), QStringLiteral("?")},
        {QString(), QStringLiteral("?")},
        {QStringLiteral("😀 smile"), QStringLiteral("😀")},
        {QStringLiteral("élise"), QStringLiteral("É")},
    };
    for (const auto &[name, initial] : initials)
        EXPECT_EQ(share_cursors::shareInitial(name), initial) << name.toStdString();
}

TEST(ShareCursors, PlacementFollowsTheCellAndHidesWhenScrolledBack)
{
    FakeSession f;
    f.open({.cols = 80, .rows = 24, .cursorRow = 5, .cursorCol = 7});
    ShareCursorsLayer layer(&f.session);
    layer.setInsets({10, 4, 0, 0});
    const CellMetrics m = f.session.renderer().metrics(layer.devicePixelRatioF());

    const auto looking = layer.placementOf({QStringLiteral("g"), QStringLiteral("Ann"), 3, 2, false});
    ASSERT_TRUE(looking.has_value());
    EXPECT_DOUBLE_EQ(looking->cell.left(), 10 + 2 * m.width - 1);
    EXPECT_LT(looking->badge.bottom(), looking->cell.top() + 1) << "above the cell";
    const auto top = layer.placementOf({QStringLiteral("g"), std::nullopt, 0, 2, false});
    ASSERT_TRUE(top.has_value());
    EXPECT_GT(top->badge.top(), top->cell.top() + m.height) << "below a cell on the first row";
    const auto typing = layer.placementOf({QStringLiteral("g"), std::nullopt, std::nullopt, std::nullopt, true});
    ASSERT_TRUE(typing.has_value());
    EXPECT_DOUBLE_EQ(typing->cell.top(), 4 + 5 * m.height - 1) << "on the cursor cell";
    EXPECT_FALSE(layer.placementOf({QStringLiteral("g"), std::nullopt, 30, 2, false}).has_value())
        << "outside the grid";

    f.core->stream.push(frameEvent({.cols = 80, .rows = 24, .cursorRow = -1}));
    EXPECT_FALSE(layer.placementOf({QStringLiteral("g"), std::nullopt, std::nullopt, std::nullopt, true}).has_value())
        << "typing while the cursor is hidden";
    f.core->stream.push(frameEvent({.cols = 80, .rows = 24, .offset = 3, .scrollback = 10}));
    EXPECT_FALSE(layer.placementOf({QStringLiteral("g"), std::nullopt, 3, 2, false}).has_value()) << "scrolled back";
}

TEST(ShareCursors, PointerAreaReportsCellsOnceAndClearsWhenLeaving)
{
    FakeSession f;
    f.open();
    TerminalView view(&f.session);
    view.resize(700, 420);
    view.show();
    std::vector<std::pair<std::optional<int>, std::optional<int>>> points;
    SharePointerArea area(&view, [&](std::optional<int> r, std::optional<int> c) { points.emplace_back(r, c); });
    const CellMetrics m = view.cellMetrics();
    area.pointAt(QPointF(2.5 * m.width, 1.5 * m.height));
    area.pointAt(QPointF(2.6 * m.width, 1.4 * m.height));
    area.pointAt(QPointF(-5, 3));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], std::make_pair(std::optional<int>(1), std::optional<int>(2)));
    EXPECT_FALSE(points[1].first.has_value());
}

TEST(ShareCursors, ThrottlePassesTheFirstAtOnceAndTheLastOfABurst)
{
    std::vector<int> rows;
    PointerThrottle throttle([&](std::optional<int> row, std::optional<int>) { rows.push_back(row.value_or(-1)); });
    for (int i = 0; i < 10; ++i) throttle.call(i, 0);
    EXPECT_EQ(rows, std::vector<int>{0});
    ASSERT_TRUE(spinUntil([&] { return rows.size() == 2; }, 2000));
    EXPECT_EQ(rows.back(), 9);
}

TEST(FittedTerminal, ScalesDownToItsBoxWithBadgesOfAboutTheSameSize)
{
    FakeSession f;
    f.open();
    FittedTerminal fitted(&f.session, 80, 24);
    fitted.setCursors(std::vector<ShareCursor>{{QStringLiteral("g"), QStringLiteral("Ann"), 1, 1, false}});
    const QSizeF natural = fitted.naturalSize();
    fitted.resize(int(natural.width() / 2), int(natural.height()));
    fitted.show();
    QCoreApplication::processEvents();
    EXPECT_NEAR(fitted.fitScale(), 0.5, 0.01);
    EXPECT_NEAR(fitted.badgeSize(), 30, 0.7);
    QCoreApplication::processEvents();
    EXPECT_EQ(fitted.view().gridColumns(), 80);
    EXPECT_EQ(fitted.view().gridRows(), 24);

    fitted.resize(int(natural.width() * 2), int(natural.height() * 2));
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(fitted.fitScale(), 1.0) << "never scaled up";
    EXPECT_DOUBLE_EQ(fitted.badgeSize(), 15);
}

TEST(FittedTerminal, AReadableFontSizeIsTheLeastScaleAndAsksForTheRoom)
{
    FakeSession f;
    f.open();
    FittedTerminal fitted(&f.session, 180, 30);
    const double font = f.session.renderer().font().size;
    const QSizeF natural = fitted.naturalSize();
    fitted.resize(int(natural.width() / 3), int(natural.height()));
    fitted.show();
    QCoreApplication::processEvents();
    EXPECT_NEAR(fitted.fitScale(), 1.0 / 3, 0.01) << "without one, scaled to fit however small";
    fitted.setReadableFontSize(font / 2);
    EXPECT_DOUBLE_EQ(fitted.leastScale(), 0.5);
    EXPECT_DOUBLE_EQ(fitted.fitScale(), 0.5);
    EXPECT_EQ(fitted.minimumSizeHint(),
              QSize(int(std::ceil(natural.width() / 2)), int(std::ceil(natural.height() / 2))));
    EXPECT_EQ(fitted.view().width(), int(std::ceil(natural.width() / 2))) << "wider than its box";
    fitted.resize(int(natural.width() * 0.8), int(natural.height()));
    QCoreApplication::processEvents();
    EXPECT_NEAR(fitted.fitScale(), 0.8, 0.01) << "above the least scale it still fits";
    fitted.setReadableFontSize(font * 2);
    EXPECT_DOUBLE_EQ(fitted.leastScale(), 1.0) << "never scaled up";
}

TEST(TerminalSample, ColoursAndAPicture)
{
    TerminalTheme theme = TerminalTheme::defaultTheme();
    theme.input.reset();
    TerminalSample sample(theme, TerminalFont{});
    const TerminalSample::Piece typed{QStringLiteral("ls -la"), -1, false, true};
    EXPECT_EQ(sample.colourOf(typed), theme.foreground) << "without an input colour, typed text is the foreground";
    theme.input = QColor(0x12, 0x34, 0x56);
    sample.setTheme(theme);
    EXPECT_EQ(sample.colourOf(typed), *theme.input);
    EXPECT_EQ(sample.colourOf({QStringLiteral("error:"), 1, true}), theme.palette[1]);

    sample.setTheme(TerminalTheme::defaultTheme());
    sample.setBorderColor(QColor(255, 255, 255, 60));
    sample.resize(sample.sizeHint());
    EXPECT_TRUE(sample.grab().save(widgetsOutputPath("terminal-sample.png")));
    sample.resize(140, sample.sizeHint().height());
    EXPECT_TRUE(sample.grab().save(widgetsOutputPath("terminal-sample-narrow.png"))) << "clipped, not wrapped";
}

TEST(ConnectCurtain, FollowsTheStagesAndHidesOnceConnected)
{
    FakeSession f;
    ConnectCurtain curtain(&f.session);
    curtain.resize(760, 420);
    f.session.openLocal();
    QCoreApplication::processEvents();
    f.core->stream.push(wire::TerminalEventStage{"Checking the key of web-1.example.com"});
    curtain.show();
    EXPECT_EQ(curtain.currentStep(), int(ConnectStep::verify));
    EXPECT_TRUE(curtain.isVisible());
    EXPECT_TRUE(curtain.grab().save(widgetsOutputPath("connect-curtain.png")));
    curtain.setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(curtain.stepNames().value(3), QStringLiteral("Se connecter"));
    f.core->stream.push(wire::TerminalEventConnected{});
    EXPECT_FALSE(curtain.isVisible());
}

} // namespace
