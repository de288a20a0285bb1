// The terminal files panel and uploads into a terminal over the real core library: a personal
// vault on a private keyring, a terminal on a throw-away sshd whose connection carries SFTP beside
// the shell, offscreen, with screenshots in the build tree, dark and light.

#include "app/channels/StandardCodec.h"
#include "app/files/actions/FileRowsView.h"
#include "app/files/panel/TerminalFilesPanel.h"
#include "app/files/panel/TerminalUpload.h"
#include "app/kit/KitText.h"
#include "app/kit/T.h"
#include "app/sessions/AppController.h"
#include "app/sessions/ConnectDelegates.h"
#include "app/sessions/Tabs.h"
#include "app/workspace/TabView.h"
#include "data/DevicePrefs.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "terminal/session/TerminalSession.h"
#include "tests/data/RealVaultFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Picture.h"
#include "tests/support/sshd/TestSshd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <sys/stat.h>

using testing_support::spinUntil;

namespace {

QString panelLiveOutputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void panelLiveSettle()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

class Asker final : public app::ConnectAsker {
public:
    std::vector<std::pair<QString, QString>> confirmations;
    bool confirm = true;
    bool canAsk() const override { return true; }
    QCoro::Task<bool> askHostKey(terminal::HostKeyQuestion, bool) override { co_return true; }
    QCoro::Task<std::optional<QStringList>> askPrompts(terminal::PromptQuestion) override { co_return std::nullopt; }
    QCoro::Task<bool> askBeforeInput(QString title, QString text, QStringList, QString) override
    {
        confirmations.emplace_back(title, text);
        co_return confirm;
    }
    QCoro::Task<bool> askTelnet(QString) override { co_return false; }
    QCoro::Task<bool> askRestoreTabs(QStringList) override { co_return false; }
};

void panelLiveWriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A terminal tab on the test sshd, signed in with a key, and its server's home with a few files.
class LivePanel : public real_vault_test::RealVault {
protected:
    void SetUp() override
    {
        RealVault::SetUp();
        model = open();
        controller = std::make_unique<app::AppController>(model->data);
        controller->setAsker(asker);
        sshd.start();
        auto key = std::make_shared<vault::SshKey>();
        key->privateKey = QString::fromStdString(sshd.userPrivateKey());
        model->data.keys.push_back(key);
        auto identity = std::make_shared<vault::Identity>();
        identity->username = QString::fromStdString(sshd.userName());
        identity->keyId = key->id;
        model->data.identities.push_back(identity);
        host = std::make_shared<vault::Host>();
        host->label = QStringLiteral("web-1");
        host->address = QStringLiteral("127.0.0.1");
        host->ssh.port = sshd.port();
        host->ssh.identityId = identity->id;
        model->data.hosts.push_back(host);
        model->data.changed();

        home = QString::fromStdString(sshd.home());
        QDir(home).mkpath(QStringLiteral("sub dir"));
        QDir(home).mkpath(QStringLiteral("Alpha"));
        panelLiveWriteFile(home + QStringLiteral("/my file.txt"), "hello");
        panelLiveWriteFile(home + QStringLiteral("/b.log"), QByteArray(2048, 'x'));
        panelLiveWriteFile(home + QStringLiteral("/.hidden"), "secret");

        controller->connect(host);
        tab = controller->currentTab();
        ASSERT_TRUE(tab);
        ASSERT_TRUE(spinUntil([&] { return session().state() != terminal::SessionState::connecting; }, 20000));
        ASSERT_EQ(session().state(), terminal::SessionState::connected) << sshd.log();
        // The prompt is up before anything is typed; then the shell tells its folder (OSC 7) as
        // shells with integration do.
        ASSERT_TRUE(spinUntil([&] { return !screen().trimmed().isEmpty(); }, 10000));
        session().writeText(QStringLiteral("cd \"$HOME\" && "));
        reportFolder();
        ASSERT_TRUE(spinUntil([&] { return session().reportedFolder() == home; }, 10000))
            << session().reportedFolder().value_or(QString()).toStdString();
        // And the prompt after it: text typed before it is echoed ahead of the prompt, and the
        // line editor, which counts its columns from the prompt, then garbles a line that wraps.
        ASSERT_TRUE(spinUntil([&] { return promptShown(); }, 10000)) << screen().toStdString();
    }
    bool promptShown()
    {
        const QString shown = screen().trimmed();
        return shown.endsWith(QLatin1Char('$')) || shown.endsWith(QLatin1Char('#'));
    }
    // The report follows the `clear`: a wait for it then also waits out the clear, which would
    // otherwise wipe whatever is typed or shown after the wait.
    void reportFolder()
    {
        session().writeText(QStringLiteral("clear; printf '\\033]7;file://localhost%s\\033\\\\' \"$PWD\"\r"));
    }
    void TearDown() override
    {
        window.reset();
        if (controller)
            for (const auto &t : std::vector(controller->tabs())) controller->closeTab(t.get());
        panelLiveSettle();
        controller.reset();
        if (model) write(model->data);
        model.reset();
        sshd.stop();
        RealVault::TearDown();
    }

