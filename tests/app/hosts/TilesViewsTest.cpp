// The small views and dialogs of the hosts page's tiles over an in-memory model and a fake
// controller core: audit cells and the findings dialog, tag chips, headings, the connection dot,
// dropping hosts on group tiles, the vault question of imports and the list options button.
#include "app/kit/T.h"
#include "app/hosts/ConnectionMarks.h"
#include "app/hosts/DeskTagChip.h"
#include "app/hosts/HostList.h"
#include "app/hosts/HostTiles.h"
#include "app/hosts/HostsPage.h"
#include "app/hosts/ImportHosts.h"
#include "app/hosts/ListOptions.h"
#include "app/hosts/ServerAuditView.h"
#include "app/hosts/TagChips.h"
#include "app/hosts/TilesJoin.h"
#include "app/hosts/TilesTexts.h"
#include "app/hosts/views/UnencryptedBadge.h"
#include "app/kit/DeskTiles.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Motion.h"
#include "app/kit/Rows.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "data/DevicePrefs.h"
#include "data/imports/ImportMerge.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Identity.h"
#include "data/vault/ListChoices.h"
#include "data/vault/VaultRef.h"
#include "terminal/session/TerminalSession.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/KeptPoint.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTest>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

struct ViewsWorld : ::testing::Test {
    vault::AppData data;
    app::AppController controller{data};
    std::shared_ptr<FakeControllerCore> core = std::make_shared<FakeControllerCore>();
    QWidget window;

    void SetUp() override
    {
        kit::Motion::setReduced(true);
        kit::buildTheme();
        controller.setControllerCore(core);
        window.resize(900, 700);
        new QVBoxLayout(&window);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    void TearDown() override { kit::Motion::setReduced(false); }
    template<class W> W *shownChild(const QString &name)
    {
        for (W *w : window.findChildren<W *>(name))
            if (w->isVisibleTo(&window)) return w;
        return nullptr;
    }

    std::shared_ptr<vault::Host> addHost(const char *label, const char *address = "10.0.0.1")
    {
        auto host = std::make_shared<vault::Host>();
        host->label = QString::fromLatin1(label);
        host->address = QString::fromLatin1(address);
        data.hosts.push_back(host);
        return host;
    }
    void audit(const std::shared_ptr<vault::Host> &host, std::vector<uint8_t> severities)
    {
        wire::ServerAudit report;
        report.banner = "SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3";
        int i = 0;
        for (uint8_t severity : severities)
            report.items.push_back(wire::AuditItem{"f" + std::to_string(i++), severity, "Finding", "Why."});
        core->audit = report;
        awaitTask(controller.checkServer(host));
    }
};

TEST_F(ViewsWorld, AuditCellsCountAndOnlyFinishedReportsOpen)
{
    auto host = addHost("db");
    EXPECT_EQ(hosts::auditCellOf(controller, host->id).text, QStringLiteral("Not checked"));
    std::unique_ptr<QWidget> plain(hosts::securityCell(controller, host));
    EXPECT_NE(qobject_cast<kit::CellText *>(plain.get()), nullptr) << "plain text, no click";

    struct Case {
        std::vector<uint8_t> severities;
        const char *text;
        hosts::AuditCell::Tone tone;
    };
    for (const Case &c : {Case{{2, 1, 1, 1}, "1 serious", hosts::AuditCell::Tone::danger},
                          Case{{1, 0, 1}, "2 to review", hosts::AuditCell::Tone::warning},
                          Case{{0, 0, 0}, "No issues", hosts::AuditCell::Tone::good},
                          Case{{}, "No issues", hosts::AuditCell::Tone::good}}) {
        audit(host, c.severities);
        const auto cell = hosts::auditCellOf(controller, host->id);
        EXPECT_EQ(cell.text, QString::fromLatin1(c.text));
        EXPECT_EQ(cell.tone, c.tone);
        EXPECT_TRUE(cell.opens);
    }
    core->audit.reset();
    awaitTask(controller.checkServer(host));
    EXPECT_EQ(hosts::auditCellOf(controller, host->id).text, QStringLiteral("Could not check"));
    EXPECT_FALSE(hosts::auditCellOf(controller, host->id).opens);
}

TEST_F(ViewsWorld, FindingsDialogListsEveryFindingAndCloses)
{
    auto host = addHost("db");
    audit(host, {0, 2, 0});
    std::unique_ptr<QWidget> content(hosts::auditContent(controller, *host));
    ASSERT_NE(content, nullptr);
    EXPECT_NE(content->findChild<QWidget *>(QStringLiteral("audit-finding-2")), nullptr);
    EXPECT_EQ(content->findChild<QLabel *>(QStringLiteral("audit-nothing")), nullptr);

    audit(host, {});
    auto running = std::make_shared<bool>(true);
    [](QWidget *w, app::AppController &c, std::shared_ptr<vault::Host> h,
       std::shared_ptr<bool> flag) -> QCoro::Task<void> {
        co_await hosts::showAudit(w, c, h);
        *flag = false;
    }(&window, controller, host, running);
    QCoreApplication::processEvents();
    auto *card = window.findChild<QWidget *>(QStringLiteral("audit-dialog"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->findChild<QLabel *>(QStringLiteral("audit-nothing"))->text() ==
                QStringLiteral("Nothing to review."));
    QTest::mouseClick(card->findChild<QWidget *>(QStringLiteral("audit-close")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !*running; }));

    // Never audited: no dialog at all.
    auto other = addHost("web");
    awaitTask(hosts::showAudit(&window, controller, other));
    EXPECT_EQ(hosts::auditContent(controller, *other), nullptr);
}

TEST_F(ViewsWorld, TheListsSecurityCountOpensTheFindings)
{
    const testing_support::KeptPoint<hosts::PageViews> keptViews{hosts::pageViews()};
    hosts::joinTilesToPage();
    auto &prefs = appdata::DevicePrefs::shared();
    const auto keptChoices = prefs.listViews2;
    prefs.listViews2.insert(vault::ListKind::servers().id, QStringLiteral("list"));
    auto checked = addHost("db");
    auto unchecked = addHost("web", "10.0.0.2");
    audit(checked, {2, 1});
    window.resize(1200, 600);
    auto *page = new hosts::HostsPage(controller);
    window.layout()->addWidget(page);
    QCoreApplication::processEvents();
    page->rebuild();
    hosts::HostList &list = *page->list();
    const QRect count = list.rectOf(QStringLiteral("security-server-") + checked->id);
    const QRect plain = list.rectOf(QStringLiteral("security-server-") + unchecked->id);
    ASSERT_FALSE(count.isEmpty());
    ASSERT_FALSE(plain.isEmpty());
    const auto dialog = [this] { return window.findChild<QWidget *>(QStringLiteral("audit-dialog")); };
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, plain.center());
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog(), nullptr) << "\"Not checked\" is plain text";
    EXPECT_EQ(page->selectedId().value_or(QString()), unchecked->id) << "the click selects the row instead";
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, count.center());
    ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->findChildren<QWidget *>(QStringLiteral("audit-bar")).size(), 2);
    QPointer<QWidget> card = dialog();
    QTest::mouseClick(card->findChild<QWidget *>(QStringLiteral("audit-close")), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return !card || !card->isVisibleTo(&window); }));
    delete page;
    prefs.listViews2 = keptChoices;
}

