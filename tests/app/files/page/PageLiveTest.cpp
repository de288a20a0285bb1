// The SFTP page over the real core library against a throw-away sshd: both panes browse, rows
// dragged from the server pane onto this computer's pane land after a conflict question and the
// receiving pane shows them; files dropped from the desktop upload; files opened in a desktop app
// are fetched without execute bits, sent back when changed, and asked about when the server's
// file changed meanwhile; launchers are refused; a conflict that nobody can answer stops; screenshots.

#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "app/connections/tools/ToolConnection.h"
#include "app/files/page/FilesChannel.h"
#include "app/files/page/LocalFiles.h"
#include "app/files/page/RemoteDrag.h"
#include "app/files/page/SftpPage.h"
#include "app/files/transfers/TransferCenter.h"
#include "app/kit/Motion.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Picture.h"
#include "tests/support/sshd/LoopbackHost.h"
#include "tests/support/sshd/SshdSuite.h"
#include "tests/support/sshd/TestSshd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <utime.h>

using namespace app;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace page_live {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Moves a file's modification time, so a change is seen whatever the clock's resolution.
void touchAhead(const QString &path, int seconds)
{
    struct utimbuf times { };
    times.actime = times.modtime = QFileInfo(path).lastModified().toSecsSinceEpoch() + seconds;
    ::utime(QFile::encodeName(path).constData(), &times);
}

bool listed(const files::SftpPane *pane, const char *name)
{
    for (const auto &item : pane->files())
        if (item.name == name) return true;
    return false;
}

class PageLive : public qv::test::SshdSuite {
protected:
    void SetUp() override
    {
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        qputenv("TMPDIR", temp.path().toUtf8());
        c.setAsker(asker);
        host = qv::test::addLoopbackHost(data, *_sshd);
        toolConnectionHooks().beginConnection = [](const vault::Host &, wire::ConnectionKind) {
            return std::optional<ToolTrack>();
        };
        files::openLocalFile() = [this](QString path, bool) -> QCoro::Task<void> {
            openedPaths.append(path);
            co_return;
        };
        remote = QDir(QString::fromStdString(_sshd->home())).filePath(QStringLiteral("page-%1").arg(++_round));
        QDir().mkpath(remote);
        c.showSftp();
    }
    void TearDown() override
    {
        page.reset();
        toolConnectionHooks() = {};
        files::openLocalFile() = [](QString path, bool asText) { return files::systemOpen(path, asText); };
        qunsetenv("TMPDIR");
    }

    // The page on screen, its left pane at the local folder and its right pane at the remote one.
    void openPage()
    {
        page = std::make_unique<files::SftpPage>(c);
        page->askConflict = [this](QString, QString name) -> QCoro::Task<transfers::ConflictReply> {
            asked.append(name);
            co_return conflictReply;
        };
        page->moveKeyDown = [this] { return ctrl; };
        page->resize(1100, 560);
        page->show();
        ASSERT_TRUE(spinUntil([&] { return page->leftPane()->folder().has_value(); }, 20000));
        awaitTask(page->leftPane()->go(local.path()), 20000);
        c.showFilesAt(host, remote);
        ASSERT_TRUE(
            spinUntil([&] { return page->rightPane()->folder() == remote && !page->rightPane()->busy(); }, 30000))
            << page->rightPane()->error().value_or(QString()).toStdString();
    }

    QPoint centreOf(QWidget *widget) const { return widget->mapTo(widget->window(), widget->rect().center()); }

    files::FileItem itemOf(files::SftpPane *pane, const char *name)
    {
        for (const auto &item : pane->files())
            if (item.name == name) return item;
        ADD_FAILURE() << "no " << name;
        return {};
    }

    static inline int _round = 0;
    QTemporaryDir temp, local;
    QString remote;
    vault::AppData data;
    std::shared_ptr<FakeAsker> asker = std::make_shared<FakeAsker>();
    AppController c{data};
    std::shared_ptr<vault::Host> host;
    std::unique_ptr<files::SftpPage> page;
    QStringList asked;
    transfers::ConflictReply conflictReply{transfers::answerReplace, false};
    bool ctrl = false;
    QStringList openedPaths;
};

TEST_F(PageLive, RowsDraggedFromTheServerLandHereAfterTheConflictQuestion)
{
    writeFile(local.filePath(QStringLiteral("a.txt")), "here");
    writeFile(remote + QStringLiteral("/a.txt"), "from the server");
    writeFile(remote + QStringLiteral("/b.txt"), "second");
    openPage();
    EXPECT_TRUE(listed(page->leftPane(), "a.txt"));
    EXPECT_TRUE(listed(page->rightPane(), "b.txt"));

    // While the question waits, the page's foot shows the transfer with its Cancel button.
    bool barShown = false;
    page->askConflict = [&](QString, QString name) -> QCoro::Task<transfers::ConflictReply> {
        asked.append(name);
        barShown = page->findChild<QWidget *>(QStringLiteral("sftp-transfer-cancel"))->isVisible();
        co_return transfers::ConflictReply{transfers::answerReplace, false};
    };
    const files::FileItems dragged{itemOf(page->rightPane(), "a.txt"), itemOf(page->rightPane(), "b.txt")};
    page->beginDrag(*page->rightPane(), dragged, centreOf(page->rightPane()));
    EXPECT_TRUE(page->moveDrag(centreOf(page->rightPane())));
    EXPECT_EQ(page->dropTarget(), nullptr) << "the source pane takes no drop";
    EXPECT_TRUE(page->moveDrag(centreOf(page->leftPane())));
    EXPECT_EQ(page->dropTarget(), page->leftPane());
    EXPECT_EQ(page->ghostText(), QStringLiteral("Copy 2 items to This computer Ctrl to move"));
    ctrl = true;
    EXPECT_TRUE(page->moveDrag(centreOf(page->leftPane())));
    EXPECT_EQ(page->ghostText(), QStringLiteral("Move 2 items to This computer"));
    ctrl = false;
    page->endDrag();
    EXPECT_EQ(page->dropTarget(), nullptr);
    EXPECT_TRUE(page->ghostText().isEmpty());

    ASSERT_TRUE(spinUntil([&] { return listed(page->leftPane(), "b.txt"); }, 30000)) << "the receiving pane refreshes";
    EXPECT_EQ(asked, QStringList{QStringLiteral("a.txt")});
    EXPECT_TRUE(barShown);
    EXPECT_TRUE(page->transferText().isEmpty()) << "the bar goes with the transfer";
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("sftp-transfer-cancel"))->isVisible());
    EXPECT_EQ(readFile(local.filePath(QStringLiteral("a.txt"))), "from the server") << "replaced as answered";
    EXPECT_EQ(readFile(local.filePath(QStringLiteral("b.txt"))), "second");
    EXPECT_TRUE(QFileInfo::exists(remote + QStringLiteral("/a.txt"))) << "a copy, not a move";

    // A drag that leaves the page drops its ghost; a release outside every pane copies nothing.
    page->beginDrag(*page->leftPane(), {itemOf(page->leftPane(), "b.txt")}, centreOf(page->leftPane()));
    EXPECT_FALSE(page->moveDrag(QPoint(-50, -50)));
    EXPECT_TRUE(page->ghostText().isEmpty());
    page->endDrag();
}

