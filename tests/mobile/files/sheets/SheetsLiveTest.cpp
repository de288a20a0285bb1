// The phone file sheets over the real core library against a throw-away sshd: the copy-to sheet
// choosing a folder on the server over its own side connection, closing it when cancelled and
// showing why a server cannot be browsed; screenshots of its pages, phone and tablet, dark and light.

#include "app/connections/tools/ToolConnection.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Tools.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "mobile/files/sheets/CopyToSheet.h"
#include "mobile/files/sheets/PermissionsSheet.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/Ws.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/SshdSuite.h"
#include "tests/support/sshd/TestSshd.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace mobile;
using namespace mobile::files;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

QString liveShotPath(const QString &name)
{
    const QString dir = QStringLiteral(QV_TEST_OUTPUT_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

class SheetsLive : public qv::test::SshdSuite {
protected:
    void SetUp() override
    {
        qputenv("QUORVANE_FORM_FACTOR", "phone");
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        kit::buildTheme();
        c.setAsker(asker);
        auto key = std::make_shared<vault::SshKey>();
        key->label = QStringLiteral("test key");
        key->privateKey = QString::fromStdString(_sshd->userPrivateKey());
        data.keys.push_back(key);
        auto identity = std::make_shared<vault::Identity>();
        identity->username = QString::fromStdString(_sshd->userName());
        identity->keyId = key->id;
        data.identities.push_back(identity);
        host = addHost(QStringLiteral("loopback"), QString::fromStdString(_sshd->address()));
        host->ssh.port = _sshd->port();
        host->ssh.identityId = identity->id;
        window.resize(390, 844);
        setBrightness(kit::Brightness::light);
        window.show();
    }
    void TearDown() override { app::toolConnectionHooks() = {}; }

    std::shared_ptr<vault::Host> addHost(const QString &label, const QString &address,
                                         vault::HostProtocol protocol = vault::HostProtocol::ssh)
    {
        auto h = std::make_shared<vault::Host>();
        h->label = label;
        h->address = address;
        h->protocol = protocol;
        data.hosts.push_back(h);
        return h;
    }
    void setBrightness(kit::Brightness b)
    {
        Ws::setBrightness(&window, b);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Ws::page.on(b == kit::Brightness::dark));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
    }
    FittedSheet *sheet() const { return window.findChild<FittedSheet *>("dest-sheet"); }
    PhoneNavigator *navigator() const { return sheet() ? sheet()->navigator() : nullptr; }
    copy_to::FolderPicker *top() const
    {
        return navigator() ? qobject_cast<copy_to::FolderPicker *>(navigator()->top()) : nullptr;
    }
    // Waits until the page on top has listed its folder or failed.
    copy_to::FolderPicker *settled()
    {
        EXPECT_TRUE(spinUntil([&] { return top() && (top()->subfolders() || top()->error()); }, 30000));
        QCoreApplication::processEvents();
        return top();
    }
    // Taps the control of that key on the page on top (else anywhere in the window).
    void tap(const QString &key)
    {
        QWidget *in = navigator() && navigator()->top() ? navigator()->top() : &window;
        auto *w = in->findChild<QAbstractButton *>(key);
        ASSERT_TRUE(w) << qPrintable(key);
        w->click();
    }
    void shoot(const QString &name)
    {
        for (const auto &[b, shade] : {std::pair{kit::Brightness::light, "light"}, {kit::Brightness::dark, "dark"}}) {
            setBrightness(b);
            window.update();
            QCoreApplication::processEvents();
            window.grab().save(liveShotPath(name + "-" + shade));
        }
        setBrightness(kit::Brightness::light);
    }

    vault::AppData data;
    std::shared_ptr<FakeAsker> asker = std::make_shared<FakeAsker>();
    app::AppController c{data};
    std::shared_ptr<vault::Host> host;
    QWidget window;
};

TEST_F(SheetsLive, CopyToSheetChoosesAFolderOnTheServer)
{
    auto web = addHost(QStringLiteral("web"), QStringLiteral("10.0.0.9"));
    auto alpha = addHost(QString(), QStringLiteral("Alpha.example"));
    addHost(QStringLiteral("telnet box"), QStringLiteral("10.0.0.7"), vault::HostProtocol::telnet);
    addHost(QStringLiteral("no address"), QString());
    QTemporaryDir remote;
    QDir().mkpath(remote.filePath("b/deeper"));
    QDir().mkpath(remote.filePath("A"));
    QDir().mkpath(remote.filePath("empty"));
    QFile(remote.filePath("c.txt")).open(QIODevice::WriteOnly);

    auto chosen = chooseDestinationPhone(&window, c, host, false, QStringLiteral("notes.txt"));
    ASSERT_TRUE(sheet());
    const auto offered = copy_to::ServersPage::candidates(c, *host);
    ASSERT_EQ(offered.size(), 2u) << "telnet hosts, hosts without an address and the source are left out";
    EXPECT_EQ(offered[0], alpha) << "by title in lower case";
    EXPECT_EQ(offered[1], web);
    EXPECT_EQ(window.findChildren<Tile *>("dest-host-" + host->id).size(), 1) << "the source is listed once";
    EXPECT_TRUE(window.findChild<Tile *>("dest-host-" + web->id));
    shoot("copy-to-servers-phone");

    tap("dest-host-" + host->id);
    auto *home = top();
    ASSERT_TRUE(home);
    EXPECT_FALSE(home->hereButton()->actionable()) << "disabled until the home folder is listed";
    home = settled();
    ASSERT_TRUE(home);
    ASSERT_FALSE(home->error()) << qPrintable(*home->error());
    const QString homePath = *home->path();
    EXPECT_EQ(home->objectName(), "dest-folder-" + homePath);
    EXPECT_EQ(window.findChild<TextBlock *>("dest-path")->text(), homePath);
    EXPECT_TRUE(home->hereButton()->actionable());

    auto *folder = home->pushFolder(remote.path());
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->hereButton()->actionable()) << "a deeper page can take the files at once";
    folder = settled();
    ASSERT_TRUE(folder->subfolders());
    EXPECT_EQ(*folder->subfolders(),
              (QStringList{remote.filePath("A"), remote.filePath("b"), remote.filePath("empty")}));
    EXPECT_TRUE(folder->findChild<Tile *>("dest-dir-A"));
    EXPECT_FALSE(folder->findChild<Tile *>("dest-dir-c.txt")) << "files are not destinations";
    shoot("copy-to-folder-phone");
    window.resize(1024, 768);
    QCoreApplication::processEvents();
    shoot("copy-to-folder-tablet");
    window.resize(390, 844);

    tap("dest-dir-empty");
    auto *empty = settled();
    EXPECT_TRUE(empty->findChild<QWidget *>("dest-empty"));
    EXPECT_TRUE(empty->hereButton()->actionable()) << "an empty folder can take the files";
    tap("dest-here");
    const auto destination = awaitTask(std::move(chosen), 10000);
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->host, host);
    EXPECT_EQ(destination->path, remote.filePath("empty"));
    ASSERT_TRUE(destination->link);
    EXPECT_NE(destination->link->id(), 0u);
    QCoreApplication::processEvents();
    EXPECT_TRUE(app::ToolConnection::anyOpen()) << "the caller owns the connection now";
    awaitTask(destination->link->close(), 10000);
    EXPECT_FALSE(app::ToolConnection::anyOpen());
}

