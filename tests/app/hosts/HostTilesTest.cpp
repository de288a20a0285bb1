// The hosts page's tiles view over a real vault in the real core: the local computer's tile,
// group and server tiles with their counts, badges and last-connected texts, the empty states,
// the connection mark of a real session to a throw-away sshd, its security audit in the cell and
// the dialog, and screenshots in the build tree (dark and light).
#include "app/hosts/HostTiles.h"
#include "app/hosts/ConnectionMarks.h"
#include "app/hosts/HostsPage.h"
#include "app/hosts/ImportHosts.h"
#include "app/hosts/ListOptions.h"
#include "app/hosts/ServerAuditView.h"
#include "app/hosts/TagChips.h"
#include "app/hosts/TilesJoin.h"
#include "app/hosts/service/HostImports.h"
#include "app/hosts/views/UnencryptedBadge.h"
#include "app/kit/DeskTiles.h"
#include "app/kit/KitText.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "data/DevicePrefs.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Identity.h"
#include "data/vault/ListChoices.h"
#include "data/vault/PortRule.h"
#include "data/vault/SshKey.h"
#include "data/vault/VaultView.h"
#include "tests/app/hosts/TestForms.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/data/RealVaultFixture.h"
#include "tests/support/KeptPoint.h"
#include "tests/support/Picture.h"
#include "tests/support/sshd/TestSshd.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

