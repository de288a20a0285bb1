// The desktop's trash section and conflicts dialog, over a controller and a stand-in for the
// core's conflicts operations: what the rows show and which take actions, a restore and a
// purge asked first, a failed read with "Try again", a pair's buttons held while its choice
// runs; screenshots dark and light.

#include "app/kit/ButtonFrame.h"
#include "app/kit/ClampedText.h"
#include "app/kit/Motion.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "app/vaults/ConflictsView.h"
#include "app/vaults/TrashPage.h"
#include "core_api/CoreErrors.h"
#include "data/vault/AppData.h"
#include "data/vault/ConflictsSource.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Snippet.h"
#include "data/vault/SshKey.h"
#include "data/vaults/ConflictsList.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Picture.h"

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <nlohmann/json.hpp>

using testing_support::spinUntil;
using namespace std::chrono_literals;

namespace {

QString shotPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

// Turns of the loop in the order they come: a dialog's answer is a queued call posted before
// its route's deletion, so deletions are not sent ahead of it.
void settle()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

const QDateTime kNow(QDate(2026, 3, 2), QTime(12, 0), QTimeZone::utc());

// Inside what a page has replaced and deletes at the next turn.
bool gone(const QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (w->property("qv-deleted").toBool()) return true;
    return false;
}

class Gate final : public QObject {
    Q_OBJECT
public:
    bool closed = false;
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

class VaultViews : public testing::Test {
protected:
    void SetUp() override
    {
        kit::buildTheme();
        kit::Motion::setReduced(true);
        data.setDeviceClock([] { return kNow; });
        data.setTimeZone(QTimeZone::utc());
        data.setClockOffset(0ms);
        controller = std::make_unique<app::AppController>(data);
        saved = vault::ConflictsSource::current();
        auto &source = vault::ConflictsSource::current();
        source.pairs = [this]() -> QCoro::Task<std::vector<wire::ConflictPairItem>> {
            if (readFails) throw core::CoreError("0|the vault is locked");
            co_return std::vector<wire::ConflictPairItem>(pairs);
        };
        source.duplicates = [this]() -> QCoro::Task<std::vector<wire::DuplicateItem>> {
            co_return std::vector<wire::DuplicateItem>(duplicates);
        };
        source.resolve = [this](std::string id, std::string choice) -> QCoro::Task<void> {
            made.push_back(id + ":" + choice);
            if (gate.closed) co_await qCoro(&gate, &Gate::opened);
            if (choiceFails) throw core::CoreError("0|the change was refused");
        };
        source.merge = [this](std::string a, std::string b) -> QCoro::Task<void> {
            made.push_back("merge:" + a + ":" + b);
            co_return;
        };
        source.dismiss = [this](std::string a, std::string b) -> QCoro::Task<void> {
            made.push_back("dismiss:" + a + ":" + b);
            co_return;
        };
    }
    void TearDown() override
    {
        window.reset();
        controller.reset();
        vault::ConflictsSource::current() = saved;
        kit::T::usePalette(kit::Brightness::dark);
        kit::Motion::setReduced(false);
    }