TEST_F(ViewsWorld, ServerTilesStartWithTheirVaultWhileSharedVaultsAreListed)
{
    const testing_support::KeptPoint<hosts::PageViews> keptViews{hosts::pageViews()};
    hosts::joinTilesToPage();
    const auto vaultRef = [](const char *id, const char *kind, const char *name) {
        vault::VaultRef v;
        v.id = QString::fromLatin1(id);
        v.kind = QString::fromLatin1(kind);
        v.name = QString::fromLatin1(name);
        v.role = QStringLiteral("Owner");
        return v;
    };
    auto own = addHost("db");
    auto shared = addHost("web", "10.0.0.2");
    shared->vaultId = QStringLiteral("s1");
    const auto subtitle = [this](const std::shared_ptr<vault::Host> &host) {
        auto *tile = window.findChild<kit::DeskTile *>(QStringLiteral("server-") + host->id);
        return tile ? tile->options().subtitle : QStringLiteral("(no tile)");
    };
    auto *page = new hosts::HostsPage(controller);
    window.layout()->addWidget(page);
    QCoreApplication::processEvents();
    EXPECT_EQ(subtitle(own), QStringLiteral("10.0.0.1")) << "one vault: no vault named";
    data.setVaults({vaultRef("p", "personal", ""), vaultRef("s1", "shared", "Ops")});
    page->rebuild();
    QCoreApplication::processEvents();
    EXPECT_EQ(subtitle(own), QStringLiteral("Personal · 10.0.0.1"));
    EXPECT_EQ(subtitle(shared), QStringLiteral("Ops · 10.0.0.2"));
    delete page;
}