TEST_F(PageLive, FilesDroppedFromTheDesktopUploadIntoThePaneUnderThem)
{
    openPage();
    QTemporaryDir outside;
    writeFile(outside.filePath(QStringLiteral("dropped.txt")), "dropped");
    const QPoint over = centreOf(page->rightPane());
    const QVariantMap at{{QStringLiteral("x"), double(over.x())}, {QStringLiteral("y"), double(over.y())}};
    awaitTask(page->handleCall({QStringLiteral("dragEntered"), at}));
    EXPECT_EQ(page->dropTarget(), page->rightPane());
    awaitTask(page->handleCall({QStringLiteral("dragExited"), {}}));
    EXPECT_EQ(page->dropTarget(), nullptr);

    // Another page in front takes no drop.
    c.showVault();
    QVariantMap drop = at;
    drop.insert(QStringLiteral("paths"), QVariantList{outside.filePath(QStringLiteral("dropped.txt"))});
    awaitTask(page->handleCall({QStringLiteral("dropped"), drop}), 30000);
    EXPECT_FALSE(QFileInfo::exists(remote + QStringLiteral("/dropped.txt")));

    c.showSftp();
    awaitTask(page->handleCall({QStringLiteral("dropped"), drop}), 30000);
    EXPECT_EQ(readFile(remote + QStringLiteral("/dropped.txt")), "dropped");
    EXPECT_TRUE(listed(page->rightPane(), "dropped.txt"));
    EXPECT_FALSE(awaitTask(page->handleCall({QStringLiteral("writePromise"),
                                             QVariantMap{{QStringLiteral("id"), 987654},
                                                         {QStringLiteral("index"), 0},
                                                         {QStringLiteral("target"), QStringLiteral("/tmp/x")}}}))
                     .toBool())
        << "a promise never made is refused";
}