    template<class Page> Page *show(QSize size)
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto *page = new Page(*controller);
        column->addWidget(page);
        window->show();
        QApplication::setActiveWindow(window.get());
        settle();
        return page;
    }
    template<class W = QWidget> W *find(const QString &key) const
    {
        for (W *w : window->findChildren<W *>(key))
            if (w->isVisibleTo(window.get()) && !gone(w)) return w;
        return nullptr;
    }
    // Clicks the button once it shows and takes clicks.
    void click(const QString &key)
    {
        QAbstractButton *button = nullptr;
        spinUntil(
            [&] {
                button = find<QAbstractButton>(key);
                return button && button->isEnabled();
            },
            3000);
        ASSERT_TRUE(button) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    void fillTrash()
    {
        auto host = std::make_shared<vault::Host>();
        host->label = QStringLiteral("orchard-web");
        host->trashedAt = kNow.addSecs(-3600);
        auto group = std::make_shared<vault::HostGroup>();
        group->label = QStringLiteral("Staging");
        group->trashedAt = kNow.addDays(-28);
        auto snippet = std::make_shared<vault::Snippet>();
        snippet->script = QStringLiteral("journalctl -fu nginx\nexit");
        snippet->trashedAt = kNow.addDays(-12);
        auto key = std::make_shared<vault::SshKey>();
        key->label = QStringLiteral("team deploy key");
        key->vaultId = QStringLiteral("team-1");
        key->trashedAt = kNow.addDays(-3);
        data.trashedHosts = {host};
        data.trashedGroups = {group};
        data.trashedSnippets = {snippet};
        data.trashedKeys = {key};
        data.setVaults({vault::VaultRef{QStringLiteral("team-1"), QStringLiteral("team_default"),
                                        QStringLiteral("Team"), QStringLiteral("Member")}});
    }
    void fillConflicts()
    {
        wire::ConflictPairItem pair;
        pair.id = "c1";
        pair.subject = "Server";
        pair.mine.json = nlohmann::json({{"label", "orchard-web"},
                                         {"address", "10.0.0.5"},
                                         {"port", 22},
                                         {"ssh_config", {{"proxy", {{"password", "Nested-Pw-1"}}}}}})
                             .dump();
        pair.mine.thisDevice = true;
        pair.other.json = nlohmann::json({{"label", "orchard-web (desk)"},
                                          {"address", "10.0.0.6"},
                                          {"port", 22},
                                          {"ssh_config", {{"proxy", {{"password", "Nested-Pw-2"}}}}}})
                              .dump();
        pair.other.deviceName = "desk";
        pair.other.changedAt = 1767225600000;
        wire::ConflictPairItem held;
        held.id = "c2";
        held.subject = "Command";
        held.mine.json = nlohmann::json({{"script", "uptime"}}).dump();
        held.mine.thisDevice = true;
        held.other.json = "{}";
        held.other.deleted = true;
        held.held = true;
        pairs = {pair, held};
        wire::DuplicateItem duplicate;
        duplicate.firstId = "h1";
        duplicate.secondId = "h2";
        duplicate.address = "twin.example";
        duplicate.port = 22;
        duplicate.firstJson = nlohmann::json({{"label", "twin"}}).dump();
        duplicate.secondJson = nlohmann::json({{"label", "twin copy"}}).dump();
        duplicates = {duplicate};
    }

    vault::AppData data;
    std::unique_ptr<app::AppController> controller;
    std::unique_ptr<QWidget> window;
    vault::ConflictsSource saved;
    std::vector<wire::ConflictPairItem> pairs;
    std::vector<wire::DuplicateItem> duplicates;
    std::vector<std::string> made;
    bool readFails = false;
    bool choiceFails = false;
    Gate gate;
};

QStringList cellsOf(QWidget *row)
{
    QStringList out;
    for (auto *text : row->findChildren<kit::CellText *>()) out << text->text();
    return out;
}

} // namespace

TEST_F(VaultViews, TheTrashListsItsRowsAndOnlyWritableOnesTakeActions)
{
    show<vaults::TrashPage>(QSize(1000, 420));
    EXPECT_TRUE(find(QStringLiteral("trash-empty")));
    fillTrash();
    data.changed();
    settle();
    EXPECT_FALSE(find(QStringLiteral("trash-empty")));
    auto *host = find(QStringLiteral("trash-orchard-web"));
    ASSERT_TRUE(host);
    EXPECT_EQ(cellsOf(host), (QStringList{"orchard-web", "Server", "30 days"}));
    ASSERT_TRUE(find(QStringLiteral("trash-team deploy key")));
    EXPECT_EQ(cellsOf(find(QStringLiteral("trash-journalctl -fu nginx"))),
              (QStringList{"journalctl -fu nginx", "Command", "18 days"}));
    EXPECT_EQ(cellsOf(find(QStringLiteral("trash-Staging")))[2], QStringLiteral("2 days"));
    EXPECT_FALSE(find(QStringLiteral("trash-restore-team deploy key"))) << "a member only reads the team vault";
    EXPECT_FALSE(find(QStringLiteral("trash-purge-team deploy key")));

    click(QStringLiteral("trash-restore-orchard-web"));
    EXPECT_FALSE(find(QStringLiteral("trash-orchard-web")));
    ASSERT_EQ(data.hosts.size(), 1u);

    // Delete now asks first; No keeps the item, Remove deletes it.
    click(QStringLiteral("trash-purge-Staging"));
    ASSERT_TRUE(find(QStringLiteral("remove-cancel")));
    click(QStringLiteral("remove-cancel"));
    ASSERT_EQ(data.trashedGroups.size(), 1u);
    click(QStringLiteral("trash-purge-Staging"));
    click(QStringLiteral("confirm-remove"));
    ASSERT_TRUE(spinUntil([&] { return data.trashedGroups.empty(); }));
    EXPECT_FALSE(find(QStringLiteral("trash-Staging")));
}

// The vault changes beside Staging while its Restore button has keyboard focus (a sync brings
// another trashed item, another's name changes, another is restored by a click, which takes the
// focus): Staging keeps its row, and the focus stays where nothing else took it.
TEST_F(VaultViews, AChangeToAnotherTrashedItemKeepsARow)
{
    fillTrash();
    show<vaults::TrashPage>(QSize(1000, 420));
    const QPointer<QWidget> row = find(QStringLiteral("trash-Staging"));
    const QPointer<QWidget> restore = find(QStringLiteral("trash-restore-Staging"));
    ASSERT_TRUE(row && restore);
    restore->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), restore.data());
    const struct {
        const char *name;
        bool focusStays;
        std::function<void()> change;
    } cases[] = {
        {"another item is trashed", true,
         [&] {
             auto host = std::make_shared<vault::Host>();
             host->label = QStringLiteral("orchard-db");
             host->trashedAt = kNow.addSecs(-60);
             data.trashedHosts.push_back(host);
             data.changed();
         }},
        {"another item is renamed", true,
         [&] {
             data.trashedSnippets.front()->label = QStringLiteral("follow nginx");
             data.changed();
         }},
        {"another item is restored", false, [&] { click(QStringLiteral("trash-restore-orchard-web")); }},
    };
    for (const auto &c : cases) {
        c.change();
        settle();
        EXPECT_EQ(find(QStringLiteral("trash-Staging")), row.data()) << c.name;
        if (c.focusStays) {
            EXPECT_EQ(QApplication::focusWidget(), restore.data()) << c.name;
        }
    }
    EXPECT_TRUE(find(QStringLiteral("trash-orchard-db")));
    EXPECT_TRUE(find(QStringLiteral("trash-follow nginx")));
    EXPECT_FALSE(find(QStringLiteral("trash-orchard-web")));
}