TEST_F(ViewsWorld, ChipsHeadingsBadgeAndDot)
{
    hosts::DeskTagChip chip(QStringLiteral("db"), true, [] {});
    EXPECT_EQ(chip.border(), kit::T::amber());
    EXPECT_EQ(chip.fill(), kit::T::amberWash()) << "selected keeps its wash, hovered or not";
    hosts::DeskTagChip off(QStringLiteral("web"), false, [] {});
    EXPECT_EQ(off.border(), kit::T::line());
    EXPECT_EQ(off.fill().alpha(), 0);

    EXPECT_EQ(hosts::ListHeading(hosts::ListHeading::Kind::picker, QStringLiteral("Recent"), 3).shownTitle(),
              QStringLiteral("RECENT"));
    EXPECT_EQ(hosts::ListHeading(hosts::ListHeading::Kind::newTab, QStringLiteral("Recent")).shownTitle(),
              QStringLiteral("Recent"));
    // The badge carries its own texts: each language's, and English for any other.
    const std::pair<const char *, const char *> badges[] = {{"en", "Unencrypted"},
                                                            {"es", "Sin cifrar"},
                                                            {"fr", "Non chiffré"},
                                                            {"it", "Non cifrato"},
                                                            {"de", "Unencrypted"}};
    for (const auto &[language, text] : badges)
        EXPECT_EQ(hosts::UnencryptedBadge(QString::fromLatin1(language)).text(), QString::fromUtf8(text)) << language;

    const hosts::TilesTexts en(QStringLiteral("en"));
    EXPECT_EQ(en.count(QStringLiteral("conflicts"), 1), QStringLiteral("1 conflict"));
    EXPECT_EQ(en.count(QStringLiteral("conflicts"), 2), QStringLiteral("2 conflicts"));
    hosts::ConflictsNotice notice(controller, [] {});
    EXPECT_TRUE(notice.isHidden()) << "no conflicts, no bar and no gap";

    auto *icon = new QWidget;
    icon->setFixedSize(36, 36);
    hosts::HostLinkDot dot(
        hosts::HostLink::connected, [] { return kit::T::raised(); }, &kit::T::good, icon, 8, true,
        QStringLiteral("en"));
    dot.show();
    QCoreApplication::processEvents();
    const QRectF box = dot.dotRect();
    EXPECT_NEAR(box.width(), 11.2, 1e-9);
    EXPECT_NEAR(box.right(), 36 + 1.6, 1e-9) << "overhangs the icon by the ring";
    EXPECT_NEAR(box.bottom(), 36 + 1.6, 1e-9);
    EXPECT_EQ(dot.toolTip(), QStringLiteral("Connected"));
    hosts::HostLinkDot quiet(hosts::HostLink::reconnecting, {}, &kit::T::warning, nullptr, 9, false,
                             QStringLiteral("en"));
    EXPECT_TRUE(quiet.toolTip().isEmpty());
    EXPECT_EQ(quiet.text(), QStringLiteral("Reconnecting..."));
    EXPECT_EQ(hosts::hostLinkOf(controller, QStringLiteral("nobody")), hosts::HostLink::none);
}

TEST_F(ViewsWorld, GroupTilesTakeHostsTheyAccept)
{
    auto group = std::make_shared<vault::HostGroup>();
    group->label = QStringLiteral("Web");
    data.groups.push_back(group);
    auto host = addHost("web-1");
    auto readOnly = addHost("ro");
    std::vector<std::pair<QString, QString>> drops;
    hosts::TilesActions actions;
    actions.accepts = [&](const vault::Host &h, const vault::HostGroup &) { return h.id != readOnly->id; };
    actions.dropOn = [&](const std::shared_ptr<vault::Host> &h, const std::shared_ptr<vault::HostGroup> &g) {
        drops.emplace_back(h->id, g->id);
    };
    hosts::TilesContent content;
    content.groups = {group};
    hosts::HostTilesView view(controller, content, {}, actions);
    window.layout()->addWidget(&view);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.groupTileHeight(), 68) << "no environment anywhere in the chain";
    auto *target = view.findChild<QWidget *>(QStringLiteral("group-target-") + group->id);
    auto *tile = view.findChild<kit::DeskTile *>(QStringLiteral("group-row-") + group->id);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->options().subtitle, QStringLiteral("0 servers"));

    for (const auto &dragged : {readOnly, host}) {
        QMimeData mime;
        mime.setData(QStringLiteral("application/x-quorvane-host-id"), dragged->id.toUtf8());
        QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        EXPECT_EQ(enter.isAccepted(), dragged == host);
        EXPECT_EQ(tile->border() == kit::T::amber(), dragged == host) << "the accent border while it hovers";
        if (dragged == host) {
            QDropEvent drop(QPointF(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(target, &drop);
        }
    }
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0], std::pair(host->id, group->id));
    EXPECT_NE(tile->border(), kit::T::amber());
    view.setParent(nullptr);
}

vault::VaultRef vaultOf(const char *id, const char *kind, const char *role)
{
    return vault::VaultRef{QString::fromLatin1(id),
                           QString::fromLatin1(kind),
                           QString::fromLatin1(id),
                           QString::fromLatin1(role),
                           0,
                           std::nullopt};
}