QString tilesOutput(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

class HostTilesTest : public real_vault_test::RealVault {
protected:
    void SetUp() override
    {
        RealVault::SetUp();
        kit::buildTheme();
        kit::applyAppearance(kit::Brightness::dark);
        sshd.start();
        // The hosts go through the real vault and come back in a fresh model.
        {
            auto first = open();
            vault::AppData &d = first->data;
            auto prod = std::make_shared<vault::HostGroup>();
            prod->label = QStringLiteral("Production");
            prod->environment = QStringLiteral("production");
            auto web = std::make_shared<vault::HostGroup>();
            web->label = QStringLiteral("Web");
            web->parentId = prod->id;
            auto empty = std::make_shared<vault::HostGroup>();
            empty->label = QStringLiteral("Empty");
            d.groups = {prod, web, empty};
            auto inWeb = std::make_shared<vault::Host>();
            inWeb->label = QStringLiteral("web-1");
            inWeb->address = QStringLiteral("10.0.0.1");
            inWeb->groupId = web->id;
            auto loopback = std::make_shared<vault::Host>();
            loopback->label = QStringLiteral("loopback");
            loopback->address = QString::fromStdString(sshd.address());
            loopback->ssh.port = sshd.port();
            loopback->environment = QStringLiteral("staging");
            auto telnet = std::make_shared<vault::Host>();
            telnet->label = QStringLiteral("old switch");
            telnet->address = QStringLiteral("10.0.0.9");
            telnet->protocol = vault::HostProtocol::telnet;
            telnet->lastConnected = QDateTime::currentDateTime().addSecs(-2 * 3600 - 30);
            auto blank = std::make_shared<vault::Host>();
            blank->label = QStringLiteral("no address yet");
            d.hosts = {inWeb, loopback, telnet, blank};
            d.changed();
            ASSERT_TRUE(write(d));
        }
        model = open();
        ASSERT_EQ(model->data.hosts.size(), 4u) << "the hosts come back from the vault";
        // The store names items by their stored entities: find them again by name.
        const auto idOf = [&](const auto &list, const char *label) {
            for (const auto &item : list)
                if (item->label == QLatin1String(label)) return item->id;
            return QString();
        };
        const auto &d = model->data;
        ids = {idOf(d.groups, "Production"),   idOf(d.groups, "Web"),     idOf(d.groups, "Empty"),
               idOf(d.hosts, "web-1"),         idOf(d.hosts, "loopback"), idOf(d.hosts, "old switch"),
               idOf(d.hosts, "no address yet")};
        for (const QString &id : ids) ASSERT_FALSE(id.isEmpty());
        controller = std::make_unique<app::AppController>(model->data);
        controller->setAsker(asker);
        // The loopback host signs in with the test server's key (kept in memory only).
        auto key = std::make_shared<vault::SshKey>();
        key->label = QStringLiteral("test key");
        key->privateKey = QString::fromStdString(sshd.userPrivateKey());
        model->data.keys.push_back(key);
        auto identity = std::make_shared<vault::Identity>();
        identity->username = QString::fromStdString(sshd.userName());
        identity->keyId = key->id;
        model->data.identities.push_back(identity);
        host(loopbackId())->ssh.identityId = identity->id;
    }
    void TearDown() override
    {
        view.reset();
        if (controller) {
            const auto tabs = controller->tabs();
            for (const auto &tab : tabs) controller->closeTab(tab.get());
        }
        QCoreApplication::processEvents();
        controller.reset();
        model.reset();
        sshd.stop();
        kit::applyAppearance(kit::Brightness::dark);
        RealVault::TearDown();
    }

    std::shared_ptr<vault::Host> host(const QString &id) const { return model->data.host(id); }
    const QString &prodId() const { return ids[0]; }
    const QString &webId() const { return ids[1]; }
    const QString &emptyId() const { return ids[2]; }
    const QString &loopbackId() const { return ids[4]; }
    const QString &telnetId() const { return ids[5]; }
    const QString &blankId() const { return ids[6]; }

    // The top level, as the page arranges it: groups without a parent, then hosts without a group.
    hosts::TilesContent topLevel() const
    {
        hosts::TilesContent content;
        for (const auto &group : model->data.groups)
            if (!group->parentId) content.groups.push_back(group);
        std::vector<std::shared_ptr<vault::Host>> loose;
        for (const auto &h : model->data.hosts)
            if (!h->groupId) loose.push_back(h);
        content.choice = vault::ListChoice{vault::ItemView::tiles, vault::ItemSort::nameAsc, vault::ItemGroupBy::group};
        content.sections = vault::VaultView::arrange(loose, vault::VaultView::serverFacts(model->data),
                                                     vault::ItemSort::nameAsc, vault::ItemGroupBy::none);
        content.showsLocal = true;
        return content;
    }
    hosts::HostTilesView *show(hosts::TilesContent content, hosts::TilesSelection selection = {}, int width = 900)
    {
        view = std::make_unique<hosts::HostTilesView>(*controller, std::move(content), std::move(selection), actions);
        view->resize(width, 760);
        view->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return view.get();
    }
    template<class W = QWidget> W *find(const QString &name) const
    {
        return view ? view->findChild<W *>(name) : nullptr;
    }

    qv::test::TestSshd sshd;
    std::shared_ptr<FakeAsker> asker = std::make_shared<FakeAsker>();
    std::unique_ptr<real_vault_test::Model> model;
    std::unique_ptr<app::AppController> controller;
    std::vector<QString> ids;
    hosts::TilesActions actions;
    std::unique_ptr<hosts::HostTilesView> view;
};

TEST_F(HostTilesTest, ShowsTheLocalComputerGroupsAndServersOfTheRealVault)
{
    std::vector<QString> opened, selected, entered;
    actions.openServer = [&](const std::shared_ptr<vault::Host> &h) { opened.push_back(h->id); };
    actions.select = [&](const QString &id, bool) { selected.push_back(id); };
    actions.enter = [&](const QString &id) { entered.push_back(id); };
    show(topLevel());

    auto *local = find<kit::DeskTile>(QStringLiteral("this-mac"));
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->options().title, QStringLiteral("This computer"));
    EXPECT_TRUE(local->options().subtitle.startsWith(QStringLiteral("Local terminal")))
        << local->options().subtitle.toStdString();
    EXPECT_EQ(local->pencil(), nullptr);
    EXPECT_EQ(local->height(), 68);

    auto *groups = find<kit::DeskSectionHeader>(QStringLiteral("section-groups"));
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->count(), 2) << "Production and Empty; Web lies inside Production";
    auto *prod = find<kit::DeskTile>(QStringLiteral("group-row-") + prodId());
    ASSERT_NE(prod, nullptr);
    EXPECT_EQ(prod->options().subtitle, QStringLiteral("1 server · 1 group"));
    EXPECT_EQ(prod->height(), 92) << "a shown group has an environment";
    EXPECT_NE(prod->findChild<kit::DeskBadge *>(), nullptr);
    auto *empty = find<kit::DeskTile>(QStringLiteral("group-row-") + emptyId());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->options().subtitle, QStringLiteral("0 servers"));
    EXPECT_EQ(empty->height(), 92) << "all group tiles share the height";
    auto *grid = find<kit::DeskTileGrid>(QStringLiteral("groups-grid"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columns(), 3) << "860 px inside the margins";

    auto *servers = find<kit::DeskSectionHeader>(QStringLiteral("section-servers-"));
    ASSERT_NE(servers, nullptr);
    EXPECT_EQ(servers->title(), QStringLiteral("Servers"));
    EXPECT_EQ(servers->count(), 3);
    auto *loopback = find<kit::DeskTile>(QStringLiteral("server-") + loopbackId());
    ASSERT_NE(loopback, nullptr);
    EXPECT_EQ(find<kit::ElidedText>(QStringLiteral("last-") + loopbackId())->text(), QStringLiteral("Never connected"));
    EXPECT_EQ(find<kit::DeskBadge>(QStringLiteral("env-") + loopbackId())->label(), QStringLiteral("Staging"));
    EXPECT_FALSE(find<kit::DeskBadge>(QStringLiteral("env-") + loopbackId())->outlined());
    auto *telnet = find<kit::DeskTile>(QStringLiteral("server-") + telnetId());
    ASSERT_NE(telnet, nullptr);
    EXPECT_NE(telnet->findChild<hosts::UnencryptedBadge *>(QStringLiteral("unencrypted-badge")), nullptr);
    EXPECT_EQ(find<kit::ElidedText>(QStringLiteral("last-") + telnetId())->text(), QStringLiteral("2 h ago"));

    // Clicks: select, open when there is an address, nothing for a host without one.
    QTest::mouseClick(loopback, Qt::LeftButton, {}, QPoint(60, 20));
    QTest::mouseDClick(loopback, Qt::LeftButton, {}, QPoint(60, 20));
    auto *blank = find<kit::DeskTile>(QStringLiteral("server-") + blankId());
    QTest::mouseDClick(blank, Qt::LeftButton, {}, QPoint(60, 20));
    EXPECT_EQ(opened, std::vector<QString>{loopbackId()});
    EXPECT_FALSE(selected.empty());
    QTest::mouseDClick(prod, Qt::LeftButton, {}, QPoint(60, 20));
    EXPECT_EQ(entered, std::vector<QString>{prodId()});
}