TEST_F(SheetsLive, CopyToSheetCancelledDeepClosesTheConnectionOnce)
{
    QTemporaryDir remote;
    QDir().mkpath(remote.filePath("x"));
    auto chosen = chooseDestinationPhone(&window, c, host, true, QStringLiteral("2 items"));
    tap("dest-host-" + host->id);
    auto *home = settled();
    ASSERT_TRUE(home && home->path());
    EXPECT_EQ(home->hereButton()->text(), "Move here");
    home->pushFolder(remote.path());
    settled();
    ASSERT_TRUE(app::ToolConnection::anyOpen());
    sheet()->close();
    EXPECT_FALSE(awaitTask(std::move(chosen), 10000));
    // A closed sheet is deleted on the way back to the event loop.
    EXPECT_TRUE(spinUntil(
        [] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !app::ToolConnection::anyOpen();
        },
        10000));
}

TEST_F(SheetsLive, CopyToSheetShowsWhyAServerCannotBeBrowsed)
{
    auto nobody = addHost(QStringLiteral("no user"), QStringLiteral("127.0.0.1"));
    nobody->ssh.port = _sshd->port();
    auto chosen = chooseDestinationPhone(&window, c, nobody, false, QStringLiteral("a.txt"));
    tap("dest-host-" + nobody->id);
    auto *page = settled();
    ASSERT_TRUE(page && page->error());
    EXPECT_TRUE(page->error()->startsWith("Set a username for no user")) << qPrintable(*page->error());
    EXPECT_FALSE(page->hereButton()->actionable()) << "for good when loading fails";
    EXPECT_TRUE(page->findChild<QWidget *>("dest-error"));
    shoot("copy-to-error-phone");
    tap("nav-back");
    EXPECT_FALSE(top());
    sheet()->close();
    EXPECT_FALSE(awaitTask(std::move(chosen), 10000));
}

} // namespace

namespace {

TEST_F(SheetsLive, PermissionsSheetChangesARealFilesMode)
{
    QTemporaryDir remote;
    const QString file = remote.filePath("deploy.sh");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("echo hi\n");
    }
    ASSERT_TRUE(
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    auto connection = awaitTask(app::openToolConnection(c, host), 30000);
    const auto listed = awaitTask(core::tools::fsList(connection->id(), remote.path().toStdString()), 30000);
    ASSERT_EQ(listed.size(), 1u);

    std::optional<bool> applied;
    [](std::optional<bool> *applied, QWidget *context, uint64_t id,
       std::vector<wire::FileItem> items) -> QCoro::Task<void> {
        *applied = co_await openPermissionsSheet(context, id, std::move(items), "en");
    }(&applied, &window, connection->id(), listed);
    ASSERT_TRUE(spinUntil([&] { return window.findChild<PermissionsSheet *>() != nullptr; }, 30000));
    auto *octal = window.findChild<QWidget *>("perm-octal")->findChild<QLineEdit *>();
    EXPECT_EQ(octal->text(), "644");
    octal->selectAll();
    QTest::keyClicks(octal, "750");
    window.findChild<QAbstractButton *>("perm-apply")->click();
    ASSERT_TRUE(spinUntil([&] { return applied.has_value(); }, 30000));
    EXPECT_EQ(applied, true);
    QFileInfo after(file);
    EXPECT_EQ(int(after.permissions() & 0x7777),
              int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser |
                  QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup));
    awaitTask(connection->close(), 10000);
}

} // namespace