TEST_F(ViewsWorld, NewItemsAskForAVaultOnlyWhenThereIsAChoice)
{
    auto &seams = hosts::importSeams();
    const auto saved = seams;
    int asked = 0;
    seams.pickVault = [&](QWidget *, QString title) -> QCoro::Task<std::optional<std::optional<QString>>> {
        ++asked;
        EXPECT_EQ(title, QStringLiteral("Import CSV file"));
        co_return std::optional<std::optional<QString>>(QStringLiteral("team"));
    };
    const QString title = QStringLiteral("Import CSV file");
    auto readOnlyGroup = std::make_shared<vault::HostGroup>();
    readOnlyGroup->vaultId = QStringLiteral("shared");
    data.groups.push_back(readOnlyGroup);

    // Only the personal vault: the group's vault (none at the top level), no question.
    data.setVaults({vaultOf("personal", "personal", "Owner")});
    auto none = awaitTask(hosts::destinationFor(&window, controller, std::nullopt, title));
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    // Shared vaults and a group the user may only read: the question.
    data.setVaults({vaultOf("personal", "personal", "Owner"), vaultOf("team", "team_default", "Owner"),
                    vaultOf("shared", "shared", "Member")});
    auto picked = awaitTask(hosts::destinationFor(&window, controller, readOnlyGroup->id, title));
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, QStringLiteral("team"));
    seams = saved;
}

TEST_F(ViewsWorld, ListOptionsButtonOffersTheMenuAndApplies)
{
    appdata::DevicePrefs prefs;
    hosts::ListOptionsMenu button(vault::ListKind::servers(), std::nullopt, QStringLiteral("en"), prefs);
    window.layout()->addWidget(&button);
    QCoreApplication::processEvents();
    EXPECT_EQ(button.objectName(), QStringLiteral("list-options-servers"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("View and sort"));
    QMenu *menu = button.open();
    ASSERT_NE(menu, nullptr);
    QAction *list = menu->findChild<QAction *>(QStringLiteral("list-view-list"));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isChecked());
    list->trigger();
    EXPECT_EQ(vault::ListChoices::of(vault::ListKind::servers(), prefs).view, vault::ItemView::list);
    menu->close();
    button.setParent(nullptr);
}

TEST_F(ViewsWorld, AddMenuOffersCloudOnlyWithItsHook)
{
    auto *anchor = new QWidget;
    window.layout()->addWidget(anchor);
    QCoreApplication::processEvents();
    std::vector<QString> chosen;
    hosts::openAddMenu(anchor, QStringLiteral("en"),
                       {[&] { chosen.push_back(QStringLiteral("group")); },
                        [&](hosts::ImportSource s) { chosen.push_back(QString::number(int(s))); },
                        {}});
    auto *menu = anchor->findChild<QMenu *>(QStringLiteral("hosts-add-menu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->findChild<QAction *>(QStringLiteral("add-cloud-aws")), nullptr);
    QList<QAction *> actions = menu->actions();
    for (QAction *a : actions)
        if (a->objectName() == QLatin1String("add-csv")) menu->triggered(a);
    EXPECT_EQ(chosen, std::vector<QString>{QString::number(int(hosts::ImportSource::csv))});
    menu->close();
    QCoreApplication::processEvents();

    std::vector<QString> clouds;
    hosts::openAddMenu(anchor, QStringLiteral("en"),
                       {{}, {}, [&](const hosts::CloudProvider &p) { clouds.push_back(p.name); }});
    QMenu *second = nullptr;
    for (QMenu *m : anchor->findChildren<QMenu *>(QStringLiteral("hosts-add-menu")))
        if (m->isVisible()) second = m;
    ASSERT_NE(second, nullptr);
    int cloudEntries = 0;
    for (QAction *a : second->actions())
        if (a->objectName().startsWith(QLatin1String("add-cloud-"))) {
            ++cloudEntries;
            if (a->objectName() == QLatin1String("add-cloud-hetzner")) second->triggered(a);
        }
    EXPECT_EQ(cloudEntries, 8);
    EXPECT_EQ(clouds, std::vector<QString>{QStringLiteral("Hetzner Cloud")});
    second->close();
}

} // namespace

namespace {

TEST_F(ViewsWorld, RiskQuestionListsEachRiskSwitchedOffAndKeepsOnlyThoseTurnedOn)
{
    const std::vector<vault::ImportRisk> risks{
        {QStringLiteral("web|agent"), vault::ImportRisk::Kind::agent, QStringLiteral("web"), {}, 0},
        {QStringLiteral("web|local|0.0.0.0|8080"), vault::ImportRisk::Kind::forward, QStringLiteral("web"),
         QStringLiteral("0.0.0.0"), 8080},
        {QStringLiteral("web|key|~/.ssh/id_web"), vault::ImportRisk::Kind::keyFile, QStringLiteral("web"),
         QStringLiteral("~/.ssh/id_web"), 0}};
    const auto texts = [&](const QString &key) {
        QStringList shown;
        auto *row = shownChild<kit::ToggleRow>(key);
        if (!row) return shown;
        for (auto *label : row->findChildren<kit::ElidedText *>()) shown << label->text();
        for (auto *label : row->findChildren<QLabel *>())
            shown << (label->textFormat() == Qt::RichText ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                                                          : label->text());
        return shown;
    };
    struct Case {
        const char *language;
        std::vector<const char *> turnOn;
        bool accept;
        std::optional<QSet<QString>> answer;
    };
    const std::vector<Case> cases{
        {"en", {"web|agent"}, true, QSet<QString>{QStringLiteral("web|agent")}},
        {"en", {}, true, QSet<QString>{}},
        {"fr", {"web|agent", "web|local|0.0.0.0|8080"}, false, std::nullopt},
        {"de",
         {"web|local|0.0.0.0|8080", "web|key|~/.ssh/id_web"},
         true,
         QSet<QString>{QStringLiteral("web|local|0.0.0.0|8080"), QStringLiteral("web|key|~/.ssh/id_web")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        auto answer = std::make_shared<std::optional<std::optional<QSet<QString>>>>();
        [](QWidget *w, std::vector<vault::ImportRisk> r, QString language, auto out) -> QCoro::Task<void> {
            *out = co_await hosts::importSeams().confirmRisks(w, r, language);
        }(&window, risks, QString::fromLatin1(c.language), answer);
        QCoreApplication::processEvents();
        ASSERT_NE(shownChild<QWidget>(QStringLiteral("import-risks")), nullptr);
        // The rows in order, each switched off.
        const auto rows = shownChild<QWidget>(QStringLiteral("import-risks"))
                              ->findChildren<kit::ToggleRow *>(QRegularExpression(QStringLiteral("^import-risk-")));
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0]->objectName(), QStringLiteral("import-risk-web|agent")) << "the agent row first";
        for (const auto &risk : risks)
            EXPECT_FALSE(shownChild<kit::Switch>(QStringLiteral("import-risk-switch-") + risk.id)->value());
        if (QLatin1String(c.language) == QLatin1String("fr")) {
            EXPECT_TRUE(
                texts(QStringLiteral("import-risk-web|agent")).contains(QStringLiteral("web : transfert de l’agent")));
        } else {
            // English, also for a language the table lacks.
            EXPECT_TRUE(
                texts(QStringLiteral("import-risk-web|agent")).contains(QStringLiteral("web: agent forwarding")));
            EXPECT_TRUE(texts(QStringLiteral("import-risk-web|agent"))
                            .contains(QStringLiteral("The server can use your keys while you are connected.")));
            EXPECT_TRUE(texts(QStringLiteral("import-risk-web|local|0.0.0.0|8080"))
                            .contains(QStringLiteral("web: tunnel on 0.0.0.0:8080")));
            EXPECT_TRUE(texts(QStringLiteral("import-risk-web|local|0.0.0.0|8080"))
                            .contains(QStringLiteral("Other devices on the network can reach port 8080.")));
        }
        for (const char *id : c.turnOn)
            QTest::mouseClick(shownChild<kit::Switch>(QStringLiteral("import-risk-switch-") + QString::fromUtf8(id)),
                              Qt::LeftButton);
        QTest::mouseClick(
            shownChild<QWidget>(c.accept ? QStringLiteral("import-risks-go") : QStringLiteral("import-risks-cancel")),
            Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return answer->has_value(); }));
        EXPECT_EQ(**answer, c.answer);
        ASSERT_TRUE(spinUntil([&] { return !shownChild<QWidget>(QStringLiteral("import-risks")); }));
    }
}