    terminal::TerminalSession &session() { return tab->pane().session(); }
    QString screen() { return session().screenRows().join(QLatin1Char('\n')); }
    // The screen as one line, so that a long typed line that wraps still reads whole.
    QString flat() { return session().screenRows().join(QString()); }

    files::TerminalFilesPanel *showPanel()
    {
        window = std::make_unique<QWidget>();
        window->resize(340, 560);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto *panel = new files::TerminalFilesPanel(*controller, *tab, tab->pane());
        column->addWidget(panel);
        window->show();
        // Activation and the focus it gives may each refresh the listing: let them come first.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        panelLiveSettle();
        return panel;
    }

    // Has the shell print, one per line in brackets, the words typed after `printf`; the typed
    // text stands between the two.
    void expectShellReads(const std::function<void()> &typeWords, const QStringList &words)
    {
        session().writeText(QStringLiteral("printf '[%s]\\n' "));
        typeWords();
        session().writeText(QStringLiteral("\r"));
        for (const QString &word : words)
            EXPECT_TRUE(spinUntil([&] { return flat().contains(QLatin1Char('[') + word + QLatin1Char(']')); }, 10000))
                << word.toStdString() << "\n"
                << screen().toStdString();
    }

    std::unique_ptr<real_vault_test::Model> model;
    std::unique_ptr<app::AppController> controller;
    std::shared_ptr<Asker> asker = std::make_shared<Asker>();
    qv::test::TestSshd sshd;
    std::shared_ptr<vault::Host> host;
    app::TerminalTab *tab = nullptr;
    QString home;
    std::unique_ptr<QWidget> window;
};

template<class W = QWidget> W *byKey(QWidget *root, const QString &key) { return root->findChild<W *>(key); }

// A row of the panel's list by its name: the list's viewport, which takes the row's events, and a
// point 40, 10 inside the row.
struct PanelRowAt {
    QWidget *widget = nullptr;
    QPoint point;
    explicit operator bool() const { return widget != nullptr; }
};
PanelRowAt rowOf(files::TerminalFilesPanel *panel, const QString &name)
{
    // Rows made by the last listing are shown and laid out on the next turns of the event loop.
    const auto shownRows = [panel] {
        auto *rows = panel->findChild<files::FileRowsView *>(QStringLiteral("side-files-rows"));
        return rows && rows->isVisible() ? rows : nullptr;
    };
    files::FileRowsView *rows = nullptr;
    for (int turn = 0; turn < 3 && !rows; ++turn) {
        spinUntil([&] { return shownRows() != nullptr; });
        panelLiveSettle();
        rows = shownRows();
    }
    if (!rows) return {};
    const files::FileItems &shown = panel->filesShown();
    for (size_t i = 0; i < shown.size(); ++i)
        if (QString::fromStdString(shown[i].name) == name)
            return {rows->viewport(), rows->rowRect(int(i)).topLeft() + QPoint(40, 10)};
    return {};
}

TEST_F(LivePanel, ListsTheShellsFolderAndTypesQuotedPaths)
{
    files::TerminalFilesPanel *panel = showPanel();
    // The panel opens at the folder the shell reported.
    ASSERT_TRUE(spinUntil([&] { return panel->listing().has_value(); }, 15000))
        << panel->error().value_or(QString()).toStdString();
    EXPECT_EQ(panel->folder(), home);
    QStringList shown;
    for (const auto &item : panel->filesShown()) shown << QString::fromStdString(item.name);
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("sub dir"), QStringLiteral("b.log"),
                           QStringLiteral("my file.txt")}));
    EXPECT_FALSE(shown.contains(QStringLiteral(".hidden")));
    EXPECT_TRUE(rowOf(panel, QStringLiteral("my file.txt")));
    EXPECT_EQ(byKey<kit::ElidedText>(panel, QStringLiteral("side-files-folder"))->text(), QFileInfo(home).fileName());

    // A double click on a file types its quoted path and a space, no Return; the shell reads one word.
    QDateTime clock = QDateTime::currentDateTime();
    panel->now = [&] { return clock; };
    PanelRowAt row = rowOf(panel, QStringLiteral("my file.txt"));
    ASSERT_TRUE(row);
    expectShellReads(
        [&] {
            QTest::mouseClick(row.widget, Qt::LeftButton, {}, row.point);
            clock = clock.addMSecs(250);
            QTest::mouseClick(row.widget, Qt::LeftButton, {}, row.point);
            panelLiveSettle();
        },
        {home + QStringLiteral("/my file.txt")});

    // Presses 350 ms apart are two single clicks: nothing is typed.
    row = rowOf(panel, QStringLiteral("b.log"));
    ASSERT_TRUE(row);
    const int inputs = session().inputs();
    QTest::mouseClick(row.widget, Qt::LeftButton, {}, row.point);
    clock = clock.addMSecs(350);
    QTest::mouseClick(row.widget, Qt::LeftButton, {}, row.point);
    panelLiveSettle();
    EXPECT_EQ(session().inputs(), inputs);

    // "Write cd to this folder" on a folder with a space, then the shell's folder button follows it.
    files::FileItem sub;
    for (const auto &item : panel->filesShown())
        if (item.name == "sub dir") sub = item;
    panel->runOwnLine(QStringLiteral("cd"), &sub, {sub});
    EXPECT_TRUE(spinUntil([&] {
        return screen().contains(QStringLiteral("cd '") + home + QStringLiteral("/sub dir'"));
    })) << screen().toStdString();
    session().writeText(QStringLiteral(" && echo \"<$PWD>\"\r"));
    EXPECT_TRUE(
        spinUntil([&] { return screen().contains(QLatin1Char('<') + home + QStringLiteral("/sub dir>")); }, 10000))
        << screen().toStdString();

    // A double click on a folder opens it.
    const PanelRowAt alpha = rowOf(panel, QStringLiteral("Alpha"));
    ASSERT_TRUE(alpha);
    clock = clock.addSecs(5);
    QTest::mouseClick(alpha.widget, Qt::LeftButton, {}, alpha.point);
    clock = clock.addMSecs(100);
    QTest::mouseClick(alpha.widget, Qt::LeftButton, {}, alpha.point);
    ASSERT_TRUE(
        spinUntil([&] { return panel->folder() == home + QStringLiteral("/Alpha") && !panel->loading(); }, 10000));
    EXPECT_TRUE(byKey(panel, QStringLiteral("side-files-empty")));
    EXPECT_FALSE(panel->dragging());

    // The panel does not follow the shell by itself; "Go to the shell's folder" does.
    session().writeText(QStringLiteral("cd /etc && "));
    reportFolder();
    ASSERT_TRUE(spinUntil([&] { return session().reportedFolder() == QStringLiteral("/etc"); }, 10000));
    EXPECT_EQ(panel->folder(), home + QStringLiteral("/Alpha"));
    auto *follow = byKey<QAbstractButton>(panel, QStringLiteral("side-files-follow"));
    ASSERT_TRUE(follow);
    follow->click();
    EXPECT_TRUE(spinUntil([&] { return panel->folder() == QStringLiteral("/etc") && !panel->loading(); }, 10000));
    auto *up = byKey<QAbstractButton>(panel, QStringLiteral("side-files-up"));
    ASSERT_TRUE(up);
    up->click();
    EXPECT_TRUE(spinUntil([&] { return panel->folder() == QStringLiteral("/") && !panel->loading(); }, 10000));
    EXPECT_FALSE(byKey<QAbstractButton>(panel, QStringLiteral("side-files-up"))->isEnabled());
}

