// The SFTP pane through the real core library: a server pane over a side connection to a
// throw-away sshd on loopback (browsing into a folder and back, a new folder, a rename, a refresh
// that keeps the selection of what still exists, a delete, names with spaces and line breaks
// drawn safely), this computer's pane, the pane's own rules (sorting, filtering, counts, empty
// states, double clicks), and screenshots of the pane and the properties window, dark and light.

#include "app/connections/tools/ToolConnection.h"
#include "app/files/actions/FileDialogs.h"
#include "app/files/actions/FileRowsView.h"
#include "app/files/actions/SftpPane.h"
#include "app/files/transfers/ConflictQuestion.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/workspace/DesktopMenu.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Tools.h"
#include "data/files/AccountNames.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "tests/app/files/actions/ListFakes.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/support/Picture.h"
#include "tests/support/sshd/LoopbackHost.h"
#include "tests/support/sshd/SshdSuite.h"
#include "tests/support/sshd/TestSshd.h"

#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

using namespace files;
using namespace files_test;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

QString sftpPaneOutputPath(const QString &name) { return QStringLiteral(QV_TEST_OUTPUT_DIR "/") + name; }

// The page around the panes, reduced to what a pane asks of it: transfers run through the
// controller's transfer queue; everything else is recorded.
class TestPage final : public SftpPanePage {
public:
    explicit TestPage(app::AppController &controller) : controller(controller) { }
    app::AppController &controller;
    SftpPane *left = nullptr;
    SftpPane *right = nullptr;
    QStringList editors, localOpened, opened;
    int forgotten = 0, drags = 0;

    void openEditor(SftpPane &, const QString &path) override { editors << path; }
    QCoro::Task<void> newFile(SftpPane &, const QString &name) override
    {
        editors << name;
        co_return;
    }
    QCoro::Task<bool> releaseEditors(std::optional<uint64_t>) override { co_return true; }
    SftpPane *otherThan(const SftpPane &pane) override { return &pane == left ? right : left; }
    QCoro::Task<bool> transferFiles(const TransferOrder &order, bool) override
    {
        transfers::RunOptions options;
        options.move = order.move;
        auto run = transfers::runTransfer(controller, order.folder, order.folderConnection, QStringLiteral("test"),
                                          order.sources, QString(), order.sourceConnection, false, options);
        const bool well = co_await std::move(run);
        co_return well;
    }
    QCoro::Task<void> copy(SftpPane &, SftpPane &, bool, QStringList) override { co_return; }
    bool panesShown() const override { return true; }
    void beginDrag(SftpPane &, const FileItems &, QPoint) override { ++drags; }
    bool moveDrag(QPoint) override { return true; }
    void endDrag() override { }
    void cancelDrag() override { }
    void dragOut(SftpPane &, const FileItems &) override { }
    QCoro::Task<void> downloadAndOpen(SftpPane &, const FileItem &item) override
    {
        opened << QString::fromStdString(item.path);
        co_return;
    }
    void forgetOpened(SftpPane &) override { ++forgotten; }
    void openLocalFile(const QString &path) override { localOpened << path; }
    QWidget *changeBar(SftpPane &) override { return nullptr; }
};

class PaneLive : public qv::test::SshdSuite {
protected:
    void SetUp() override
    {
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        kit::Motion::setReduced(true);
        c.setAsker(asker);
        app::toolConnectionHooks().beginConnection = [](const vault::Host &, wire::ConnectionKind) {
            return std::optional<app::ToolTrack>();
        };
        host = qv::test::addLoopbackHost(data, *_sshd);
        window = std::make_unique<QWidget>();
        window->resize(760, 520);
    }
    void TearDown() override
    {
        window.reset();
        app::toolConnectionHooks() = {};
        kit::Motion::setReduced(false);
    }