TEST_F(VaultViews, AFailedReadOffersTryAgainAndAPairHoldsItsButtonsWhileItsChoiceRuns)
{
    fillConflicts();
    readFails = true;
    show<vaults::ConflictsView>(QSize(780, 560));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("conflicts-load-error")) != nullptr; }));
    EXPECT_FALSE(find(QStringLiteral("loading"))) << "a failed first read does not spin for ever";
    readFails = false;
    click(QStringLiteral("conflicts-retry"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("conflict-c1")) != nullptr; }));
    EXPECT_FALSE(find(QStringLiteral("conflicts-load-error")));
    EXPECT_TRUE(find(QStringLiteral("conflict-read-only-c2")));
    EXPECT_FALSE(find(QStringLiteral("conflict-read-only-c1")));
    EXPECT_TRUE(find(QStringLiteral("conflict-other-c2-deleted")));
    EXPECT_TRUE(find(QStringLiteral("duplicate-h2")));
    EXPECT_FALSE(find(QStringLiteral("conflicts-empty")));
    // No text on screen holds the nested proxy password.
    for (auto *label : window->findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("Nested-Pw"))) << label->text().toStdString();
    for (auto *text : window->findChildren<kit::ClampedText *>())
        EXPECT_FALSE(text->text().contains(QStringLiteral("Nested-Pw"))) << text->text().toStdString();

    gate.closed = true;
    click(QStringLiteral("keep-both-c1"));
    ASSERT_EQ(made, std::vector<std::string>{"c1:both"});
    for (const char *key : {"keep-this-c1", "keep-other-c1", "keep-both-c1"})
        EXPECT_FALSE(find<QAbstractButton>(QLatin1String(key))->isEnabled()) << key;
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("keep-this-c2"))->isEnabled()) << "other pairs stay free";
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("keep-this-c1")), Qt::LeftButton);
    settle();
    EXPECT_EQ(made.size(), 1u) << "a second press starts nothing";
    choiceFails = true;
    gate.open();
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("conflicts-action-error")) != nullptr; }));
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("keep-this-c1"))->isEnabled());
    click(QStringLiteral("merge-h2"));
    ASSERT_TRUE(spinUntil([&] { return made.size() == 2; }));
    EXPECT_EQ(made.back(), "merge:h1:h2");
    click(QStringLiteral("not-same-h2"));
    ASSERT_TRUE(spinUntil([&] { return made.size() == 3; }));
    EXPECT_EQ(made.back(), "dismiss:h1:h2");
}