// With shell integration (OSC 133 marks), a finished command that may change files refreshes the
// panel; a read-only one does not.
TEST_F(LivePanel, CommandsThatMayChangeFilesRefreshThePanel)
{
    files::TerminalFilesPanel *panel = showPanel();
    ASSERT_TRUE(spinUntil([&] { return panel->listing().has_value() && !panel->loading(); }, 15000));
    session().writeText(QStringLiteral("PS0='\\e]133;C\\a'; PS1='\\[\\e]133;D;$?\\a\\e]133;A\\a\\]$ "
                                       "\\[\\e]133;B\\a\\]'\r"));
    ASSERT_TRUE(spinUntil([&] { return session().hasShellIntegration(); }, 10000)) << screen().toStdString();
    // No listing may still be on its way when the folder changes under it.
    ASSERT_TRUE(spinUntil([&] { return !panel->loading() && !panel->filesRefreshing(); }, 10000));
    const auto names = [&] {
        QStringList out;
        for (const auto &item : panel->filesShown()) out << QString::fromStdString(item.name);
        return out;
    };
    // A read-only command changes nothing, so the listing is not asked again.
    panelLiveWriteFile(home + QStringLiteral("/quiet.txt"), "");
    session().writeText(QStringLiteral("ls\r"));
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto last = session().lastCommand();
            return last && last->command && last->command->find("ls") != std::string::npos && !last->running;
        },
        10000));
    panelLiveSettle();
    // A refresh starts as the finished command is seen, so none running now means none was asked.
    EXPECT_FALSE(panel->filesRefreshing());
    EXPECT_FALSE(names().contains(QStringLiteral("quiet.txt")));
    session().writeText(QStringLiteral("touch made.txt\r"));
    EXPECT_TRUE(spinUntil([&] { return names().contains(QStringLiteral("made.txt")); }, 10000))
        << screen().toStdString();
    EXPECT_TRUE(names().contains(QStringLiteral("quiet.txt")));
}