TEST_F(ViewsWorld, ACsvFileOver4MegabytesIsRefusedBeforeTheCoreSeesIt)
{
    QTemporaryFile big;
    ASSERT_TRUE(big.open());
    big.write(QByteArray(4'194'305, 'a'));
    big.flush();
    auto &seams = hosts::importSeams();
    const auto saved = seams;
    QStringList snacks;
    seams.pickFile = [&](QWidget *, QString) -> QCoro::Task<std::optional<QString>> { co_return big.fileName(); };
    seams.snack = [&](QWidget *, QString text) { snacks << text; };
    awaitTask(hosts::importHosts(&window, controller, hosts::ImportSource::csv, std::nullopt));
    seams.pickFile = [&](QWidget *, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    awaitTask(hosts::importHosts(&window, controller, hosts::ImportSource::putty, std::nullopt));
    seams = saved;
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Nothing was imported: The file is larger than 4 MB.")})
        << "and no file picked ends the import silently";
    EXPECT_TRUE(data.hosts.empty());
}

} // namespace

namespace {

TEST_F(ViewsWorld, OnlyTilesNewSinceTheLastBuildArrive)
{
    kit::Motion::setReduced(false);
    auto first = addHost("first");
    const auto contentOf = [&] {
        hosts::TilesContent content;
        content.sections = {vault::ItemSection<std::shared_ptr<vault::Host>>{std::nullopt, data.hosts}};
        return content;
    };
    const auto fading = [](hosts::HostTilesView &view, const QString &id) {
        auto *wrapper = view.findChild<QWidget *>(QStringLiteral("arrive-server-") + id);
        EXPECT_NE(wrapper, nullptr);
        return wrapper && wrapper->graphicsEffect() != nullptr;
    };
    auto view = std::make_unique<hosts::HostTilesView>(controller, contentOf(), hosts::TilesSelection{},
                                                       hosts::TilesActions{});
    view->resize(800, 600);
    view->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(fading(*view, first->id)) << "nothing arrives at the first build";
    auto second = addHost("second");
    view = std::make_unique<hosts::HostTilesView>(controller, contentOf(), hosts::TilesSelection{},
                                                  hosts::TilesActions{});
    view->resize(800, 600);
    view->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(fading(*view, first->id));
    EXPECT_TRUE(fading(*view, second->id));
    for (int i = 0; i < 6; ++i) addHost("bulk");
    view = std::make_unique<hosts::HostTilesView>(controller, contentOf(), hosts::TilesSelection{},
                                                  hosts::TilesActions{});
    view->resize(800, 600);
    view->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(fading(*view, data.hosts.back()->id)) << "six new of eight: a new list, not arrivals";
}

// A new arrangement on the same view: the tiles of the items that stayed keep their widgets, a
// selection is taken in place, a changed item's tile is made again, a new one fades in, and the
// view stays where it was scrolled.
TEST_F(ViewsWorld, ANewArrangementKeepsTheTilesOfTheItemsThatStayed)
{
    kit::Motion::setReduced(false);
    for (int i = 0; i < 30; ++i)
        addHost(QStringLiteral("host-%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData());
    auto group = std::make_shared<vault::HostGroup>();
    group->label = QStringLiteral("Ops");
    data.groups.push_back(group);
    hosts::TilesSelection selection;
    const auto contentOf = [&] {
        hosts::TilesContent content;
        content.groups = data.groups;
        content.sections = {vault::ItemSection<std::shared_ptr<vault::Host>>{std::nullopt, data.hosts}};
        return content;
    };
    auto *view = new hosts::HostTilesView(controller, contentOf(), selection, hosts::TilesActions{});
    window.layout()->addWidget(view);
    QCoreApplication::processEvents();
    QScrollBar *bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 120) << "the tiles run below the view";
    bar->setValue(120);
    // Tiles a screen below the view are built once the first frame is painted.
    const auto allBuilt = [&] {
        auto *grid = view->findChild<kit::DeskTileGrid *>(QStringLiteral("servers-grid-"));
        return grid && grid->builtCount() == grid->count();
    };
    ASSERT_TRUE(spinUntil(allBuilt));
    const auto held = [&](const QString &key) { return view->findChild<QWidget *>(key); };
    const auto serverKey = [](const std::shared_ptr<vault::Host> &host) {
        return QStringLiteral("arrive-server-") + host->id;
    };
    const QString groupKey = QStringLiteral("arrive-group-") + group->id;
    QHash<QString, QPointer<QWidget>> before;
    const auto note = [&] {
        before.clear();
        for (const auto &host : data.hosts) before.insert(serverKey(host), held(serverKey(host)));
        before.insert(groupKey, held(groupKey));
    };
    note();
    ASSERT_TRUE(before.value(serverKey(data.hosts[0])));

    struct Case {
        const char *what;
        std::function<QString()> change; // the key of the tile made again or new, if any
        bool arrives;
    };
    const std::vector<Case> cases{
        {"a host is selected",
         [&] {
             selection.selectedId = data.hosts[0]->id;
             return QString();
         },
         false},
        {"a host is renamed",
         [&] {
             data.hosts[1]->label = QStringLiteral("renamed");
             return serverKey(data.hosts[1]);
         },
         false},
        {"a host comes", [&] { return serverKey(addHost("newcomer")); }, true},
        {"a host goes",
         [&] {
             data.hosts.erase(data.hosts.begin() + 2);
             return QString();
         },
         false},
        {"the order turns",
         [&] {
             std::reverse(data.hosts.begin(), data.hosts.end());
             return QString();
         },
         false},
    };
    QSet<QString> arrived;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString changed = c.change();
        if (c.arrives) arrived.insert(changed);
        view->setContent(contentOf(), selection);
        ASSERT_TRUE(spinUntil(allBuilt));
        EXPECT_EQ(bar->value(), 120) << "the view stays where it was scrolled";
        for (const auto &host : data.hosts) {
            const QString key = serverKey(host);
            QWidget *now = held(key);
            ASSERT_TRUE(now) << key.toStdString();
            if (key == changed) {
                EXPECT_NE(now, before.value(key).data()) << "the changed tile is made again";
                EXPECT_EQ(now->graphicsEffect() != nullptr, c.arrives) << "only a new tile fades in";
            } else {
                EXPECT_EQ(now, before.value(key).data()) << key.toStdString() << " keeps its widget";
                // The newcomer of an earlier case may still be fading in.
                if (!arrived.contains(key)) {
                    EXPECT_EQ(now->graphicsEffect(), nullptr) << key.toStdString();
                }
            }
        }
        EXPECT_EQ(held(groupKey), before.value(groupKey).data()) << "the group's tile stays";
        if (selection.selectedId) {
            auto *selected = view->findChild<kit::DeskTile *>(QStringLiteral("server-") + *selection.selectedId);
            ASSERT_TRUE(selected);
            EXPECT_TRUE(selected->options().selected) << "the selection is taken in place";
            EXPECT_TRUE(selected->highlighted());
        }
        note();
    }
}

} // namespace