TEST_F(HostTilesTest, EmptyStatesAndColumnsFollowTheWidth)
{
    hosts::TilesContent inside;
    inside.groupId = emptyId();
    show(inside);
    EXPECT_NE(find(QStringLiteral("group-empty")), nullptr);
    EXPECT_NE(find(QStringLiteral("group-empty-add")), nullptr) << "the personal vault may be written";
    hosts::TilesContent searching = inside;
    searching.filtering = true;
    show(searching);
    EXPECT_EQ(find(QStringLiteral("group-empty")), nullptr);
    ASSERT_NE(find<QLabel>(QStringLiteral("no-match")), nullptr);
    hosts::TilesContent top;
    show(top);
    EXPECT_NE(find(QStringLiteral("group-empty")), nullptr);
    EXPECT_EQ(find(QStringLiteral("group-empty-add")), nullptr) << "never at the top level";

    // 531 px of grid: one column; 532: two (the scroll view adds the 20 px margins each side).
    for (const auto &[gridWidth, columns] : {std::pair{531, 1}, std::pair{532, 2}}) {
        show(topLevel(), {}, gridWidth + 40);
        auto *grid = find<kit::DeskTileGrid>(QStringLiteral("servers-grid-"));
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->width(), gridWidth);
        EXPECT_EQ(grid->columns(), columns) << gridWidth;
    }
}