TEST_F(VaultViews, AChangeToAnotherConflictKeepsACard)
{
    fillConflicts();
    show<vaults::ConflictsView>(QSize(780, 560));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("duplicate-h2")) != nullptr; }));
    const QPointer<QWidget> pressed = find(QStringLiteral("conflict-c1"));
    const QPointer<QWidget> card = find(QStringLiteral("conflict-c2"));
    const QPointer<QWidget> duplicate = find(QStringLiteral("duplicate-h2"));
    ASSERT_TRUE(pressed && card && duplicate);
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"another pair's choice starts",
         [&] {
             gate.closed = true;
             click(QStringLiteral("keep-this-c1"));
             EXPECT_EQ(find(QStringLiteral("conflict-c1")), pressed.data()) << "the pressed card holds in place";
             EXPECT_FALSE(find<QAbstractButton>(QStringLiteral("keep-other-c1"))->isEnabled());
         }},
        {"another pair is resolved and the list read again",
         [&] {
             pairs.erase(pairs.begin());
             gate.open();
             ASSERT_TRUE(spinUntil([&] { return !find(QStringLiteral("conflict-c1")); }));
         }},
        {"a duplicate's choice runs",
         [&] {
             click(QStringLiteral("merge-h2"));
             ASSERT_TRUE(spinUntil([&] { return made.size() == 2; }));
         }},
    };
    for (const auto &c : cases) {
        c.change();
        settle();
        EXPECT_EQ(find(QStringLiteral("conflict-c2")), card.data()) << c.name;
        EXPECT_EQ(find(QStringLiteral("duplicate-h2")), duplicate.data()) << c.name;
        EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("keep-this-c2"))->isEnabled()) << c.name;
    }
}

TEST_F(VaultViews, NoConflictsStillShowsTheDuplicates)
{
    fillConflicts();
    pairs.clear();
    show<vaults::ConflictsView>(QSize(780, 560));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("conflicts-empty")) != nullptr; }));
    EXPECT_TRUE(find(QStringLiteral("duplicate-h2")));
}

TEST_F(VaultViews, ALongConflictListMakesItsCardsAsTheyScrollIntoReachAndKeepsThemOnARebuild)
{
    fillConflicts();
    const wire::ConflictPairItem first = pairs.front();
    pairs.clear();
    for (int i = 0; i < 40; ++i) {
        wire::ConflictPairItem pair = first;
        pair.id = "p" + std::to_string(i);
        pairs.push_back(pair);
    }
    auto *view = show<vaults::ConflictsView>(QSize(780, 560));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("conflict-p0")) != nullptr; }));
    settle();
    // What the list replaced is gone from the frame at once, though deleted later.
    for (auto *arc : window->findChildren<kit::LoadingArc *>())
        EXPECT_FALSE(arc->isVisibleTo(window.get())) << "the loading arc stays over the list";
    const int firstMade = view->builtCards();
    EXPECT_GE(firstMade, 2) << "the first page is filled";
    EXPECT_LT(firstMade, 40) << "the rest waits until it is scrolled to";
    EXPECT_FALSE(find(QStringLiteral("duplicate-h2"))) << "the duplicates follow the last pair";
    auto *bar = find<QScrollArea>(QStringLiteral("conflicts-list"))->verticalScrollBar();
    ASSERT_TRUE(spinUntil([&] {
        bar->setValue(bar->maximum());
        return view->builtCards() == 40 && find(QStringLiteral("duplicate-h2")) != nullptr;
    }));
    EXPECT_TRUE(find(QStringLiteral("conflict-p39")));
    EXPECT_EQ(view->findChildren<QWidget *>(QStringLiteral("duplicate-h2")).size(), 1) << "the duplicates come once";

    // A choice reads the list again; the cards made stay made, so the place in the list holds.
    pairs.erase(pairs.begin());
    click(QStringLiteral("keep-this-p0"));
    ASSERT_TRUE(spinUntil([&] { return !find(QStringLiteral("conflict-p0")); }));
    EXPECT_EQ(view->builtCards(), 39);
    EXPECT_TRUE(find(QStringLiteral("duplicate-h2")));
}

