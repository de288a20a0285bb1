// The desk tiles kit's rules (columns, "ago" texts, phone geometry), the click recogniser, the
// tile's pencil and check box, and the list options' lines and choices.
#include "app/kit/T.h"
#include "app/hosts/ImportHosts.h"
#include "app/hosts/ListOptions.h"
#include "app/hosts/TilesTexts.h"
#include "app/hosts/service/AuditFindings.h"
#include "app/kit/ClickRecogniser.h"
#include "app/kit/DeskLists.h"
#include "app/kit/DeskTiles.h"
#include "data/DevicePrefs.h"
#include "data/agents/DT.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Identity.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(DeskTileRules, ColumnsKeepEveryTileAtLeast260Wide)
{
    struct Case {
        double width;
        int columns;
    };
    for (const Case c : {Case{0, 1}, Case{-50, 1}, Case{531, 1}, Case{531.9, 1}, Case{532, 2}, Case{803, 2},
                         Case{804, 3}, Case{1075, 3}, Case{1076, 4}, Case{2163, 7}, Case{2164, 8}, Case{100000, 8}})
        EXPECT_EQ(kit::deskTileColumns(c.width), c.columns) << c.width;
}

TEST(DeskTileRules, AgoTextsRoundDownToWholeUnits)
{
    const QDateTime now(QDate(2026, 12, 16), QTime(12, 0));
    struct Case {
        qint64 msAgo;
        const char *text;
    };
    const qint64 s = 1000, m = 60 * s, h = 60 * m;
    for (const Case c : {Case{59'900, "Just now"}, Case{60 * s, "1 min ago"}, Case{59 * m + 59 * s, "59 min ago"},
                         Case{60 * m, "1 h ago"}, Case{23 * h + 59 * m, "23 h ago"}, Case{24 * h, "1 d ago"},
                         Case{400 * 24 * h, "400 d ago"}, Case{-h, "Just now"}})
        EXPECT_EQ(kit::deskAgo(QStringLiteral("en"), now.addMSecs(-c.msAgo), std::nullopt, now),
                  QString::fromUtf8(c.text))
            << c.msAgo;
    EXPECT_EQ(kit::deskAgo(QStringLiteral("en"), std::nullopt, std::nullopt, now), QStringLiteral("Never"));
    EXPECT_EQ(kit::deskAgo(QStringLiteral("en"), std::nullopt, QStringLiteral("Never connected"), now),
              QStringLiteral("Never connected"));
    EXPECT_EQ(kit::deskAgo(QStringLiteral("fr"), now.addSecs(-3 * 3600), std::nullopt, now),
              QStringLiteral("il y a 3 h"));
}

TEST(DeskTileRules, PhoneGeometry)
{
    EXPECT_DOUBLE_EQ(kit::phoneTileHeight(true, 1.0), 146);
    EXPECT_DOUBLE_EQ(kit::phoneTileHeight(false, 1.0), 120);
    EXPECT_DOUBLE_EQ(kit::phoneTileHeight(true, 3.0), 68 * 2.4 + 78);
    EXPECT_DOUBLE_EQ(kit::phoneTileHeight(true, 0.8), 146);
    struct Case {
        double width, scale;
        int columns;
    };
    for (const Case c : {Case{339, 1.0, 1}, Case{339, 0.5, 1}, Case{2000, 1.36, 1}, Case{354, 1.0, 2},
                         Case{353, 1.0, 1}, Case{2000, 1.0, 6}})
        EXPECT_EQ(kit::phoneTileColumns(c.width, c.scale), c.columns) << c.width << " " << c.scale;
}

TEST(ClickNowRecogniser, TakesOnlyAPlainPrimaryClickThatStaysNear)
{
    int taps = 0;
    kit::ClickNow click;
    EXPECT_FALSE(click.isPointerAllowed(1)) << "without an action it never joins";
    click.onTap = [&] { ++taps; };
    EXPECT_TRUE(click.isPointerAllowed(Qt::LeftButton));
    EXPECT_FALSE(click.isPointerAllowed(Qt::RightButton));
    EXPECT_FALSE(click.isPointerAllowed(Qt::LeftButton | Qt::RightButton));
    struct Case {
        QPointF to;
        int taps;
    };
    for (const Case c : {Case{{18, 0}, 1}, Case{{18.1, 0}, 0}, Case{{0, 0}, 1}, Case{{12, 13}, 1}, Case{{13, 13}, 0}}) {
        taps = 0;
        click.addAllowedPointer({100, 100});
        click.move(QPointF(100, 100) + c.to);
        click.release();
        EXPECT_EQ(taps, c.taps) << c.to.x() << "," << c.to.y();
    }
    // Settled before the release: nothing until the release, then once.
    taps = 0;
    click.addAllowedPointer({0, 0});
    click.acceptGesture();
    EXPECT_EQ(taps, 0);
    click.release();
    EXPECT_EQ(taps, 1);
    click.cancel();
    EXPECT_FALSE(click.release());
    EXPECT_EQ(taps, 1);
}

struct TileClicks {
    int taps = 0, doubles = 0, menus = 0, edits = 0;
};

kit::DeskTile *clickTile(TileClicks &clicks, std::optional<bool> picked, bool withEdit, bool show = true)
{
    kit::DeskTile::Options o;
    o.icon = new kit::DeskTileIcon(kit::QvGlyph::server);
    o.title = QStringLiteral("web-1");
    o.subtitle = QStringLiteral("root@10.0.0.1");
    o.picked = picked;
    o.onTap = [&] { ++clicks.taps; };
    o.onDoubleTap = [&] { ++clicks.doubles; };
    o.onSecondaryTap = [&](QPoint) { ++clicks.menus; };
    if (withEdit) o.onEdit = [&] { ++clicks.edits; };
    o.editKey = QStringLiteral("server-edit-1");
    auto *tile = new kit::DeskTile(std::move(o));
    tile->resize(300, 92);
    if (show) tile->show();
    QCoreApplication::processEvents();
    return tile;
}

TEST(DeskTileViews, PencilClicksEditAtOnceAndPassOtherButtonsToTheTile)
{
    TileClicks clicks;
    std::unique_ptr<kit::DeskTile> tile(clickTile(clicks, std::nullopt, true, false));
    auto *pencil = tile->findChild<kit::DeskPencil *>(QStringLiteral("server-edit-1"));
    ASSERT_NE(pencil, nullptr);
    EXPECT_FALSE(pencil->shown()) << "only while hovered, selected or edited";
    tile->show();
    QCoreApplication::processEvents();
    pencil->setShown(true);
    const QPoint at = pencil->rect().center();
    QTest::mouseClick(pencil, Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks.edits, 1);
    // A double click as the platform delivers it: press, release, double click, release.
    QTest::mouseClick(pencil, Qt::LeftButton, {}, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, pencil->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(pencil, &twice);
    QTest::mouseRelease(pencil, Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks.edits, 3) << "the second press of a double click is one more click of the pencil";
    EXPECT_EQ(clicks.taps, 0);
    EXPECT_EQ(clicks.doubles, 0);
    QTest::mousePress(pencil, Qt::RightButton, {}, at);
    EXPECT_EQ(clicks.menus, 1) << "a secondary press reaches the tile's menu";
    QTest::mouseRelease(pencil, Qt::RightButton, {}, at);
    EXPECT_EQ(clicks.edits, 3);
    // On the tile itself: click selects, double click opens.
    QTest::mouseClick(tile.get(), Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_EQ(clicks.taps, 1);
}

TEST(DeskTileViews, SelectionModeShowsACheckBoxAndNeverThePencil)
{
    TileClicks clicks;
    std::unique_ptr<kit::DeskTile> tile(clickTile(clicks, false, true));
    EXPECT_NE(tile->findChild<QWidget *>(QStringLiteral("tile-check")), nullptr);
    EXPECT_EQ(tile->pencil(), nullptr);
    EXPECT_FALSE(tile->highlighted()) << "an unpicked tile";
    std::unique_ptr<kit::DeskTile> picked(clickTile(clicks, true, false));
    EXPECT_TRUE(picked->highlighted());
    EXPECT_EQ(picked->borderWidth(), 1.5);
    std::unique_ptr<kit::DeskTile> plain(clickTile(clicks, std::nullopt, false));
    EXPECT_EQ(plain->pencil(), nullptr) << "no edit action, no pencil";
    EXPECT_EQ(plain->borderWidth(), 1.0);
    plain->setBorderColor(QColor(Qt::red));
    EXPECT_EQ(plain->border(), QColor(Qt::red));
    EXPECT_EQ(plain->borderWidth(), 1.5);
}

// A tile's height is fixed, so its layout may give a two-line name a few pixels less than its
// height for width: every glyph still shows whole, descenders of the last line included.
TEST(DeskTileViews, ASqueezedNameKeepsItsDescenders)
{
    const auto ink = [](QWidget &widget) {
        QImage image(widget.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        widget.render(&image, {}, {}, QWidget::DrawChildren);
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) dark += qAlpha(image.pixel(x, y)) > 96;
        return dark;
    };
    kit::EntryName name(QStringLiteral("reporting replica gpg jpg yyy ggg ppp qqq"), kit::T::font(13, 600),
                        [] { return QColor(Qt::black); });
    const int width = 150;
    const int full = name.heightForWidth(width);
    ASSERT_GT(full, name.heightForWidth(2000)) << "two lines at this width";
    name.resize(width, full);
    const int whole = ink(name);
    name.resize(width, full - 4);
    EXPECT_GE(ink(name), whole * 0.99);
}

TEST(DeskTileViews, EntryNameShowsTheWholeNameOnlyWhenCut)
{
    kit::EntryName shortName(QStringLiteral("web"), QFont(), {});
    shortName.resize(200, 40);
    shortName.show();
    EXPECT_FALSE(shortName.cut());
    EXPECT_TRUE(shortName.toolTip().isEmpty());
    const QString longText = QStringLiteral("a very long server name that cannot fit in two lines of a narrow tile");
    kit::EntryName longName(longText, QFont(), {});
    longName.resize(90, 40);
    longName.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(longName.cut());
    EXPECT_EQ(longName.toolTip(), longText);
    // Widened, narrowed and widened again, past the widths it measured before: each width's own
    // lines, never another's.
    const int wide = longName.sizeHint().width() + 10;
    for (const int width : {wide, 90, 300, wide, 90}) {
        longName.resize(width, 40);
        EXPECT_EQ(longName.cut(), width == 90) << width;
        EXPECT_EQ(longName.toolTip(), width == 90 ? longText : QString()) << width;
    }
    EXPECT_GT(longName.heightForWidth(90), longName.heightForWidth(wide));
    EXPECT_EQ(longName.heightForWidth(wide), kit::EntryName(longText, QFont(), {}).heightForWidth(wide));
}

TEST(DeskTileViews, GridBuildsOnlyTheTilesInView)
{
    QScrollArea area;
    area.setWidgetResizable(true);
    int built = 0;
    auto *grid = new kit::DeskTileGrid(
        400,
        [&](int) {
            ++built;
            return new QWidget;
        },
        92);
    area.setWidget(grid);
    area.resize(560, 400);
    area.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->columns(), 2) << "544 px inside the scroll area";
    EXPECT_GT(built, 0);
    EXPECT_LT(built, 60) << "a screen or two of rows, not all 400 tiles";
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_NE(grid->tileAt(399), nullptr);
    EXPECT_EQ(grid->tileAt(200), nullptr);
}

class ListOptionsTest : public ::testing::Test {
protected:
    appdata::DevicePrefs prefs;
    std::vector<QString> keys(const vault::ListKind &kind,
                              const std::optional<std::vector<vault::ItemGroupBy>> &groupBys = std::nullopt)
    {
        std::vector<QString> out;
        for (const auto &line : hosts::listOptionLines(kind, groupBys, QStringLiteral("en"), prefs))
            if (line.kind == hosts::ListOptionLine::Kind::entry) out.push_back(line.key);
        return out;
    }
    bool has(const std::vector<QString> &list, const char *key) const
    {
        return std::find(list.begin(), list.end(), QString::fromLatin1(key)) != list.end();
    }
};

TEST_F(ListOptionsTest, OfferedSectionsFollowTheKindAndTheGrouping)
{
    const auto workgroups = keys(vault::ListKind::workgroups());
    EXPECT_FALSE(std::any_of(workgroups.begin(), workgroups.end(), [](const QString &k) {
        return k.startsWith(QStringLiteral("list-group-"));
    })) << "one grouping: no Group by";
    EXPECT_FALSE(has(workgroups, "list-show-this-mac")) << "only the hosts list has Show";
    EXPECT_FALSE(has(keys(vault::ListKind::keys()), "list-show-this-mac"));

    using G = vault::ItemGroupBy;
    const auto noTags = keys(vault::ListKind::servers(), std::vector<G>{G::group, G::none, G::environment});
    EXPECT_TRUE(has(noTags, "list-group-environment"));
    EXPECT_FALSE(has(noTags, "list-group-tag"));
    EXPECT_TRUE(has(keys(vault::ListKind::servers(), std::vector<G>{G::group, G::none, G::environment, G::tag}),
                    "list-group-tag"));
    EXPECT_TRUE(has(noTags, "list-servers-in-groups")) << "grouped by group (the default)";
    hosts::chooseListOption(vault::ListKind::servers(), QStringLiteral("list-group-environment"), prefs);
    const auto byEnvironment = keys(vault::ListKind::servers());
    EXPECT_TRUE(has(byEnvironment, "list-show-this-mac"));
    EXPECT_FALSE(has(byEnvironment, "list-servers-in-groups"));
    EXPECT_EQ(vault::ListChoices::of(vault::ListKind::keys(), prefs).groupBy, vault::ListKind::keys().defaultGroupBy)
        << "each kind keeps its own choice";
}

TEST_F(ListOptionsTest, ChoicesToggleAndRepeatsStoreNothing)
{
    int saves = 0;
    QObject::connect(&prefs, &appdata::DevicePrefs::changed, [&] { ++saves; });
    hosts::chooseListOption(vault::ListKind::servers(), QStringLiteral("list-servers-in-groups"), prefs);
    EXPECT_TRUE(prefs.serversInGroups);
    hosts::chooseListOption(vault::ListKind::servers(), QStringLiteral("list-servers-in-groups"), prefs);
    EXPECT_FALSE(prefs.serversInGroups);
    hosts::chooseListOption(vault::ListKind::servers(), QStringLiteral("list-show-this-mac"), prefs);
    EXPECT_FALSE(prefs.showThisMac);
    saves = 0;
    hosts::chooseListOption(vault::ListKind::servers(), QStringLiteral("list-sort-nameAsc"), prefs);
    EXPECT_EQ(saves, 0) << "the ticked sort again changes nothing";
    hosts::chooseListOption(vault::ListKind::servers(), QStringLiteral("list-sort-lastConnected"), prefs);
    hosts::chooseListOption(vault::ListKind::servers(), QStringLiteral("list-view-list"), prefs);
    EXPECT_EQ(saves, 2);
    const auto choice = vault::ListChoices::of(vault::ListKind::servers(), prefs);
    EXPECT_EQ(choice.sort, vault::ItemSort::lastConnected);
    EXPECT_EQ(choice.view, vault::ItemView::list);
    bool ticked = false;
    for (const auto &line :
         hosts::listOptionLines(vault::ListKind::servers(), std::nullopt, QStringLiteral("en"), prefs))
        if (line.key == QStringLiteral("list-sort-lastConnected")) ticked = line.ticked;
    EXPECT_TRUE(ticked);
    EXPECT_EQ(hosts::deskSortLabel(QStringLiteral("en"), vault::ItemSort::nameDesc), QStringLiteral("Name, Z to A"));
}

TEST(AuditWords, TitlesExplanationsAndOrder)
{
    const agents::DT en(QStringLiteral("en"));
    wire::AuditItem weak{
        "kex:x", 2, "Own title", "Own text.", "weak.kex", {"why.logjam"}, "diffie-hellman-group1-sha1"};
    EXPECT_EQ(hosts::auditTitle(en, weak), QStringLiteral("Weak key exchange offered: diffie-hellman-group1-sha1"));
    EXPECT_EQ(hosts::auditTitle(agents::DT(QStringLiteral("fr")), weak),
              QStringLiteral("Échange de clés faible proposé : diffie-hellman-group1-sha1"));
    wire::AuditItem unknown{"u", 1, "Something new", "Text.", "brand.new", {}, "v"};
    EXPECT_EQ(hosts::auditTitle(en, unknown), QStringLiteral("Something new"));
    wire::AuditItem both{"x", 1, "t", "Own text.", "k", {"why.rc4", "why.md5"}, ""};
    EXPECT_EQ(hosts::auditExplanation(agents::DT(QStringLiteral("it")), both),
              QStringLiteral("RC4 è compromesso. Usa MD5, che come hash è compromesso."));
    wire::AuditItem oneMissing{"x", 1, "t", "Own text.", "k", {"why.rc4", "zzz"}, ""};
    EXPECT_EQ(hosts::auditExplanation(en, oneMissing), QStringLiteral("Own text."));
    wire::AuditItem none{"x", 1, "t", "Own \x1b[31mtext.", "k", {}, ""};
    EXPECT_EQ(hosts::auditExplanation(en, none), QStringLiteral("Own text."));

    std::vector<wire::AuditItem> items{{"i0", 0}, {"r1", 1}, {"s1", 2}, {"i7", 7}, {"r2", 1}, {"s2", 2}};
    std::vector<std::string> order;
    for (const auto &item : hosts::sortedFindings(items)) order.push_back(item.id);
    EXPECT_EQ(order, (std::vector<std::string>{"s1", "s2", "r1", "r2", "i0", "i7"}));

    // What a hostile server sends: escape sequences, bidi overrides, controls, and far too much.
    const QString banner = QStringLiteral("SSH-2.0-Open\x1b[31mSSH\u202Eevil\u0007") + QString(5000, QLatin1Char('x'));
    const QString shown = hosts::shownServerText(banner, 255);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("SSH-2.0-OpenSSHevil")));
    EXPECT_EQ(shown.size(), 255);
    for (QChar c : shown) EXPECT_FALSE(c.unicode() < 0x20 || c.unicode() == 0x202E) << int(c.unicode());
}

} // namespace