TEST_F(HostTilesTest, MarksALiveSessionAndAuditsTheTestServer)
{
    auto target = host(loopbackId());
    show(topLevel());
    EXPECT_EQ(hosts::hostLinkOf(*controller, loopbackId()), hosts::HostLink::none);
    EXPECT_EQ(find(QStringLiteral("live-") + loopbackId()), nullptr);

    controller->openServer(target);
    EXPECT_EQ(hosts::hostLinkOf(*controller, loopbackId()), hosts::HostLink::reconnecting) << "connecting";
    auto *dot = find<hosts::HostLinkDot>(QStringLiteral("live-") + loopbackId());
    ASSERT_NE(dot, nullptr) << "the icon follows the controller by itself";
    EXPECT_EQ(dot->text(), QStringLiteral("Reconnecting..."));
    ASSERT_TRUE(
        spinUntil([&] { return hosts::hostLinkOf(*controller, loopbackId()) == hosts::HostLink::connected; }, 20000));
    ASSERT_TRUE(spinUntil([&] {
        auto *d = find<hosts::HostLinkDot>(QStringLiteral("live-") + loopbackId());
        return d && d->text() == QStringLiteral("Connected");
    }));
    EXPECT_EQ(find<hosts::HostLinkDot>(QStringLiteral("live-") + loopbackId())->toolTip(), QStringLiteral("Connected"));
    show(topLevel());
    EXPECT_EQ(find(QStringLiteral("last-") + loopbackId()), nullptr) << "the dot says it; no last-connected text";
    {
        // The list's row says it on hover over the icon.
        const testing_support::KeptPoint<hosts::PageViews> keptViews{hosts::pageViews()};
        hosts::joinTilesToPage();
        auto &prefs = appdata::DevicePrefs::shared();
        const auto keptChoices = prefs.listViews2;
        prefs.listViews2.insert(vault::ListKind::servers().id, QStringLiteral("list"));
        hosts::HostsPage page(*controller);
        page.resize(1100, 600);
        page.show();
        QCoreApplication::processEvents();
        page.rebuild();
        const QRect icon = page.list()->rectOf(QStringLiteral("icon-server-") + loopbackId());
        ASSERT_FALSE(icon.isEmpty());
        EXPECT_EQ(page.list()->toolTipAt(icon.center()), QStringLiteral("Connected"));
        EXPECT_EQ(page.list()->toolTipAt(icon.center() + QPoint(60, 0)), QString()) << "a name that fits";
        prefs.listViews2 = keptChoices;
    }

    // The audit of the same server, as the list's security cell and the dialog show it.
    EXPECT_EQ(hosts::auditCellOf(*controller, loopbackId()).text, QStringLiteral("Not checked"));
    EXPECT_FALSE(hosts::auditCellOf(*controller, loopbackId()).opens);
    awaitTask(controller->checkServer(target), 30000);
    const auto cell = hosts::auditCellOf(*controller, loopbackId());
    ASSERT_TRUE(cell.opens) << cell.text.toStdString() << " " << controller->audits()[loopbackId()].error.toStdString();
    std::unique_ptr<QWidget> content(hosts::auditContent(*controller, *target));
    ASSERT_NE(content, nullptr);
    auto *banner = content->findChild<QLabel *>(QStringLiteral("audit-banner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->text().contains(QStringLiteral("OpenSSH"))) << banner->text().toStdString();
    EXPECT_NE(content->findChild<QLabel *>(QStringLiteral("audit-about")), nullptr);

    // A server that is not there: "Could not check", and the error in the dialog.
    auto gone = std::make_shared<vault::Host>();
    gone->address = QStringLiteral("127.0.0.1");
    gone->ssh.port = 1;
    model->data.hosts.push_back(gone);
    awaitTask(controller->checkServer(gone), 30000);
    EXPECT_EQ(hosts::auditCellOf(*controller, gone->id).text, QStringLiteral("Could not check"));
    std::unique_ptr<QWidget> failed(hosts::auditContent(*controller, *gone));
    EXPECT_NE(failed->findChild<QLabel *>(QStringLiteral("audit-error")), nullptr);
}

TEST_F(HostTilesTest, Screenshots)
{
    hosts::TilesSelection selection;
    selection.selectedId = telnetId();
    // A long name that needs two lines, a serial console and a Mosh host, in memory only.
    auto longName = std::make_shared<vault::Host>();
    longName->label = QStringLiteral("reporting-warehouse-primary-eu-central-replica-02");
    longName->address = QStringLiteral("10.20.30.40");
    longName->environment = QStringLiteral("development");
    longName->lastConnected = QDateTime::currentDateTime().addDays(-3);
    auto serial = std::make_shared<vault::Host>();
    serial->protocol = vault::HostProtocol::serial;
    auto mosh = std::make_shared<vault::Host>();
    mosh->label = QStringLiteral("mosh box");
    mosh->address = QStringLiteral("mosh.example");
    mosh->ssh.useMosh = true;
    mosh->lastConnected = QDateTime::currentDateTime().addSecs(-25 * 60);
    model->data.hosts.insert(model->data.hosts.end(), {longName, serial, mosh});
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::applyAppearance(brightness);
        // On the page's sheet, as the hosts page holds it.
        QWidget page;
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, kit::T::sheet());
        page.setPalette(palette);
        auto *layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        view = std::make_unique<hosts::HostTilesView>(*controller, topLevel(), selection, actions);
        layout->addWidget(view.get());
        page.resize(1000, 560);
        page.show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        EXPECT_TRUE(qv::test::savedReadable(&page, tilesOutput(QStringLiteral("host-tiles-%1.png").arg(suffix))));
        layout->removeWidget(view.get());
        view->setParent(nullptr);
        view.reset();
    }
}

} // namespace