TEST(ClampedText, LinesAtAWidthAsATable)
{
    kit::buildTheme();
    const QString longText = QStringLiteral("proxy.internal.example.net jump01 jump02 jump03 jump04 jump05 jump06");
    struct Case {
        QString text;
        int maxLines;
        int width;
        QStringList lines; // empty: only counted and checked below
        int count;
    };
    const std::vector<Case> cases{
        {QStringLiteral("10.0.0.5"), 4, 300, {QStringLiteral("10.0.0.5")}, 1},
        {QStringLiteral("  padded  "), 4, 300, {QStringLiteral("padded")}, 1},
        {QStringLiteral("one\ntwo"), 4, 300, {QStringLiteral("one"), QStringLiteral("two")}, 2},
        {longText, 4, 2000, {longText}, 1},
        {longText, 2, 90, {}, 2},
        {longText, 1, 90, {}, 1},
    };
    // Each text on its own, and with the one-line shapes of a view that shows it twice.
    const auto shapes = std::make_shared<kit::OneLineShapes>();
    for (const auto &shared : {std::shared_ptr<kit::OneLineShapes>(), shapes, shapes})
        for (const Case &c : cases) {
            kit::ClampedText text(c.text, kit::T::font(12.5), &kit::T::text, c.maxLines, shared);
            text.resize(c.width, 40);
            // Asked twice, as a layout asks: the second answer is the first.
            const QStringList lines = text.shownLines();
            EXPECT_EQ(text.shownLines(), lines) << c.text.toStdString();
            ASSERT_EQ(lines.size(), c.count) << c.text.toStdString() << " at " << c.width;
            if (!c.lines.isEmpty()) EXPECT_EQ(lines, c.lines) << c.text.toStdString();
            else EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << "the last line shown is cut";
            EXPECT_EQ(text.heightForWidth(c.width),
                      int(std::ceil(QFontMetricsF(kit::T::font(12.5)).lineSpacing() * double(c.count))));
        }
    // One text asked at one width, then another, then the first again.
    kit::ClampedText text(longText, kit::T::font(12.5), &kit::T::text, 4);
    EXPECT_EQ(text.heightForWidth(2000), text.heightForWidth(2000));
    const int wide = text.heightForWidth(2000);
    EXPECT_GT(text.heightForWidth(90), wide);
    EXPECT_EQ(text.heightForWidth(2000), wide);
}

TEST(ClampedText, PaintsTheGlyphsDrawTextWould)
{
    // A text whole on its line is painted from the one shaping it was measured by; a cut one is
    // shaped again. Either way, the pixels of drawText.
    kit::buildTheme();
    const auto shapes = std::make_shared<kit::OneLineShapes>();
    for (const int width : {400, 60}) {
        const QFont font = kit::T::font(14, 600);
        kit::ClampedText text(QStringLiteral("orchard-web (desk)"), font, &kit::T::text, 1, shapes);
        text.resize(width, text.heightForWidth(width));
        QImage painted(text.size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::white);
        text.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
        QImage drawn(text.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::white);
        {
            QPainter p(&drawn);
            p.setFont(font);
            p.setPen(kit::T::text());
            p.drawText(QPointF(0, QFontMetricsF(font).ascent()), text.shownLines().value(0));
        }
        EXPECT_EQ(painted, drawn) << "at " << width;
    }
}

TEST_F(VaultViews, TheConflictsDialogOpensAndCloses)
{
    fillConflicts();
    // Each brightness gets a dialog of its own, as the app builds one after the appearance is set.
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        window = std::make_unique<QWidget>();
        window->resize(1100, 720);
        window->show();
        settle();
        bool closed = false;
        [](QWidget *context, app::OpenVault &vault, bool &done) -> QCoro::Task<void> {
            co_await vaults::showConflicts(context, vault);
            done = true;
        }(window.get(), *controller, closed);
        ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("conflict-c1")) != nullptr; }));
        settle();
        EXPECT_TRUE(window->grab().save(shotPath(
            QStringLiteral("conflicts-dialog-") +
            (brightness == kit::Brightness::dark ? QStringLiteral("dark.png") : QStringLiteral("light.png")))));
        click(QStringLiteral("conflicts-close"));
        ASSERT_TRUE(spinUntil([&] { return closed; }));
        window.reset();
    }
}

TEST_F(VaultViews, TrashScreenshotsDarkAndLight)
{
    fillTrash();
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        show<vaults::TrashPage>(QSize(1000, 360));
        const char *shade = brightness == kit::Brightness::dark ? "dark" : "light";
        const QImage shot = window->grab().toImage();
        EXPECT_TRUE(shot.save(shotPath(QStringLiteral("trash-page-%1.png").arg(shade))));
        // A row's name, kind and time left and both its buttons are readable in the window.
        QWidget *row = find(QStringLiteral("trash-orchard-web"));
        ASSERT_TRUE(row);
        for (QWidget *cell : row->findChildren<kit::CellText *>())
            EXPECT_TRUE(qv::test::legible(shot, window.get(), cell)) << shade;
        for (const char *button : {"trash-restore-orchard-web", "trash-purge-orchard-web"})
            EXPECT_TRUE(qv::test::legible(shot, window.get(), find(QLatin1String(button)))) << button << shade;
        EXPECT_TRUE(qv::test::legible(shot, window.get(), find(QStringLiteral("trash-note")))) << shade;
        window.reset();
    }
}

#include "VaultViewsTest.moc"