    SftpPane *makePane(bool isLeft)
    {
        auto *pane = new SftpPane(page, c, isLeft, window.get());
        (isLeft ? page.left : page.right) = pane;
        pane->setGeometry(window->rect());
        window->show();
        return pane;
    }
    int rowOf(SftpPane *pane, const QString &name)
    {
        const FileItems &shown = pane->filesShown();
        for (size_t i = 0; i < shown.size(); ++i)
            if (QString::fromStdString(shown[i].name) == name) return int(i);
        return -1;
    }
    // A click whose press comes `gap` ms after the previous press (the test's own clock: QTest
    // spaces its clicks to keep them apart).
    void press(SftpPane *pane, int row, Qt::KeyboardModifiers mods = Qt::NoModifier, int gap = 400)
    {
        QWidget *viewport = pane->rows()->viewport();
        const QPointF at = pane->rows()->rowRect(row).center();
        const QPointF global = viewport->mapToGlobal(at);
        stamp += quint64(gap);
        QMouseEvent down(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, mods);
        down.setTimestamp(stamp);
        QApplication::sendEvent(viewport, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, mods);
        up.setTimestamp(stamp + 1);
        QApplication::sendEvent(viewport, &up);
    }
    quint64 stamp = 1000000;
    void key(SftpPane *pane, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        pane->rows()->setFocus();
        QKeyEvent down(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(pane->rows(), &down);
    }
    bool idle(SftpPane *pane)
    {
        return spinUntil([&] { return !pane->busy(); }, 30000);
    }
    void answerName(const QString &name)
    {
        ASSERT_TRUE(spinUntil([] { return shown(QStringLiteral("sftp-ask")); }));
        auto *field = qobject_cast<kit::Field *>(shown(QStringLiteral("sftp-ask")));
        field->setText(name);
        QTest::mouseClick(shown(QStringLiteral("sftp-ask-ok")), Qt::LeftButton);
    }

    vault::AppData data;
    std::shared_ptr<FakeAsker> asker = std::make_shared<FakeAsker>();
    app::AppController c{data};
    TestPage page{c};
    std::shared_ptr<vault::Host> host;
    std::unique_ptr<QWidget> window;
};

TEST_F(PaneLive, AServerPaneBrowsesMakesRenamesRefreshesAndDeletes)
{
    QTemporaryDir root;
    const QString site = root.path();
    std::ofstream((site + "/a b.txt").toStdString()) << "hello";
    std::ofstream((site + "/line\nbreak.txt").toStdString()) << "x";
    std::ofstream((site + "/.profile").toStdString()) << "x";
    QDir(site).mkdir(QStringLiteral("logs"));
    std::ofstream((site + "/logs/app.log").toStdString()) << "log";

    SftpPane *pane = makePane(false);
    EXPECT_FALSE(pane->folder());
    EXPECT_TRUE(shown(QStringLiteral("sftp-no-server")));
    awaitTask(pane->useHost(host, site), 30000);
    ASSERT_EQ(pane->folder(), site) << pane->error().value_or(QString()).toStdString();
    ASSERT_TRUE(pane->connection());
    EXPECT_EQ(pane->placeName(), QStringLiteral("loopback"));
    EXPECT_EQ(pane->filesShown().size(), 3u) << "hidden names are left out";
    EXPECT_EQ(pane->filesShown().front().name, "logs") << "folders first";
    EXPECT_EQ(qobject_cast<QLineEdit *>(shown(QStringLiteral("sftp-path")))->text(), site);
    const int odd = rowOf(pane, QStringLiteral("line\nbreak.txt"));
    ASSERT_GE(odd, 0);
    EXPECT_EQ(pane->rows()->rowsModel()->index(odd).data().toString(), QStringLiteral("line⏎break.txt"));

    // Into a folder by a double click, and back.
    const int logs = rowOf(pane, QStringLiteral("logs"));
    press(pane, logs);
    press(pane, logs, Qt::NoModifier, 200);
    ASSERT_TRUE(spinUntil([&] { return pane->folder() == site + "/logs" && !pane->busy(); }, 30000));
    EXPECT_EQ(pane->filesShown().size(), 1u);
    key(pane, Qt::Key_Up, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return pane->folder() == site && !pane->busy(); }, 30000));

    // A new folder, named with spaces around it.
    QTest::mouseClick(shown(QStringLiteral("sftp-new-folder")), Qt::LeftButton);
    answerName(QStringLiteral("  new dir "));
    ASSERT_TRUE(spinUntil([&] { return rowOf(pane, QStringLiteral("new dir")) >= 0 && !pane->busy(); }, 30000));
    EXPECT_TRUE(QDir(site + "/new dir").exists());
    EXPECT_EQ(pane->selectedPaths(), QStringList{site + "/new dir"});

    // Renamed with Return.
    key(pane, Qt::Key_Return);
    answerName(QStringLiteral("renamed dir"));
    ASSERT_TRUE(spinUntil([&] { return rowOf(pane, QStringLiteral("renamed dir")) >= 0 && !pane->busy(); }, 30000));
    EXPECT_FALSE(QDir(site + "/new dir").exists());
    EXPECT_EQ(pane->selectedPaths(), QStringList{site + "/renamed dir"});

    // A refresh keeps what still exists selected.
    press(pane, rowOf(pane, QStringLiteral("a b.txt")), Qt::ControlModifier);
    ASSERT_EQ(pane->selectedPaths().size(), 2);
    ASSERT_TRUE(QDir(site + "/renamed dir").removeRecursively());
    std::ofstream((site + "/new.txt").toStdString()) << "x";
    key(pane, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return rowOf(pane, QStringLiteral("new.txt")) >= 0 && !pane->busy(); }, 30000));
    EXPECT_EQ(pane->selectedPaths(), QStringList{site + "/a b.txt"});

    // Deleted for good after the question.
    key(pane, Qt::Key_Backspace, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([] { return shown(QStringLiteral("ask-accept")); }));
    QTest::mouseClick(shown(QStringLiteral("ask-accept")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return rowOf(pane, QStringLiteral("a b.txt")) < 0 && !pane->busy(); }, 30000));
    EXPECT_FALSE(QFile::exists(site + "/a b.txt"));
    EXPECT_FALSE(pane->error()) << pane->error()->toStdString();

    // Deleting a link to a folder removes the link, never what it points at.
    QDir(site).mkdir(QStringLiteral("target"));
    std::ofstream((site + "/target/keep.txt").toStdString()) << "keep";
    ASSERT_TRUE(QFile::link(site + "/target", site + "/link"));
    key(pane, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return rowOf(pane, QStringLiteral("link")) >= 0 && !pane->busy(); }, 30000));
    pane->selectOnly(site + "/link");
    key(pane, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([] { return shown(QStringLiteral("ask-accept")); }));
    QTest::mouseClick(shown(QStringLiteral("ask-accept")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return rowOf(pane, QStringLiteral("link")) < 0 && !pane->busy(); }, 30000));
    EXPECT_TRUE(QFile::exists(site + "/target/keep.txt"));
    EXPECT_FALSE(QFileInfo(site + "/link").isSymLink());

    // A folder that cannot be listed keeps the one shown and says why.
    auto going = pane->go(site + "/no such folder");
    awaitTask(std::move(going), 30000);
    EXPECT_EQ(pane->folder(), site);
    EXPECT_TRUE(pane->error());

    // Opening: small text files go to the editor, others are fetched and opened.
    const int text = rowOf(pane, QStringLiteral("new.txt"));
    pane->openFileItem(pane->filesShown()[size_t(text)]);
    EXPECT_EQ(page.editors.last(), site + "/new.txt");
    FileItem big = pane->filesShown()[size_t(text)];
    big.size = SftpPane::editorLimit + 1;
    pane->openFileItem(big);
    ASSERT_TRUE(idle(pane));
    EXPECT_EQ(page.opened.last(), site + "/new.txt");

    // Picking the same server again starts over at its home folder.
    awaitTask(pane->useHost(host), 30000);
    ASSERT_TRUE(pane->connection());
    const std::string home = awaitTask(core::tools::fsHome(pane->connection()->id()), 30000);
    EXPECT_EQ(pane->folder(), QString::fromStdString(home));
}