TEST_F(PageLive, PromisedFilesAreFetchedWhenAskedAndRefusedWhileLocked)
{
    writeFile(remote + QStringLiteral("/data.bin"), "payload");
    openPage();
    const qint64 id = page->promiseDrag(*page->rightPane()->filesConnection(), {remote + QStringLiteral("/data.bin")});
    QTemporaryDir desk;
    const QVariantMap ask{{QStringLiteral("id"), id},
                          {QStringLiteral("index"), 0},
                          {QStringLiteral("target"), desk.filePath(QStringLiteral("data.bin"))},
                          {QStringLiteral("name"), QStringLiteral("data.bin")}};

    AppLock lock;
    c.setAppLock(&lock);
    awaitTask(lock.lockNow());
    ASSERT_TRUE(lock.locked());
    const QPoint over = centreOf(page->rightPane());
    awaitTask(page->handleCall(
        {QStringLiteral("dragEntered"),
         QVariantMap{{QStringLiteral("x"), double(over.x())}, {QStringLiteral("y"), double(over.y())}}}));
    EXPECT_EQ(page->dropTarget(), nullptr) << "nothing is taken while locked";
    EXPECT_FALSE(awaitTask(page->handleCall({QStringLiteral("writePromise"), ask})).toBool());
    EXPECT_FALSE(QFileInfo::exists(desk.filePath(QStringLiteral("data.bin"))));
    c.setAppLock(nullptr);

    EXPECT_TRUE(awaitTask(page->handleCall({QStringLiteral("writePromise"), ask}), 30000).toBool());
    EXPECT_EQ(readFile(desk.filePath(QStringLiteral("data.bin"))), "payload");
    EXPECT_TRUE(QDir(desk.path()).entryList({QStringLiteral(".quorvane-drop-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
}

TEST_F(PageLive, TheFilesChannelIsServedBeforeThePageExistsAndHandsItsDragsToThePage)
{
    channels::BinaryMessenger hostEnd, appEnd;
    channels::BinaryMessenger::pair(hostEnd, appEnd);
    QVariantList acceptDrops;
    QVariantMap dragOut;
    const channels::MethodChannel host(&hostEnd, QStringLiteral("quorvane/files"));
    host.setMethodCallHandler([&](const channels::MethodCall &call, channels::MethodResult result) {
        if (call.method == QLatin1String("acceptDrops")) acceptDrops.append(call.arguments);
        if (call.method == QLatin1String("dragOut")) dragOut = call.arguments.toMap();
        result.success(call.method == QLatin1String("dragOut") ? QVariant(true) : QVariant());
    });
    auto channel = std::make_unique<files::FilesChannel>(c, &appEnd);
    ASSERT_TRUE(spinUntil([&] { return !acceptDrops.isEmpty(); }));
    EXPECT_EQ(acceptDrops, QVariantList{true}) << "drops are taken before any files page is built";
    EXPECT_EQ(files::FilesChannel::of(c), channel.get());

    const QVariant refused = awaitTask(
        host.invokeMethod(QStringLiteral("writePromise"),
                          QVariantMap{{QStringLiteral("id"), 123456},
                                      {QStringLiteral("index"), 0},
                                      {QStringLiteral("target"), QStringLiteral("/tmp/none")}}));
    EXPECT_EQ(refused, QVariant(false)) << "the host hears false for a promise never made";
    EXPECT_TRUE(
        awaitTask(files::DragOut::instance().start({false, true}, 7, {QStringLiteral("a"), QStringLiteral("b")})));
    EXPECT_EQ(dragOut.value(QStringLiteral("id")).toLongLong(), 7);
    EXPECT_EQ(dragOut.value(QStringLiteral("dirs")).toList(), (QVariantList{false, true}));
    // With the files page in front but not built yet, a drag lands nowhere and is answered.
    const QVariantMap point{{QStringLiteral("x"), 10.0}, {QStringLiteral("y"), 10.0}};
    EXPECT_TRUE(awaitTask(host.invokeMethod(QStringLiteral("dropped"), point)).isNull());

    page = std::make_unique<files::SftpPage>(c);
    channel->setPage(page.get());
    EXPECT_EQ(channel->page(), page.get());

    // With a terminal tab in front the desktop's drags go to the terminal's uploads.
    QStringList toTerminal;
    class ListedDrops final : public files::TerminalDrops {
    public:
        explicit ListedDrops(QStringList &methods) : _methods(methods) { }
        QCoro::Task<void> fromFinder(files::DropServices, channels::MethodCall call) override
        {
            _methods.append(call.method);
            co_return;
        }
        void clearHover() override { }

    private:
        QStringList &_methods;
    };
    std::unique_ptr<files::TerminalDrops> drops = files::terminalDrops().provide(
        std::make_unique<ListedDrops>(toTerminal));
    c.addTab(std::make_shared<TerminalTab>(std::vector<std::shared_ptr<TerminalPane>>{}, QStringLiteral("t")));
    ASSERT_GE(c.active(), 0);
    awaitTask(host.invokeMethod(QStringLiteral("dragEntered"), point));
    EXPECT_EQ(toTerminal, QStringList{QStringLiteral("dragEntered")});
    EXPECT_EQ(page->dropTarget(), nullptr);
    files::terminalDrops().provide(std::move(drops));
    c.showSftp();

    page.reset();
    EXPECT_EQ(channel->page(), nullptr) << "the channel forgets a page that is gone";
    channel.reset();
    ASSERT_TRUE(spinUntil([&] { return acceptDrops.size() == 2; }));
    EXPECT_EQ(acceptDrops.last(), QVariant(false));
    EXPECT_FALSE(appEnd.hasHandler(QStringLiteral("quorvane/files"))) << "the handler goes with the channel";
    EXPECT_EQ(files::FilesChannel::of(c), nullptr);
}

TEST_F(PageLive, AFileOpenedInADesktopAppGoesBackOnlyOverTheFileItWasFetchedFrom)
{
    writeFile(remote + QStringLiteral("/report.csv"), "a,b\n");
    QFile::setPermissions(remote + QStringLiteral("/report.csv"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);
    openPage();
    files::SftpPane &pane = *page->rightPane();
    awaitTask(page->downloadAndOpen(pane, itemOf(&pane, "report.csv")), 30000);
    ASSERT_EQ(openedPaths.size(), 1);
    const QString copy = openedPaths.front();
    EXPECT_TRUE(QFileInfo(copy).dir().dirName().startsWith(QLatin1String(files::kEditPrefix)));
    EXPECT_EQ(readFile(copy), "a,b\n");
    EXPECT_FALSE(QFileInfo(copy).isExecutable()) << "a copy never keeps execute bits";
    EXPECT_FALSE(QFileInfo(copy).permissions() & (QFile::ReadGroup | QFile::ReadOther));
    ASSERT_EQ(page->opened(pane).size(), 1u);

    // Opening it again opens the same copy and fetches nothing.
    awaitTask(page->downloadAndOpen(pane, itemOf(&pane, "report.csv")), 30000);
    EXPECT_EQ(openedPaths, (QStringList{copy, copy}));

    auto *bar = pane.findChild<QWidget *>(QStringLiteral("sftp-change-bar"));
    ASSERT_TRUE(bar) << "the pane holds the page's change bar";
    awaitTask(page->lookAtOpened(pane));
    EXPECT_FALSE(page->opened(pane).front()->changed);

    writeFile(copy, "a,b\n1,2\n");
    touchAhead(copy, 5);
    awaitTask(page->lookAtOpened(pane));
    EXPECT_TRUE(page->opened(pane).front()->changed);
    EXPECT_TRUE(bar->isVisibleTo(&pane));

    int overwriteQuestions = 0;
    bool overwrite = false;
    page->askOverwrite = [&](QString, QString) -> QCoro::Task<bool> {
        ++overwriteQuestions;
        co_return overwrite;
    };
    awaitTask(page->uploadChange(pane), 30000);
    EXPECT_EQ(overwriteQuestions, 0) << "the server's file did not change";
    EXPECT_EQ(readFile(remote + QStringLiteral("/report.csv")), "a,b\n1,2\n");
    EXPECT_FALSE(page->opened(pane).front()->changed);
    EXPECT_FALSE(bar->isVisibleTo(&pane));

    // Someone changes the server's file; the next change of the copy asks before replacing it.
    writeFile(remote + QStringLiteral("/report.csv"), "theirs\n");
    touchAhead(remote + QStringLiteral("/report.csv"), 30);
    writeFile(copy, "mine\n");
    touchAhead(copy, 10);
    awaitTask(page->lookAtOpened(pane));
    awaitTask(page->uploadChange(pane), 30000);
    EXPECT_EQ(overwriteQuestions, 1);
    EXPECT_EQ(readFile(remote + QStringLiteral("/report.csv")), "theirs\n") << "declined: nothing sent";
    EXPECT_TRUE(page->opened(pane).front()->changed) << "the change waits";
    overwrite = true;
    awaitTask(page->uploadChange(pane), 30000);
    EXPECT_EQ(overwriteQuestions, 2);
    EXPECT_EQ(readFile(remote + QStringLiteral("/report.csv")), "mine\n");

    // Changing side deletes the copies.
    const QString folder = page->opened(pane).front()->folder;
    page->forgetOpened(pane);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(PageLive, LaunchersFromAServerAreNeverOpened)
{
    writeFile(remote + QStringLiteral("/run.desktop"), "[Desktop Entry]\nType=Application\nExec=touch /tmp/ran\n");
    openPage();
    files::openLocalFile() = [](QString path, bool asText) { return files::systemOpen(path, asText); };
    files::SftpPane &pane = *page->rightPane();
    EXPECT_THROW(awaitTask(page->downloadAndOpen(pane, itemOf(&pane, "run.desktop")), 30000), files::OpenRefused);
}

TEST_F(PageLive, AConflictNobodyCanAnswerStopsTheTransfer)
{
    writeFile(local.filePath(QStringLiteral("a.txt")), "here");
    writeFile(remote + QStringLiteral("/a.txt"), "there");
    openPage();
    auto &center = transfers::transfersOf(c);
    const files::TransferOrder order{
        local.path(), std::nullopt, {remote + QStringLiteral("/a.txt")}, page->rightPane()->filesConnection(),
        false,        false};
    // The page goes before the conflict arrives: the transfer stops instead of waiting for ever.
    auto running = std::make_shared<std::optional<bool>>();
    [](files::SftpPage *page, files::TransferOrder order,
       std::shared_ptr<std::optional<bool>> running) -> QCoro::Task<void> {
        *running = co_await page->runTransfer(order, {});
    }(page.get(), order, running);
    ASSERT_FALSE(center.items().empty());
    const auto item = center.items().front();
    page.reset();
    ASSERT_TRUE(spinUntil([&] { return item->state != transfers::TransferState::running; }, 30000))
        << "the transfer ended";
    ASSERT_TRUE(spinUntil([&] { return running->has_value(); }));
    EXPECT_FALSE(**running);
    EXPECT_EQ(readFile(local.filePath(QStringLiteral("a.txt"))), "here") << "nothing was replaced";

    // Without a question the same holds while the page lives.
    openPage();
    page->askConflict = nullptr;
    EXPECT_FALSE(awaitTask(page->runTransfer(order, {}), 30000));
    EXPECT_EQ(readFile(local.filePath(QStringLiteral("a.txt"))), "here");
}

// An editor tab that the test controls: whether it holds changes and what it answers when asked
// to close.
class FakeTab final : public files::EditorTab {
public:
    explicit FakeTab(files::EditTarget target) : _target(std::move(target)), _panel(new QLabel(_target.path)) { }
    ~FakeTab() override { delete _panel; }
    QWidget *panel() override { return _panel; }
    const files::EditTarget &target() const override { return _target; }
    bool dirty() const override { return changed; }
    QCoro::Task<bool> mayClose() override
    {
        ++(*asked);
        co_return answer;
    }
    bool changed = false;
    bool answer = true;
    std::shared_ptr<int> asked = std::make_shared<int>(0);

private:
    files::EditTarget _target;
    QPointer<QWidget> _panel;
};

// The desktop editor a test puts in place while it lives: `opens` makes each tab; the one it
// replaced comes back after.
class TestEditor final : public files::DeskEditor {
public:
    using Opens = std::function<std::unique_ptr<files::EditorTab>(const files::EditTarget &)>;
    explicit TestEditor(Opens opens) : _opens(std::move(opens)) { }
    std::unique_ptr<files::EditorTab> open(const files::EditTarget &file) override { return _opens(file); }
    QCoro::Task<std::unique_ptr<files::EditorTab>> create(const files::EditTarget &) override
    {
        std::unique_ptr<files::EditorTab> none;
        co_return none;
    }

private:
    Opens _opens;
};

class EditorInPlace {
public:
    explicit EditorInPlace(TestEditor::Opens opens)
        : _before(files::deskEditor().provide(std::make_unique<TestEditor>(std::move(opens))))
    { }
    ~EditorInPlace() { files::deskEditor().provide(std::move(_before)); }
    EditorInPlace(const EditorInPlace &) = delete;
    EditorInPlace &operator=(const EditorInPlace &) = delete;

private:
    std::unique_ptr<files::DeskEditor> _before;
};

TEST_F(PageLive, EditorTabsFollowTheirConnectionAndCloseInOrder)
{
    openPage();
    std::vector<FakeTab *> made;
    const EditorInPlace editor([&](const files::EditTarget &target) -> std::unique_ptr<files::EditorTab> {
        auto tab = std::make_unique<FakeTab>(target);
        made.push_back(tab.get());
        return tab;
    });
    files::SftpPane &pane = *page->rightPane();
    const uint64_t connection = *pane.filesConnection();
    page->openEditor(*page->leftPane(), QStringLiteral("/etc/hosts"));
    EXPECT_EQ(page->editorCount(), 0) << "this computer's pane opens no editor";
    for (const char *path : {"/srv/a", "/srv/b", "/srv/c"}) page->openEditor(pane, QString::fromLatin1(path));
    ASSERT_EQ(page->editorCount(), 3);
    EXPECT_EQ(made[0]->target().connection, connection);
    EXPECT_EQ(made[0]->target().serverLabel, QStringLiteral("loopback"));
    EXPECT_EQ(page->currentEditor(), 2);
    EXPECT_FALSE(page->panesShown());
    page->openEditor(pane, QStringLiteral("/srv/a"));
    EXPECT_EQ(page->editorCount(), 3) << "the same path over the same connection selects its tab";
    EXPECT_EQ(page->currentEditor(), 0);
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("sftp-tabs"))->isVisible());

    // Two changed tabs on the connection: cancelling at the first keeps both and the side.
    made[0]->changed = made[1]->changed = true;
    made[0]->answer = false;
    EXPECT_FALSE(awaitTask(page->releaseEditors(connection)));
    EXPECT_EQ(page->editorCount(), 3);
    EXPECT_EQ(*made[0]->asked, 1);
    EXPECT_EQ(*made[1]->asked, 0);
    EXPECT_TRUE(page->findChild<QLabel *>(QStringLiteral("sftp-tab-dirty-0"))) << "changed tabs are marked";
    EXPECT_FALSE(page->findChild<QLabel *>(QStringLiteral("sftp-tab-dirty-2")));
    EXPECT_TRUE(awaitTask(page->releaseEditors(std::nullopt))) << "this computer has no editors";

    // Closing: C in front, closing C brings B; B in front, closing B shows the files; A closed
    // while C is in front keeps C.
    made[0]->changed = made[1]->changed = false;
    page->showEditor(2);
    page->findChild<QToolButton *>(QStringLiteral("sftp-tab-close-2"))->click();
    ASSERT_TRUE(spinUntil([&] { return page->editorCount() == 2; }));
    EXPECT_EQ(page->currentEditor(), 1);
    page->openEditor(pane, QStringLiteral("/srv/c"));
    ASSERT_EQ(page->editorCount(), 3);
    page->showEditor(1);
    page->findChild<QToolButton *>(QStringLiteral("sftp-tab-close-1"))->click();
    ASSERT_TRUE(spinUntil([&] { return page->editorCount() == 2; }));
    EXPECT_EQ(page->currentEditor(), -1) << "closing the front tab shows the files";
    EXPECT_TRUE(page->panesShown());
    page->showEditor(1);
    page->findChild<QToolButton *>(QStringLiteral("sftp-tab-close-0"))->click();
    ASSERT_TRUE(spinUntil([&] { return page->editorCount() == 1; }));
    EXPECT_EQ(page->currentEditor(), 0) << "the front tab stays in front";
    EXPECT_EQ(made.back()->target().path, QStringLiteral("/srv/c"));
    page->findChild<QToolButton *>(QStringLiteral("sftp-tab-close-0"))->click();
    ASSERT_TRUE(spinUntil([&] { return page->editorCount() == 0; }));
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("sftp-tabs"))->isVisible()) << "the strip goes";
}

TEST_F(PageLive, APendingFileOpensOnlyOnItsOwnServer)
{
    writeFile(remote + QStringLiteral("/app.conf"), "x=1\n");
    std::vector<files::EditTarget> opened;
    FakeTab *kept = nullptr;
    bool keep = false;
    const EditorInPlace editor([&](const files::EditTarget &target) -> std::unique_ptr<files::EditorTab> {
        opened.push_back(target);
        auto tab = std::make_unique<FakeTab>(target);
        if (keep) kept = tab.get();
        return tab;
    });
    c.pendingEditPath = remote + QStringLiteral("/app.conf");
    openPage();
    ASSERT_TRUE(spinUntil([&] { return !opened.empty(); }, 20000));
    EXPECT_EQ(opened.front().path, remote + QStringLiteral("/app.conf"));
    EXPECT_EQ(opened.front().connection, *page->rightPane()->filesConnection());
    EXPECT_FALSE(c.pendingEditPath.has_value());

    // A binary name is not opened; the folder still shows.
    c.pendingEditPath = remote + QStringLiteral("/photo.png");
    c.showFilesAt(host, remote);
    ASSERT_TRUE(spinUntil(
        [&] { return !c.filesRequest() && page->rightPane()->folder() == remote && !page->rightPane()->busy(); },
        30000));
    EXPECT_EQ(opened.size(), 1u);

    // The user keeps a changed editor of the pane's connection while another server is asked for:
    // the pane stays, and the pending file is not opened on the server it stayed on.
    keep = true;
    page->openEditor(*page->rightPane(), remote + QStringLiteral("/other"));
    ASSERT_TRUE(kept);
    kept->changed = true;
    kept->answer = false;
    const auto before = page->rightPane()->connection();
    auto other = std::make_shared<vault::Host>(*host);
    other->id = QStringLiteral("another-host");
    other->label = QStringLiteral("another");
    data.hosts.push_back(other);
    c.pendingEditPath = remote + QStringLiteral("/app.conf");
    c.showFilesOf(other);
    ASSERT_TRUE(spinUntil([&] { return *kept->asked == 1 && !page->rightPane()->busy(); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->rightPane()->connection(), before) << "the pane kept its side";
    EXPECT_EQ(opened.size(), 2u) << "the pending file did not open on the kept server";
    kept->changed = false;
}

TEST_F(PageLive, ScreenshotsDarkAndLight)
{
    writeFile(local.filePath(QStringLiteral("notes.md")), "# notes\n");
    QDir(local.path()).mkdir(QStringLiteral("projects"));
    writeFile(remote + QStringLiteral("/deploy.sh"), "#!/bin/sh\n");
    QDir(remote).mkdir(QStringLiteral("logs"));
    openPage();
    files::SftpPane &pane = *page->rightPane();
    awaitTask(page->downloadAndOpen(pane, itemOf(&pane, "deploy.sh")), 30000);
    ASSERT_EQ(openedPaths.size(), 1);
    writeFile(openedPaths.front(), "#!/bin/sh\necho changed\n");
    touchAhead(openedPaths.front(), 5);
    awaitTask(page->lookAtOpened(pane));
    kit::Motion::setReduced(true);
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        // As the app switches: the labels take the new palette's colours.
        kit::applyAppearance(brightness);
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        page->update();
        page->beginDrag(*page->rightPane(), {itemOf(page->rightPane(), "deploy.sh")}, centreOf(page->rightPane()));
        page->moveDrag(centreOf(page->leftPane()));
        QCoreApplication::processEvents();
        EXPECT_TRUE(qv::test::savedReadable(page.get(), QStringLiteral(QV_TEST_OUTPUT_DIR "/sftp-page") + suffix));
        page->cancelDrag();
    }
    kit::applyAppearance(kit::Brightness::dark);
    kit::Motion::setReduced(false);
}

} // namespace page_live