// Rows dragged onto the terminal pane type their quoted paths there; a drag needs 6 points.
TEST_F(LivePanel, RowsDraggedOntoAPaneTypeTheirPaths)
{
    window = std::make_unique<QWidget>();
    window->resize(1000, 560);
    auto *row = new QHBoxLayout(window.get());
    row->setContentsMargins(0, 0, 0, 0);
    auto *tabView = new workspace::TerminalTabView(*controller, *tab);
    row->addWidget(tabView, 1);
    auto *panel = new files::TerminalFilesPanel(*controller, *tab, tab->pane());
    panel->setFixedWidth(320);
    row->addWidget(panel);
    window->show();
    panelLiveSettle();
    ASSERT_TRUE(spinUntil([&] { return panel->listing().has_value(); }, 15000));

    files::FileItem a, b;
    for (const auto &item : panel->filesShown()) {
        if (item.name == "b.log") a = item;
        if (item.name == "my file.txt") b = item;
    }
    panel->selectOnly(QString::fromStdString(a.path));
    panel->clickFile(b, Qt::ControlModifier);
    ASSERT_EQ(panel->selectedFiles().size(), 2u);

    const PanelRowAt sourceRow = rowOf(panel, QStringLiteral("b.log"));
    ASSERT_TRUE(sourceRow);
    QWidget *source = sourceRow.widget;
    const QPoint start = source->mapTo(window.get(), sourceRow.point);
    const auto send = [&](QEvent::Type type, QPoint windowPoint, Qt::MouseButtons buttons) {
        QMouseEvent event(type, source->mapFrom(window.get(), windowPoint), windowPoint,
                          source->mapToGlobal(source->mapFrom(window.get(), windowPoint)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(source, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(-5, 0), Qt::LeftButton);
    EXPECT_FALSE(panel->dragging()) << "5 points start no drag";
    send(QEvent::MouseMove, start + QPoint(-6, 0), Qt::LeftButton);
    EXPECT_TRUE(panel->dragging());
    EXPECT_EQ(panel->selectedFiles().size(), 2u) << "a selected row drags the whole selection";
    const QPoint overPane = tabView->mapTo(window.get(), QPoint(200, 200));
    send(QEvent::MouseMove, overPane, Qt::LeftButton);
    EXPECT_EQ(panel->paneUnder(), &tab->pane());
    EXPECT_TRUE(byKey(window.get(), QStringLiteral("side-files-drag-ghost")));
    expectShellReads(
        [&] {
            send(QEvent::MouseButtonRelease, overPane, Qt::NoButton);
            panelLiveSettle();
        },
        {QString::fromStdString(a.path), QString::fromStdString(b.path)});
    EXPECT_FALSE(panel->dragging());
}

// The uploads' notices listed while it lives; the notice it replaced comes back after.
class NoticesListed {
public:
    explicit NoticesListed(QStringList &notices)
        : _before(files::uploadNotice().provide(std::make_unique<Listing>(notices)))
    { }
    ~NoticesListed() { files::uploadNotice().provide(std::move(_before)); }
    NoticesListed(const NoticesListed &) = delete;
    NoticesListed &operator=(const NoticesListed &) = delete;

private:
    class Listing final : public files::UploadNotice {
    public:
        explicit Listing(QStringList &notices) : _notices(notices) { }
        void show(const QString &text) override { _notices << text; }

    private:
        QStringList &_notices;
    };
    std::unique_ptr<files::UploadNotice> _before;
};

// A desktop drag over the terminal shows the drop hint at once and takes it away when it leaves.
TEST_F(LivePanel, ADesktopDragOverThePaneShowsTheDropHint)
{
    const app::SessionMadeScope made;
    std::unique_ptr<files::TerminalDrops> finder = files::terminalDrops().provide(nullptr);
    std::unique_ptr<workspace::PaneDropHover> drops = workspace::paneDropHover().provide(nullptr);
    files::installTerminalUploads();
    window = std::make_unique<QWidget>();
    window->resize(800, 500);
    auto *row = new QHBoxLayout(window.get());
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new workspace::TerminalTabView(*controller, *tab), 1);
    window->show();
    panelLiveSettle();
    QWidget *hint = byKey(window.get(), QStringLiteral("terminal-drop-hint"));
    ASSERT_TRUE(hint);
    EXPECT_FALSE(hint->isVisible());
    const QString entered = QStringLiteral("dragEntered");
    const QString exited = QStringLiteral("dragExited");
    const QVariant noPoint = QVariantMap();
    testing_support::awaitTask(files::TerminalUpload::fromFinder(*controller, {entered, noPoint}));
    EXPECT_TRUE(hint->isVisible()) << "the drag is over the tab's focused pane";
    testing_support::awaitTask(files::TerminalUpload::fromFinder(*controller, {exited, noPoint}));
    EXPECT_FALSE(hint->isVisible());
    files::terminalDrops().provide(std::move(finder));
    workspace::paneDropHover().provide(std::move(drops));
}

TEST_F(LivePanel, UploadsLandOwnerOnlyInTheUploadFolderAndTheirPathsAreTyped)
{
    // A shared upload folder (world-writable, sticky, like /tmp).
    const QString shared = QString::fromStdString(sshd.folder()) + QStringLiteral("/shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString savedFolder = appdata::DevicePrefs::shared().uploadFolder;
    appdata::DevicePrefs::shared().uploadFolder = shared + QStringLiteral("/");

    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    const QString report = local.filePath(QStringLiteral("Quarterly Report (final).PDF"));
    panelLiveWriteFile(report, "%PDF-1.4 data");
    ASSERT_EQ(::chmod(QFile::encodeName(report).constData(), 0644), 0);

    QStringList notices;
    const NoticesListed listed(notices);
    session().writeText(QStringLiteral("printf '[%s]\\n' "));
    const files::UploadOutcome outcome = testing_support::awaitTask(
        files::TerminalUpload::send(*controller, tab->pane(), {report}), 30000);
    EXPECT_EQ(outcome, files::UploadOutcome::sent) << notices.join(QLatin1Char('\n')).toStdString();

    const QStringList landed = QDir(shared).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(landed.size(), 1) << landed.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Quarterly_Report_final-[a-km-np-z2-9]{6}\\.pdf$"))
                    .match(landed.first())
                    .hasMatch())
        << landed.first().toStdString();
    const QString remote = shared + QLatin1Char('/') + landed.first();
    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(remote).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    QFile copy(remote);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("%PDF-1.4 data"));

    // The path was typed quoted with one space and no Return: the shell ran nothing yet.
    EXPECT_TRUE(spinUntil([&] { return flat().contains(QLatin1Char('\'') + remote + QStringLiteral("'")); }))
        << screen().toStdString();
    EXPECT_FALSE(flat().contains(QLatin1Char('[') + remote + QLatin1Char(']')));
    session().writeText(QStringLiteral("\r"));
    EXPECT_TRUE(spinUntil([&] { return flat().contains(QLatin1Char('[') + remote + QLatin1Char(']')); }, 10000))
        << screen().toStdString();
    // The staging folder is gone (its removal runs in the background).
    EXPECT_TRUE(
        spinUntil([] { return QDir::temp().entryList({QStringLiteral("quorvane-send-*")}, QDir::Dirs).isEmpty(); }));

    appdata::DevicePrefs::shared().uploadFolder = savedFolder;
}

// Files dropped from the desktop onto a folder row go into that folder under their own names.
TEST_F(LivePanel, DroppedFilesUploadIntoTheFolderRowUnderThePointer)
{
    files::TerminalFilesPanel *panel = showPanel();
    ASSERT_TRUE(spinUntil([&] { return panel->listing().has_value(); }, 15000));
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    panelLiveWriteFile(local.filePath(QStringLiteral("notes one.txt")), "one");
    panelLiveWriteFile(local.filePath(QStringLiteral("two.md")), "two");
    const PanelRowAt row = rowOf(panel, QStringLiteral("sub dir"));
    ASSERT_TRUE(row);
    const QPointF point = row.widget->mapTo(window.get(), row.point);
    EXPECT_TRUE(panel->hits(point) || controller->frontTab() != tab);
    panel->dragOver(point);
    EXPECT_TRUE(panel->dropActive());
    testing_support::awaitTask(
        panel->dropped({local.filePath(QStringLiteral("notes one.txt")), local.filePath(QStringLiteral("two.md"))},
                       point),
        30000);
    EXPECT_FALSE(panel->dropActive());
    EXPECT_EQ(panel->trackedCount(), 0);
    QFile one(home + QStringLiteral("/sub dir/notes one.txt"));
    // Where the files went instead tells a wrong row from an upload that did not finish.
    ASSERT_TRUE(one.open(QIODevice::ReadOnly))
        << "home: " << QDir(home).entryList(QDir::Files).join(QLatin1Char(',')).toStdString() << "; sub dir: "
        << QDir(home + QStringLiteral("/sub dir")).entryList(QDir::Files).join(QLatin1Char(',')).toStdString()
        << "; folder shown: " << panel->folder().value_or(QString()).toStdString()
        << "; error: " << panel->error().value_or(QString()).toStdString();
    EXPECT_EQ(one.readAll(), QByteArray("one"));
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/sub dir/two.md")));
}

// Only a connected SSH pane takes files; the others say why and nothing moves.
TEST_F(LivePanel, UploadsNeedAConnectedSshPane)
{
    QStringList notices;
    const NoticesListed listed(notices);
    auto telnet = std::make_shared<vault::Host>();
    telnet->address = QStringLiteral("127.0.0.1");
    telnet->protocol = vault::HostProtocol::telnet;
    auto telnetPane = std::make_shared<app::TerminalPane>(controller->newSessionFor(QStringLiteral("t"), telnet),
                                                          telnet);
    EXPECT_EQ(testing_support::awaitTask(
                  files::TerminalUpload::send(*controller, *telnetPane, {QStringLiteral("/etc/hostname")})),
              files::UploadOutcome::notSsh);
    auto idle = std::make_shared<app::TerminalPane>(controller->newSessionFor(QStringLiteral("s"), host), host);
    EXPECT_EQ(
        testing_support::awaitTask(files::TerminalUpload::send(*controller, *idle, {QStringLiteral("/etc/hostname")})),
        files::UploadOutcome::notConnected);
    EXPECT_EQ(testing_support::awaitTask(files::TerminalUpload::send(*controller, tab->pane(), {})),
              files::UploadOutcome::refused);
    EXPECT_EQ(notices,
              (QStringList{QStringLiteral("Files can be sent only to an SSH server."),
                           QStringLiteral("Connect first, then send the files again.")}));
}

TEST_F(LivePanel, PastedSecretsAreRefusedAndNothingIsSent)
{
    QTemporaryDir fakeHome;
    ASSERT_TRUE(fakeHome.isValid());
    QDir(fakeHome.path()).mkpath(QStringLiteral(".ssh"));
    const QString key = fakeHome.filePath(QStringLiteral(".ssh/id_ed25519"));
    panelLiveWriteFile(key, "PRIVATE");
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(fakeHome.path()));
    QStringList notices;
    const NoticesListed listed(notices);
    const files::UploadOutcome outcome = testing_support::awaitTask(
        files::TerminalUpload::sendPasted(*controller, tab->pane(), {key}));
    qputenv("HOME", savedHome);
    EXPECT_EQ(outcome, files::UploadOutcome::refused);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().startsWith(QStringLiteral("Not uploaded: id_ed25519.")));
    EXPECT_TRUE(asker->confirmations.empty());
}

TEST_F(LivePanel, Screenshots)
{
    files::TerminalFilesPanel *panel = showPanel();
    ASSERT_TRUE(spinUntil([&] { return panel->listing().has_value(); }, 15000));
    panel->selectOnly(home + QStringLiteral("/b.log"));
    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        panel->filesRepaint();
        window->update();
        panelLiveSettle();
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        EXPECT_TRUE(qv::test::savedReadable(window.get(),
                                            panelLiveOutputPath(QStringLiteral("terminal-files-panel") + suffix)));
        // A drag from the desktop over a folder row.
        const PanelRowAt row = rowOf(panel, QStringLiteral("sub dir"));
        ASSERT_TRUE(row);
        panel->dragOver(QPointF(row.widget->mapTo(window.get(), row.point)));
        panelLiveSettle();
        EXPECT_EQ(panel->dropFolder(), home + QStringLiteral("/sub dir"));
        EXPECT_TRUE(qv::test::savedReadable(window.get(),
                                            panelLiveOutputPath(QStringLiteral("terminal-files-panel-drop") + suffix)));
        panel->dragOver(std::nullopt);
        panelLiveSettle();
    }
    kit::T::usePalette(kit::Brightness::dark);
}

} // namespace