TEST_F(PaneLive, ThePaneShowsThisComputerSortedFilteredAndCounted)
{
    SftpPane *pane = makePane(true);
    ASSERT_TRUE(spinUntil([&] { return pane->folder().has_value() && !pane->busy(); }, 30000));
    EXPECT_TRUE(pane->isLocal());
    EXPECT_EQ(pane->folder(), QDir::homePath());

    QTemporaryDir root;
    for (const auto &[name, size] : std::vector<std::pair<QString, int>>{
             {"b.txt", 30}, {"A.txt", 30}, {"c.txt", 10}, {".hidden", 5}, {"zeta", 0}, {"Alpha", 0}}) {
        if (size == 0) QDir(root.path()).mkdir(name);
        else std::ofstream((root.path() + "/" + name).toStdString()) << std::string(size_t(size), 'x');
    }
    awaitTask(pane->go(root.path()), 30000);
    auto names = [&] {
        QStringList out;
        for (const FileItem &i : pane->filesShown()) out << QString::fromStdString(i.name);
        return out;
    };
    EXPECT_EQ(names(), (QStringList{"Alpha", "zeta", "A.txt", "b.txt", "c.txt"}));
    pane->sortBy(SftpSort::size);
    EXPECT_EQ(names(), (QStringList{"Alpha", "zeta", "c.txt", "A.txt", "b.txt"}));
    pane->sortBy(SftpSort::size);
    EXPECT_EQ(names(), (QStringList{"Alpha", "zeta", "A.txt", "b.txt", "c.txt"}))
        << "folders stay first; equal sizes stay in name order";
    pane->sortBy(SftpSort::name);
    EXPECT_FALSE(pane->ascending() == false);

    auto count = [&] { return static_cast<kit::KitLabel *>(shown(QStringLiteral("sftp-count")))->text(); };
    EXPECT_EQ(count(), QStringLiteral("5 items"));
    pane->selectAllFiles();
    EXPECT_EQ(count(), QStringLiteral("5 selected"));
    EXPECT_TRUE(shown(QStringLiteral("sftp-chmod-selected")));
    pane->setFilter(QStringLiteral("TXT"));
    EXPECT_EQ(names(), (QStringList{"A.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(pane->selectedPaths().size(), 3) << "the filter drops what it hides from the selection";
    pane->clearFileSelection();
    pane->setFilter(QStringLiteral("c."));
    EXPECT_EQ(count(), QStringLiteral("1 item"));
    pane->setFilter(QStringLiteral("nothing"));
    EXPECT_TRUE(shown(QStringLiteral("sftp-no-match")));
    pane->setFilter(QString());
    pane->setShowHidden(true);
    EXPECT_EQ(names().size(), 6);

    // Two presses 300 ms apart open a file; 301 ms apart they are two clicks.
    const int c = 5;
    ASSERT_EQ(names()[c], QStringLiteral("c.txt"));
    press(pane, c);
    press(pane, c, Qt::NoModifier, 301);
    EXPECT_TRUE(page.localOpened.isEmpty());
    press(pane, c, Qt::NoModifier, 300);
    EXPECT_EQ(page.localOpened, QStringList{root.path() + "/c.txt"});
    press(pane, c, Qt::NoModifier, 10);
    EXPECT_EQ(page.localOpened.size(), 1) << "a third press right after a double click is a click";

    // The cursor's row stays on screen as the keys move it.
    window->resize(760, 200);
    pane->setGeometry(window->rect());
    QCoreApplication::processEvents();
    pane->clearFileSelection();
    for (int i = 0; i < 6; ++i) key(pane, Qt::Key_Down);
    EXPECT_TRUE(pane->rows()->viewport()->rect().contains(pane->rows()->rowRect(5)));
    window->resize(760, 520);
    pane->setGeometry(window->rect());
    QCoreApplication::processEvents();

    // A secondary press on a row opens its menu only; below the rows, the folder menu.
    auto rightPress = [&](QPoint at) {
        QWidget *viewport = pane->rows()->viewport();
        stamp += 400;
        QMouseEvent down(QEvent::MouseButtonPress, at, viewport->mapToGlobal(QPointF(at)), Qt::RightButton,
                         Qt::RightButton, Qt::NoModifier);
        down.setTimestamp(stamp);
        QApplication::sendEvent(viewport, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(QPointF(at)), Qt::RightButton,
                       Qt::NoButton, Qt::NoModifier);
        up.setTimestamp(stamp + 1);
        QApplication::sendEvent(viewport, &up);
        EXPECT_TRUE(
            spinUntil([] { return workspace::DeskMenuAt::current() && workspace::DeskMenuAt::current()->opened(); }));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        workspace::DeskMenu *menu = workspace::DeskMenuAt::current()->menu();
        const bool item = menu->entry(QStringLiteral("sftp-menu-rename"));
        const bool folder = menu->entry(QStringLiteral("sftp-menu-new-folder"));
        workspace::DeskMenuAt::current()->close();
        EXPECT_TRUE(spinUntil([] { return !workspace::DeskMenuAt::current(); }));
        return std::make_pair(item, folder);
    };
    pane->clearFileSelection();
    EXPECT_EQ(rightPress(pane->rows()->rowRect(1).center()), std::make_pair(true, false));
    EXPECT_EQ(pane->selectedPaths().size(), 1) << "the row is selected alone first";
    EXPECT_EQ(rightPress(QPoint(40, pane->rows()->viewport()->height() - 10)), std::make_pair(false, true));

    // An empty folder says so, with the hidden-files hint.
    QDir(root.path()).mkdir(QStringLiteral("empty"));
    awaitTask(pane->go(root.path() + "/empty"), 30000);
    EXPECT_TRUE(shown(QStringLiteral("sftp-empty")));
}

TEST_F(PaneLive, ADragStartsOnlyEightPixelsInAStraightLineFromThePress)
{
    SftpPane *pane = makePane(true);
    ASSERT_TRUE(spinUntil([&] { return pane->folder().has_value() && !pane->busy(); }, 30000));
    QTemporaryDir root;
    std::ofstream((root.path() + "/a.txt").toStdString()) << "a";
    awaitTask(pane->go(root.path()), 30000);
    ASSERT_TRUE(idle(pane));
    ASSERT_EQ(rowOf(pane, "a.txt"), 0);
    QWidget *viewport = pane->rows()->viewport();
    const QPoint at = pane->rows()->rowRect(0).center();
    const struct {
        QPoint move;
        bool drags;
    } cases[] = {{{4, 4}, false}, {{7, 0}, false}, {{-5, 6}, false}, {{0, 8}, true}, {{6, 6}, true}, {{-8, 0}, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.move.x()).arg(c.move.y()).toStdString());
        page.drags = 0;
        stamp += 1000;
        const auto send = [&](QEvent::Type type, QPoint where, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(where), viewport->mapToGlobal(QPointF(where)), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            event.setTimestamp(stamp);
            QApplication::sendEvent(viewport, &event);
        };
        send(QEvent::MouseButtonPress, at, Qt::LeftButton);
        send(QEvent::MouseMove, at + c.move, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at + c.move, Qt::NoButton);
        EXPECT_EQ(page.drags, c.drags ? 1 : 0);
    }
}

TEST_F(PaneLive, ScreenshotsOfThePaneAndThePropertiesDarkAndLight)
{
    QTemporaryDir root;
    QDir(root.path()).mkdir(QStringLiteral("assets"));
    QDir(root.path()).mkdir(QStringLiteral("logs"));
    std::ofstream((root.path() + "/deploy.sh").toStdString()) << std::string(1536, 'x');
    std::ofstream((root.path() + "/README.md").toStdString()) << std::string(20480, 'x');
    std::ofstream((root.path() + "/notes\nwith break.txt").toStdString()) << "x";
    std::ofstream((root.path() + "/invoice\u202Efdp.exe").toStdString()) << "x";
    std::ofstream((root.path() + "/backup.tar.gz").toStdString()) << std::string(3 * 1024 * 1024, 'x');

    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        window = std::make_unique<QWidget>();
        window->resize(760, 520);
        SftpPane *pane = makePane(true);
        ASSERT_TRUE(spinUntil([&] { return pane->folder().has_value() && !pane->busy(); }, 30000));
        awaitTask(pane->go(root.path()), 30000);
        press(pane, 2);
        press(pane, 4, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_TRUE(qv::test::savedReadable(window.get(), sftpPaneOutputPath(QStringLiteral("sftp-pane") + suffix)));

        FileItem item = pane->filesShown()[2];
        item.uid = 0;
        item.gid = 4;
        AccountNames names(AccountMap{{0, QStringLiteral("root")}}, AccountMap{});
        std::unique_ptr<QWidget> card(propertiesCard(QStringLiteral("en"), QString::fromStdString(item.name),
                                                     filePropertyRows(QStringLiteral("en"), item, names)));
        card->adjustSize();
        EXPECT_TRUE(
            qv::test::savedReadable(card.get(), sftpPaneOutputPath(QStringLiteral("file-properties") + suffix)));
        page.left = nullptr;
    }
    kit::T::usePalette(kit::Brightness::dark);
}

TEST_F(PaneLive, PropertiesRowsSayWhatTheItemIs)
{
    FileItem file = item(QStringLiteral("/srv/www/index.html"), false, 1536);
    file.mode = 0104755;
    file.uid = 33;
    file.gid = 7;
    AccountNames names(AccountMap{{33, QStringLiteral("www-data")}}, AccountMap{});
    auto rows = filePropertyRows(QStringLiteral("en"), file, names);
    QStringList got;
    for (const PropertyRow &r : rows) got << r.label + "=" + r.value;
    EXPECT_EQ(got,
              (QStringList{"Name=index.html", "Where=/srv/www", "Kind=File", "Size=1.5 KB (1,536 B)",
                           "Permissions=-rwxr-xr-x  4755", "Owner=www-data (33)", "Group=7"}));
    FileItem folder = item(QStringLiteral("/srv"), true);
    folder.isLink = true;
    rows = filePropertyRows(QStringLiteral("en"), folder, names);
    got.clear();
    for (const PropertyRow &r : rows) got << r.label + "=" + r.value;
    EXPECT_EQ(got, (QStringList{"Name=srv", "Where=/", "Kind=Link", "Permissions=lrwxr-xr-x  755"}));
}

} // namespace