namespace {

// Notes the vaults an import hands to what follows it.
class NotedFollowUps final : public hosts::ImportFollowUp {
public:
    explicit NotedFollowUps(std::vector<app::OpenVault *> &seen) : _seen(seen) { }
    void afterImport(QWidget *, app::OpenVault &openVault, std::optional<QString>) override
    {
        _seen.push_back(&openVault);
    }

private:
    std::vector<app::OpenVault *> &_seen;
};

TEST_F(HostTilesTest, ImportsThroughTheCoreAndAFailureChangesNothing)
{
    // An SSH config in the test's own home, with agent forwarding that must be asked about.
    const QString ssh = QDir::home().filePath(QStringLiteral(".ssh"));
    QDir().mkpath(ssh);
    QFile config(QDir(ssh).filePath(QStringLiteral("config")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write("Host imported-one\n  HostName 192.0.2.10\n  User deploy\n"
                 "Host imported-two\n  HostName 192.0.2.11\n  ForwardAgent yes\n");
    config.close();
    QStringList snacks;
    std::vector<std::vector<vault::ImportRisk>> asked;
    auto &seams = hosts::importSeams();
    const auto saved = seams;
    seams.snack = [&](QWidget *, QString text) { snacks << text; };
    QStringList skipped;
    seams.showSkipped = [&](QWidget *, QString, QString, QStringList notes) { skipped << notes; };
    seams.confirmRisks = [&](QWidget *, std::vector<vault::ImportRisk> risks,
                             QString) -> QCoro::Task<std::optional<QSet<QString>>> {
        asked.push_back(risks);
        co_return QSet<QString>{}; // nothing ticked
    };
    // A PuTTY file that is no registry export.
    QTemporaryFile notReg;
    ASSERT_TRUE(notReg.open());
    notReg.write("this is not a registry export\n");
    notReg.flush();
    seams.pickFile = [&](QWidget *, QString) -> QCoro::Task<std::optional<QString>> { co_return notReg.fileName(); };
    std::vector<app::OpenVault *> followedUp;
    const testing_support::KeptPoint<hosts::ImportFollowUp> keptFollowUp{hosts::importFollowUp()};
    hosts::importFollowUp().provide(std::make_unique<NotedFollowUps>(followedUp));
    QWidget context;
    context.show();
    const size_t before = model->data.hosts.size();
    awaitTask(hosts::importHosts(&context, *controller, hosts::ImportSource::sshConfig, std::nullopt), 30000);
    const size_t afterConfig = model->data.hosts.size();
    awaitTask(hosts::importHosts(&context, *controller, hosts::ImportSource::putty, std::nullopt), 30000);
    seams = saved;
    ASSERT_EQ(snacks.size(), 2);
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_EQ(asked[0].size(), 1u) << "the agent forwarding of imported-two";
    EXPECT_EQ(snacks[0], QStringLiteral("2 servers imported, 1 line skipped")) << "the agent forwarding left out";
    EXPECT_EQ(skipped, QStringList{QStringLiteral("imported-two: agent forwarding left out")}) << "and which it was";
    ASSERT_EQ(afterConfig, before + 2);
    const auto &two = model->data.hosts.back();
    EXPECT_EQ(two->address, QStringLiteral("192.0.2.11"));
    EXPECT_FALSE(two->ssh.agentForwarding.value_or(false)) << "a risk not ticked is left out";

    EXPECT_TRUE(snacks[1].startsWith(QStringLiteral("Nothing was imported: "))) << snacks[1].toStdString();
    EXPECT_FALSE(snacks[1].contains(QStringLiteral("CoreError("))) << "without the wrapper of its kind";
    EXPECT_EQ(model->data.hosts.size(), afterConfig) << "a failed import changes nothing";
    ASSERT_EQ(followedUp.size(), 1u) << "only the import that added servers is followed up";
    EXPECT_EQ(followedUp[0], static_cast<app::OpenVault *>(controller.get())) << "in the vault it went to";

    // Through the real vault: what was imported is stored.
    ASSERT_TRUE(write(model->data));
    auto reloaded = open();
    EXPECT_EQ(reloaded->data.hosts.size(), afterConfig);
}

} // namespace

namespace {

// What `ssh -G` makes of one alias of a file: its keys, each with every value, in order.
std::map<QString, QStringList> sshSays(const QString &configPath, const QString &alias)
{
    QProcess ssh;
    ssh.start(QStringLiteral("ssh"), {QStringLiteral("-G"), QStringLiteral("-F"), configPath, alias});
    EXPECT_TRUE(ssh.waitForFinished(20000));
    std::map<QString, QStringList> said;
    for (const QString &line : QString::fromUtf8(ssh.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        if (blank > 0) said[line.left(blank)] << line.mid(blank + 1);
    }
    return said;
}

TEST_F(HostTilesTest, AnImportBringsJumpHostsTunnelsAndKeysAsSshReadsThem)
{
    const QString ssh = QDir::home().filePath(QStringLiteral(".ssh"));
    QDir().mkpath(ssh);
    const QString keyPath = QDir(ssh).filePath(QStringLiteral("id_inner"));
    QFile::remove(keyPath);
    QFile::remove(keyPath + QStringLiteral(".pub"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("ssh-keygen"),
                                {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                 QStringLiteral("-N"), QString(), QStringLiteral("-f"), keyPath}),
              0);
    const QString configPath = QDir(ssh).filePath(QStringLiteral("import-config"));
    QFile config(configPath);
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write("Host gate\n  HostName 127.0.0.1\n  Port 2022\n  User edge\n"
                 "Host inner\n  HostName 10.2.0.7\n  User ops\n  ProxyJump gate,jumper@hop.example:2200\n"
                 "  IdentityFile ~/.ssh/id_missing\n  IdentityFile ~/.ssh/id_inner\n"
                 "  LocalForward 8080 intra:80\n  LocalForward 0.0.0.0:5432 db:5432\n");
    config.close();

    // The core's reader agrees with ssh on every setting the merge takes.
    const wire::ImportResult parsed = awaitTask(hosts::HostImports::sshConfig(configPath.toStdString()), 30000);
    ASSERT_EQ(parsed.hosts.size(), 2u);
    for (const wire::ImportedHost &host : parsed.hosts) {
        SCOPED_TRACE(host.label);
        auto said = sshSays(configPath, QString::fromStdString(host.label));
        EXPECT_EQ(QString::fromStdString(host.address), said["hostname"].value(0));
        EXPECT_EQ(QString::fromStdString(host.username.value_or("")), said["user"].value(0));
        EXPECT_EQ(QString::number(host.port.value_or(22)), said["port"].value(0));
        QStringList files;
        for (const QString &file : said["identityfile"])
            files << (file.startsWith(QLatin1String("~/")) ? QDir::home().filePath(file.mid(2)) : file);
        if (!host.identityFiles.empty() || said["identityfile"].size() == 2) {
            QStringList ours;
            for (const std::string &f : host.identityFiles) ours << QString::fromStdString(f);
            EXPECT_EQ(ours, files);
        }
        QStringList jumps;
        for (const wire::ImportedJump &j : host.jumps)
            jumps << (j.username ? QString::fromStdString(*j.username) + QLatin1Char('@') : QString()) +
                    QString::fromStdString(j.host) + (j.port ? QStringLiteral(":%1").arg(*j.port) : QString());
        EXPECT_EQ(jumps.join(QLatin1Char(',')), said["proxyjump"].value(0));
        QStringList forwards;
        for (const wire::ImportedForward &f : host.forwards)
            forwards << (f.bindAddress ? QStringLiteral("[%1]:").arg(QString::fromStdString(*f.bindAddress))
                                       : QString()) +
                    QString::number(f.bindPort) +
                    QStringLiteral(" [%1]:%2")
                        .arg(QString::fromStdString(f.destinationHost.value_or("")))
                        .arg(f.destinationPort.value_or(0));
        EXPECT_EQ(forwards, said["localforward"]);
    }

    // Through the import flow: the key file and the open tunnel are asked about and allowed.
    auto &seams = hosts::importSeams();
    const auto saved = seams;
    std::vector<vault::ImportRisk> asked;
    seams.snack = [](QWidget *, QString) {};
    seams.showSkipped = [](QWidget *, QString, QString, QStringList) {};
    seams.pickFile = [&](QWidget *, QString) -> QCoro::Task<std::optional<QString>> { co_return configPath; };
    seams.confirmRisks = [&](QWidget *, std::vector<vault::ImportRisk> risks,
                             QString) -> QCoro::Task<std::optional<QSet<QString>>> {
        asked = risks;
        QSet<QString> all;
        for (const auto &risk : risks) all.insert(risk.id);
        co_return all;
    };
    // The desktop reads ~/.ssh/config; this test's config stands there for the run.
    const QString home = QDir(ssh).filePath(QStringLiteral("config"));
    QFile::remove(home);
    ASSERT_TRUE(QFile::copy(configPath, home));
    const size_t hostsBefore = model->data.hosts.size();
    const size_t keysBefore = model->data.keys.size();
    QWidget context;
    context.show();
    awaitTask(hosts::importHosts(&context, *controller, hosts::ImportSource::sshConfig, std::nullopt), 30000);
    seams = saved;
    QFile::remove(home);
    QStringList ids;
    for (const auto &risk : asked) ids << risk.id;
    EXPECT_EQ(ids,
              (QStringList{QStringLiteral("inner|local|0.0.0.0|5432"),
                           QStringLiteral("inner|key|") + QDir(ssh).filePath(QStringLiteral("id_missing")),
                           QStringLiteral("inner|key|") + keyPath}));
    ASSERT_EQ(model->data.hosts.size(), hostsBefore + 3) << "gate, inner and the jump host hop.example";
    std::shared_ptr<vault::Host> gate, inner, hop;
    for (const auto &h : model->data.hosts) {
        if (h->label == QLatin1String("gate") && h->address == QLatin1String("127.0.0.1")) gate = h;
        if (h->label == QLatin1String("inner")) inner = h;
        if (h->label == QLatin1String("hop.example")) hop = h;
    }
    ASSERT_TRUE(gate && inner && hop);
    ASSERT_TRUE(inner->ssh.chainHostIds);
    EXPECT_EQ(*inner->ssh.chainHostIds, (QStringList{gate->id, hop->id}));
    EXPECT_EQ(hop->ssh.port, 2200);
    EXPECT_EQ(model->data.identity(hop->ssh.identityId)->username, QStringLiteral("jumper"));
    ASSERT_EQ(model->data.keys.size(), keysBefore + 1);
    const auto &key = model->data.keys.back();
    QFile pub(keyPath + QStringLiteral(".pub"));
    ASSERT_TRUE(pub.open(QIODevice::ReadOnly));
    EXPECT_EQ(key->publicKey, QString::fromUtf8(pub.readAll()).trimmed());
    EXPECT_EQ(model->data.identity(inner->ssh.identityId)->keyId, key->id);
    // The real core derives the same public key when no .pub lies beside the file.
    const auto derived = vault::importKeyTests().derivePublic(key->privateKey);
    ASSERT_TRUE(derived);
    EXPECT_EQ(derived->section(QLatin1Char(' '), 0, 1), key->publicKey.section(QLatin1Char(' '), 0, 1));
    EXPECT_TRUE(vault::importKeyTests().isPrivateKeyText(key->privateKey));
    EXPECT_FALSE(vault::importKeyTests().isPrivateKeyText(QStringLiteral("Host x\n")));
    int rules = 0;
    for (const auto &rule : model->data.portRules)
        if (rule->hostId == inner->id) ++rules;
    EXPECT_EQ(rules, 2);

    // Stored through the real vault, and a second import adds nothing.
    ASSERT_TRUE(write(model->data));
    auto reloaded = open();
    EXPECT_EQ(reloaded->data.hosts.size(), hostsBefore + 3);
    const auto again = vault::applyImport(model->data, parsed, {}, std::nullopt);
    EXPECT_EQ(again.serversAdded, 0);
    EXPECT_EQ(again.alreadyPresent, 2);
}

} // namespace

namespace {

TEST_F(HostTilesTest, ADeepPathScrollsInsteadOfWideningThePage)
{
    const testing_support::KeptPoint<hosts::PageViews> keptViews{hosts::pageViews()};
    hosts::joinTilesToPage();
    {
        // Eight levels of long names below Production, in memory only.
        QString parent = prodId();
        for (int level = 1; level <= 8; ++level) {
            auto group = std::make_shared<vault::HostGroup>();
            group->label = QStringLiteral("datacentre-frankfurt-level-%1").arg(level);
            group->parentId = parent;
            group->vaultId = controller->data().group(prodId())->vaultId;
            controller->data().groups.push_back(group);
            parent = group->id;
        }
        controller->data().changed();
        hosts::HostsPage page(*controller);
        page.resize(900, 600);
        page.show();
        page.enter(parent);
        page.rebuild();
        QCoreApplication::processEvents();
        QWidget *bar = nullptr;
        for (auto *candidate : page.findChildren<QWidget *>(QStringLiteral("group-path")))
            if (candidate->isVisible()) bar = candidate;
        ASSERT_NE(bar, nullptr);
        auto *back = bar->findChild<QWidget *>(QStringLiteral("group-path-back"));
        auto *steps = bar->findChild<QScrollArea *>(QStringLiteral("group-path-steps"));
        auto *current = bar->findChild<QWidget *>(QStringLiteral("path-") + parent);
        ASSERT_TRUE(back && steps && current);
        EXPECT_EQ(steps->x() - back->geometry().right() - 1, 4) << "4 px after Back";
        EXPECT_LT(bar->minimumSizeHint().width(), 200);
        EXPECT_LT(page.minimumSizeHint().width(), 900) << "the path does not widen the page";
        EXPECT_LE(bar->geometry().right(), page.width());
        // The row scrolls, and shows its end (the shown group) first.
        QScrollBar *along = steps->horizontalScrollBar();
        ASSERT_GT(along->maximum(), 0);
        EXPECT_EQ(along->value(), along->maximum());
        const QRect inView(current->mapTo(steps->viewport(), QPoint()), current->size());
        EXPECT_TRUE(steps->viewport()->rect().contains(inView));
        QWheelEvent wheel(QPointF(10, 10), steps->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(steps->viewport(), &wheel);
        EXPECT_LT(along->value(), along->maximum()) << "the wheel turns the row";
        for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::applyAppearance(brightness);
            page.rebuild();
            QCoreApplication::processEvents();
            const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("dark")
                                                                       : QStringLiteral("light");
            ASSERT_TRUE(page.grab().save(tilesOutput(QStringLiteral("hosts-page-deep-path-%1.png").arg(suffix))));
        }
        kit::applyAppearance(kit::Brightness::dark);
    }
}

TEST_F(HostTilesTest, GroupingByTagIsOfferedOnlyWhileATagExists)
{
    const testing_support::KeptPoint<hosts::PageViews> keptViews{hosts::pageViews()};
    hosts::joinTilesToPage();
    {
        hosts::HostsPage page(*controller);
        page.resize(1100, 700);
        page.show();
        QCoreApplication::processEvents();
        // The shown button's menu; a replaced one waits hidden for its deletion.
        const auto offersTag = [&] {
            for (auto *button : page.findChildren<hosts::ListOptionsMenu *>(QStringLiteral("list-options-servers"))) {
                if (!button->isVisible()) continue;
                QMenu *menu = button->open();
                const bool offered = menu->findChild<QAction *>(QStringLiteral("list-group-tag")) != nullptr;
                menu->close();
                return offered;
            }
            return false;
        };
        ASSERT_FALSE(offersTag());
        auto &hosts = controller->data().hosts;
        ASSERT_FALSE(hosts.empty());
        hosts.front()->tags = QStringList{QStringLiteral("web")};
        controller->data().changed();
        EXPECT_TRUE(spinUntil(offersTag)) << "the first tag adds the grouping";
        hosts.front()->tags.clear();
        controller->data().changed();
        EXPECT_TRUE(spinUntil([&] { return !offersTag(); })) << "the last tag gone takes it away";
    }
}

TEST_F(HostTilesTest, TheHostsPageShowsTheTilesThroughItsPoint)
{
    const testing_support::KeptPoint<hosts::PageViews> keptViews{hosts::pageViews()};
    hosts::joinTilesToPage();
    {
        hosts::HostsPage page(*controller);
        page.resize(1100, 700);
        page.show();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        page.rebuild();
        QCoreApplication::processEvents();
        auto *tiles = page.findChild<hosts::HostTilesView *>(QStringLiteral("server-tiles"));
        ASSERT_NE(tiles, nullptr) << "tiles are the default view";
        EXPECT_NE(tiles->findChild<kit::DeskTile *>(QStringLiteral("server-") + loopbackId()), nullptr);
        EXPECT_NE(tiles->findChild<kit::DeskTile *>(QStringLiteral("group-row-") + prodId()), nullptr);
        EXPECT_NE(page.findChild<hosts::ListOptionsMenu *>(QStringLiteral("list-options-servers")), nullptr);
        // A click on a tile selects through the page.
        auto *tile = tiles->findChild<kit::DeskTile *>(QStringLiteral("server-") + loopbackId());
        QPointer<kit::DeskTile> prodTile = tiles->findChild<kit::DeskTile *>(QStringLiteral("group-row-") + prodId());
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(60, 20));
        ASSERT_TRUE(spinUntil([&] { return page.selectedId() == loopbackId(); }));
        QCoreApplication::processEvents();
        ASSERT_TRUE(page.grab().save(tilesOutput(QStringLiteral("hosts-page-tiles-dark.png"))));
        // The page brings its view to each change in place: the tile clicked shows the selection,
        // and the other tiles keep their widgets.
        EXPECT_EQ(page.findChild<hosts::HostTilesView *>(QStringLiteral("server-tiles")), tiles);
        EXPECT_EQ(tiles->findChild<kit::DeskTile *>(QStringLiteral("server-") + loopbackId()), tile);
        EXPECT_TRUE(tile->highlighted());
        EXPECT_EQ(tiles->findChild<kit::DeskTile *>(QStringLiteral("group-row-") + prodId()), prodTile.data());
        // The group tiles count with the page's counts, and those follow a change of the data.
        const auto prodSubtitle = [&] {
            if (auto *group = tiles->findChild<kit::DeskTile *>(QStringLiteral("group-row-") + prodId()))
                return group->options().subtitle;
            return QString();
        };
        EXPECT_EQ(prodSubtitle(), QStringLiteral("1 server · 1 group"));
        auto moved = std::make_shared<vault::Host>();
        moved->label = QStringLiteral("web-2");
        moved->address = QStringLiteral("10.0.0.2");
        moved->groupId = webId();
        controller->data().hosts.push_back(moved);
        controller->data().changed();
        EXPECT_TRUE(spinUntil([&] { return prodSubtitle() == QStringLiteral("2 servers · 1 group"); }))
            << prodSubtitle().toStdString();
        EXPECT_EQ(tiles->findChild<kit::DeskTile *>(QStringLiteral("server-") + loopbackId()), tile)
            << "a change of another item leaves the tile as it is";
        controller->data().hosts.pop_back();
        controller->data().changed();
        EXPECT_TRUE(spinUntil([&] { return prodSubtitle() == QStringLiteral("1 server · 1 group"); }))
            << prodSubtitle().toStdString();
    }
}

} // namespace

TEST_F(HostTilesTest, ANewServerOutsideAWritableGroupAsksForItsVaultWhenThereIsAChoice)
{
    const testing_support::KeptPoint<hosts::PageViews> keptViews{hosts::pageViews()};
    hosts::joinTilesToPage();
    auto &seams = hosts::importSeams();
    const auto savedSeams = seams;
    int asked = 0;
    seams.pickVault = [&](QWidget *, QString title) -> QCoro::Task<std::optional<std::optional<QString>>> {
        ++asked;
        EXPECT_EQ(title, QStringLiteral("New server"));
        co_return std::optional<std::optional<QString>>(QStringLiteral("team"));
    };
    std::vector<std::optional<QString>> edited;
    hosts_test::TestForms forms;
    forms.makeHosts([&](std::shared_ptr<vault::Host> host, bool isNew) {
        edited.push_back(host->vaultId);
        return std::make_unique<hosts::ServerEditor>(std::move(host), isNew);
    });
    const auto ref = [](const char *id, const char *kind) {
        return vault::VaultRef{QString::fromLatin1(id),
                               QString::fromLatin1(kind),
                               QString::fromLatin1(id),
                               QStringLiteral("Owner"),
                               0,
                               std::nullopt};
    };
    {
        hosts::HostsPage page(*controller);
        page.resize(1100, 700);
        page.show();
        QCoreApplication::processEvents();
        // Only the personal vault: no question.
        controller->data().setVaults({ref("personal", "personal")});
        page.newHost(QStringLiteral("10.0.0.1"));
        ASSERT_TRUE(spinUntil([&] { return edited.size() == 1; }));
        EXPECT_EQ(asked, 0);
        EXPECT_FALSE(edited[0]);
        // Two vaults that take it and no scope: the question, and the chosen vault.
        controller->data().setVaults({ref("personal", "personal"), ref("team", "team_default")});
        page.newHost(QStringLiteral("10.0.0.2"));
        ASSERT_TRUE(spinUntil([&] { return edited.size() == 2; }));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(edited[1], QStringLiteral("team"));
    }
    seams = savedSeams;
}