namespace {

// The controller over a fake session core and a manual clock, for the marks of panes in every
// reconnection state.
struct MarksWorld : ::testing::Test {
    vault::AppData data;
    std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    app::AppController c{data};

    void SetUp() override
    {
        c.setSessionCore(core);
        c.setControllerCore(std::make_shared<FakeControllerCore>());
        c.setClock(clock);
        c.setAsker(std::make_shared<FakeAsker>());
        appdata::DevicePrefs::shared().autoReconnect = true;
    }
    void TearDown() override
    {
        const auto tabs = c.tabs();
        for (const auto &tab : tabs) c.closeTab(tab.get());
        QCoreApplication::processEvents();
    }
    std::shared_ptr<vault::Host> host(const char *label)
    {
        auto identity = std::make_shared<vault::Identity>();
        identity->username = QStringLiteral("ops");
        data.identities.push_back(identity);
        auto h = std::make_shared<vault::Host>();
        h->label = QString::fromLatin1(label);
        h->address = h->label + QStringLiteral(".example");
        h->ssh.identityId = identity->id;
        data.hosts.push_back(h);
        return h;
    }
    app::TerminalPane &open(const std::shared_ptr<vault::Host> &h)
    {
        c.connect(h);
        return c.tabs().back()->pane();
    }
    uint64_t id(const app::TerminalPane &pane) const { return pane.session().id(); }
    hosts::HostLink mark(const std::shared_ptr<vault::Host> &h) const { return hosts::hostLinkOf(c, h->id); }
};

TEST_F(MarksWorld, OneConnectedPaneOutweighsReconnectingOnesAndGivenUpPanesCountForNothing)
{
    auto web = host("web");
    EXPECT_EQ(mark(web), hosts::HostLink::none);
    app::TerminalPane &first = open(web);
    EXPECT_EQ(mark(web), hosts::HostLink::reconnecting) << "a first connection counts as on its way";
    app::TerminalPane &second = open(web);
    core->connect(id(second));
    EXPECT_EQ(mark(web), hosts::HostLink::connected) << "the later pane connected, the earlier still connecting";
    c.closeTab(c.tabOf(&second));
    core->connect(id(first));
    EXPECT_EQ(mark(web), hosts::HostLink::connected);

    // The countdown between attempts, then twelve failures: no dot.
    core->closeWith(id(first), "the connection was lost");
    ASSERT_TRUE(first.reconnection);
    EXPECT_EQ(mark(web), hosts::HostLink::reconnecting);
    for (int i = 0; i < 12; ++i) {
        const auto next = clock->nextIn();
        ASSERT_TRUE(next);
        clock->advance(*next);
        core->closeWith(first.reconnection->attemptSession->id(), "connection refused");
    }
    ASSERT_TRUE(first.reconnection->gaveUp);
    EXPECT_EQ(mark(web), hosts::HostLink::none) << "the pane is open, but gave up";

    // Stopped because a login is needed: no dot either.
    auto db = host("db");
    app::TerminalPane &pane = open(db);
    core->connect(id(pane));
    core->closeWith(id(pane), "the connection was lost");
    clock->advance(1000);
    core->closeWith(pane.reconnection->attemptSession->id(), "Authentication failed: password refused");
    ASSERT_TRUE(pane.reconnection->stop);
    EXPECT_EQ(mark(db), hosts::HostLink::none);
}

TEST_F(MarksWorld, TheIconFollowsNewPanesOfItsHost)
{
    auto web = host("web");
    auto *child = new QWidget;
    child->setFixedSize(36, 36);
    hosts::HostLinkIcon icon(c, web->id, child, hosts::HostLinkIcon::Options{});
    EXPECT_EQ(icon.dot(), nullptr);
    app::TerminalPane &pane = open(web);
    ASSERT_NE(icon.dot(), nullptr);
    EXPECT_EQ(icon.dot()->text(), QStringLiteral("Reconnecting..."));
    EXPECT_EQ(icon.dot()->color(), kit::T::warning());
    core->connect(id(pane));
    ASSERT_TRUE(spinUntil([&] { return icon.link() == hosts::HostLink::connected; }));
    EXPECT_EQ(icon.dot()->color(), kit::T::good());
    EXPECT_EQ(icon.dot()->objectName(), QStringLiteral("live-") + web->id);
    c.closeTab(c.tabOf(&pane));
    EXPECT_EQ(icon.dot(), nullptr);
    EXPECT_EQ(child->parentWidget(), &icon) << "the icon alone again";
}

} // namespace

namespace {

TEST_F(ViewsWorld, AuditDialogScreenshots)
{
    auto host = addHost("billing-db", "10.4.0.12");
    wire::ServerAudit report;
    report.banner = "SSH-2.0-OpenSSH_8.9p1 Ubuntu-3ubuntu0.10";
    report.items = {
        wire::AuditItem{"kex:1",
                        2,
                        "",
                        "A 1024-bit group that is open to the Logjam attack, with SHA-1.",
                        "weak.kex",
                        {"why.logjam"},
                        "diffie-hellman-group1-sha1"},
        wire::AuditItem{"pq",
                        1,
                        "",
                        "Traffic recorded today could be decrypted later by a large quantum computer.",
                        "kex.no-post-quantum",
                        {"kex.no-post-quantum"},
                        ""},
        wire::AuditItem{"rsa",
                        0,
                        "",
                        "2048 bits gives about 112 bits of strength.",
                        "hostkey.rsa-under-3072",
                        {"hostkey.rsa-under-3072"},
                        "2048"},
    };
    core->audit = report;
    awaitTask(controller.checkServer(host));
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::applyAppearance(brightness);
        auto running = std::make_shared<bool>(true);
        [](QWidget *w, app::AppController &c, std::shared_ptr<vault::Host> h,
           std::shared_ptr<bool> flag) -> QCoro::Task<void> {
            co_await hosts::showAudit(w, c, h);
            *flag = false;
        }(&window, controller, host, running);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QString name = brightness == kit::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        ASSERT_TRUE(window.grab().save(
            QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(QStringLiteral("audit-dialog-%1.png").arg(name))));
        QTest::mouseClick(shownChild<QWidget>(QStringLiteral("audit-close")), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return !*running; }));
    }
    kit::applyAppearance(kit::Brightness::dark);
}

} // namespace

namespace {

TEST_F(ViewsWorld, AThousandHostsBuildOnlyTheTilesInView)
{
    for (int i = 0; i < 1000; ++i) addHost("host", "10.0.0.1");
    hosts::TilesContent content;
    content.sections = {vault::ItemSection<std::shared_ptr<vault::Host>>{std::nullopt, data.hosts}};
    hosts::HostTilesView view(controller, content, {}, {});
    view.resize(1200, 800);
    view.show();
    QCoreApplication::processEvents();
    auto *grid = view.findChild<kit::DeskTileGrid *>(QStringLiteral("servers-grid-"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columns(), 4);
    EXPECT_EQ(view.widget()->height(), view.widget()->layout()->heightForWidth(view.viewport()->width()))
        << "the page is as tall as four columns make it";
    EXPECT_LT(grid->builtCount(), 100);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    QCoreApplication::processEvents();
    EXPECT_NE(grid->tileAt(500), nullptr) << "the middle of the list, once scrolled to";
    EXPECT_LT(grid->builtCount(), 200);
}

} // namespace

TEST_F(ViewsWorld, TheVaultQuestionListsWritableVaultsByTheirLabelsWithTheSharingNote)
{
    // No seam: the app's own dialog asks.
    auto &seams = hosts::importSeams();
    const auto saved = seams;
    seams.pickVault = nullptr;
    data.setVaults({vaultOf("personal", "personal", "Owner"), vaultOf("team", "team_default", "Editor"),
                    vaultOf("ops", "shared", "Owner"), vaultOf("view", "shared", "Member")});
    std::optional<std::optional<std::optional<QString>>> answer;
    auto asking = [](ViewsWorld *world, auto *out) -> QCoro::Task<void> {
        const QString question = QStringLiteral("New server");
        auto picking = hosts::destinationFor(&world->window, world->controller, std::nullopt, question);
        *out = co_await std::move(picking);
    }(this, &answer);
    QApplication::processEvents();
    EXPECT_TRUE(shownChild<QWidget>(QStringLiteral("pick-vault-personal-Personal")));
    EXPECT_TRUE(shownChild<QWidget>(QStringLiteral("pick-vault-team_default-Team")));
    EXPECT_FALSE(shownChild<QWidget>(QStringLiteral("pick-vault-shared-view"))) << "a view-only vault takes nothing";
    auto *ops = shownChild<QWidget>(QStringLiteral("pick-vault-shared-ops"));
    ASSERT_TRUE(ops);
    bool noted = false;
    for (auto *label : window.findChildren<kit::KitLabel *>())
        noted = noted || label->text() == QStringLiteral("Everyone in a shared vault can use what you put there.");
    EXPECT_TRUE(noted);
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::applyAppearance(brightness);
        QApplication::processEvents();
        const QString shade = brightness == kit::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        EXPECT_TRUE(window.grab().save(
            QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(QStringLiteral("pick-vault-%1.png").arg(shade))));
    }
    kit::applyAppearance(kit::Brightness::dark);
    QTest::mouseClick(ops, Qt::LeftButton);
    awaitTask(std::move(asking));
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ(**answer, QStringLiteral("ops"));
    seams = saved;
}
