// The phone folder page through the controller, the real libzelvik.so and a throw-away sshd: a
// server's files opened in a start folder, listed, a folder entered and left by its crumb, sorted,
// an entry renamed, deleted and a folder made with the name checks; the entry sheet; a session's
// one transfer and its conflict question; the files page's sections and folds; screenshots of the
// files page and a folder page, phone and tablet, dark and light.

#include "app/connections/tools/ToolConnection.h"
#include "app/kit/Theme.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "core_api/Zelvik.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "l10n/FileTexts.h"
#include "mobile/files/browse/BrowseJoin.h"
#include "mobile/files/browse/BrowseSession.h"
#include "mobile/files/browse/FilesPage.h"
#include "mobile/files/browse/FolderPage.h"
#include "mobile/files/browse/FolderPane.h"
#include "mobile/files/browse/FolderRows.h"
#include "mobile/files/sheets/SelectionOps.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextAlert.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"
#include "mobile/shell/GroupFolds.h"
#include "tablet/SplitPane.h"
#include "terminal/session/TerminalSession.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/mobile/files/FolderPointsKept.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/LoopbackHost.h"
#include "tests/support/sshd/SshdSuite.h"
#include "tests/support/sshd/TestSshd.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace mobile;
using namespace mobile::files;
using testing_support::awaitTask;

namespace {

QString shotPath(const QString &name)
{
    const QString dir = QStringLiteral(QV_TEST_OUTPUT_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class Browse : public qv::test::SshdSuite {
protected:
    void SetUp() override
    {
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        kit::buildTheme();
        Haptic::setPlayer([this](HapticKind kind) { haptics.push_back(kind); });
        c.setAsker(asker);
        host = qv::test::addLoopbackHost(data, *_sshd);

        root = QDir(folder.path()).filePath(QStringLiteral("site"));
        QDir().mkpath(root + QStringLiteral("/A"));
        writeFile(root + QStringLiteral("/b.txt"), "bb");
        writeFile(root + QStringLiteral("/a.log"), QByteArray(2000, 'a'));
        writeFile(root + QStringLiteral("/.hidden"), "h");
        writeFile(root + QStringLiteral("/A/inner.txt"), "in");

        window.resize(390, 844);
        use(kit::Brightness::dark);
        navigator = new PhoneNavigator(&window);
        navigator->setGeometry(window.rect());
        window.show();
    }
    void TearDown() override
    {
        delete navigator;
        settle();
        Haptic::setPlayer({});
        waitFor([] { return !app::ToolConnection::anyOpen(); });
    }

    void use(kit::Brightness b)
    {
        Ws::setBrightness(&window, b);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Ws::page.on(b == kit::Brightness::dark));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.update();
    }
    static void settle()
    {
        for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
    }
    static bool waitFor(const std::function<bool()> &done, int ms = 30000) { return QTest::qWaitFor(done, ms); }
    template<class W = QWidget> W *find(const QString &name) const
    {
        for (W *w : window.findChildren<W *>(name))
            if (w->isVisibleTo(&window)) return w;
        return nullptr;
    }
    void click(QWidget *w)
    {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    void clickKey(const QString &key)
    {
        QWidget *w = find(key);
        ASSERT_TRUE(w) << key.toStdString();
        click(w);
    }
    ActionSheet *sheet() const
    {
        for (ActionSheet *s : window.findChildren<ActionSheet *>())
            if (s->isVisibleTo(&window)) return s;
        return nullptr;
    }
    QStringList sheetKeys() const
    {
        QStringList keys;
        if (ActionSheet *s = sheet())
            for (ActionSheetRow *r : s->rows()) keys << r->action().key;
        return keys;
    }
    void choose(const QString &key)
    {
        ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; })) << "no sheet for " << key.toStdString();
        for (ActionSheetRow *r : sheet()->rows())
            if (r->action().key == key) {
                click(r);
                return;
            }
        FAIL() << "no entry " << key.toStdString() << " in " << sheetKeys().join(u' ').toStdString();
    }
    TextAlert *textAlert() const
    {
        for (TextAlert *a : window.findChildren<TextAlert *>())
            if (a->isVisibleTo(&window)) return a;
        return nullptr;
    }
    // Types into the open name dialog and confirms; the problem it shows, if it stays open.
    QString answer(const QString &text)
    {
        TextAlert *alert = textAlert();
        if (!alert) return QStringLiteral("<no dialog>");
        alert->field()->setText(text);
        click(find(QStringLiteral("alert-accept")));
        settle();
        return textAlert() ? alert->problem()->text() : QString();
    }
    void shoot(const QString &name)
    {
        settle();
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        window.render(&image);
        EXPECT_TRUE(image.save(shotPath(name)));
    }
    FolderPage *top() const { return qobject_cast<FolderPage *>(navigator->top()); }
    bool listed(FolderPage *page) const { return page && (page->items() || page->error()); }
    QStringList shownNames(FolderPage *page) const
    {
        QStringList out;
        for (const auto &item : page->shown()) out << QString::fromStdString(item.name);
        return out;
    }
    // The names of the rows as they stand on screen, top to bottom.
    QStringList rowNames() const
    {
        std::vector<std::pair<int, QString>> rows;
        for (FolderRows *list : top()->findChildren<FolderRows *>())
            if (list->isVisibleTo(top()))
                for (int i = 0; i < list->count(); ++i)
                    rows.emplace_back(list->viewport()->mapTo(top(), list->rowRect(i).topLeft()).y(),
                                      ::files::shownName(QString::fromStdString(list->entry(i)->name)));
        std::sort(rows.begin(), rows.end());
        QStringList out;
        for (const auto &[y, name] : rows) out << name;
        return out;
    }
    // Clicks the row of that name in the page's list.
    static void clickEntry(QWidget *page, const QString &name)
    {
        for (FolderRows *list : page->findChildren<FolderRows *>())
            for (int i = 0; i < list->count(); ++i)
                if (QString::fromStdString(list->entry(i)->name) == name) {
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(i).center());
                    return;
                }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
    std::optional<wire::FileItem> entry(FolderPage *page, const QString &name) const
    {
        if (page->items())
            for (const auto &item : *page->items())
                if (QString::fromStdString(item.name) == name) return item;
        return std::nullopt;
    }
    FolderPage *openRoot(std::optional<QString> start)
    {
        BrowseOptions options;
        options.folder = std::move(start);
        session = BrowseSession::create(c, host, std::move(options));
        navigator->push(folderRoute(c, session, std::nullopt, QStringLiteral("Files")));
        FolderPage *page = top();
        EXPECT_TRUE(waitFor([&] { return listed(page); }));
        settle();
        return page;
    }
    // A server in the vault, in the group when one is given.
    std::shared_ptr<vault::Host> addServer(const QString &label, const QString &address, const QString &groupId = {})
    {
        auto server = std::make_shared<vault::Host>();
        server->label = label;
        server->address = address;
        if (!groupId.isEmpty()) server->groupId = groupId;
        data.hosts.push_back(server);
        return server;
    }
    // The group "Web", open, holding web-1.
    std::shared_ptr<vault::HostGroup> addWebGroup()
    {
        auto group = std::make_shared<vault::HostGroup>();
        group->label = QStringLiteral("Web");
        data.groups.push_back(group);
        addServer(QStringLiteral("web-1"), QStringLiteral("10.0.0.5"), group->id);
        GroupFolds::shared().set(group->id, false);
        return group;
    }

    vault::AppData data;
    std::shared_ptr<FakeAsker> asker = std::make_shared<FakeAsker>();
    app::AppController c{data};
    std::shared_ptr<vault::Host> host;
    std::shared_ptr<BrowseSession> session;
    QTemporaryDir folder;
    QString root;
    QWidget window;
    PhoneNavigator *navigator = nullptr;
    std::vector<HapticKind> haptics;
};

TEST_F(Browse, AServersFilesListedEnteredLeftAndSorted)
{
    FolderPage *page = openRoot(root);
    ASSERT_FALSE(page->error()) << page->error()->toStdString();
    ASSERT_TRUE(session->connection) << "the first page opened the visit's side connection";
    EXPECT_TRUE(app::ToolConnection::anyOpen());
    EXPECT_EQ(page->path(), root);
    EXPECT_EQ(session->currentPath(), root);
    EXPECT_EQ(page->title(), QStringLiteral("site"));
    EXPECT_EQ(rowNames(), (QStringList{"A", "a.log", "b.txt"})) << "folders first, hidden files left out";
    shoot(QStringLiteral("folder-page-phone-dark"));
    use(kit::Brightness::light);
    shoot(QStringLiteral("folder-page-phone-light"));
    use(kit::Brightness::dark);

    // Into a folder and back by its crumb.
    clickEntry(top(), QStringLiteral("A"));
    settle();
    ASSERT_EQ(navigator->depth(), 2);
    FolderPage *inner = top();
    ASSERT_TRUE(waitFor([&] { return listed(inner); }));
    settle();
    EXPECT_EQ(inner->path(), root + QStringLiteral("/A"));
    EXPECT_EQ(rowNames(), QStringList{QStringLiteral("inner.txt")});
    EXPECT_EQ(session->currentPath(), root + QStringLiteral("/A"));
    EXPECT_EQ(session->pages.size(), 2u);
    const int crumbs = int(QDir::cleanPath(root).split(u'/', Qt::SkipEmptyParts).size()) + 1;
    clickKey(QStringLiteral("crumb-") + QString::number(crumbs - 1));
    EXPECT_EQ(navigator->depth(), 1) << "a crumb of a folder passed on the way pops back to it";
    EXPECT_EQ(top(), page);
    EXPECT_TRUE(waitFor([&] { return session->pages.size() == 1u; }));

    // Sorting by size, largest first, re-sorts every page of the visit.
    clickKey(QStringLiteral("folder-sort"));
    choose(QStringLiteral("sort-size"));
    clickKey(QStringLiteral("folder-sort"));
    choose(QStringLiteral("sort-descending"));
    settle();
    EXPECT_EQ(session->sort, FileSort::size);
    EXPECT_FALSE(session->ascending);
    EXPECT_EQ(rowNames(), (QStringList{"A", "a.log", "b.txt"}));
    session->update([&] { session->ascending = true; });
    settle();
    EXPECT_EQ(rowNames(), (QStringList{"A", "b.txt", "a.log"}));

    // The search field filters; nothing matching says so.
    page->searchField()->setText(QStringLiteral("LOG "));
    settle();
    EXPECT_EQ(rowNames(), QStringList{QStringLiteral("a.log")});
    page->searchField()->setText(QStringLiteral("zzz"));
    settle();
    EXPECT_TRUE(find(QStringLiteral("folder-no-match")));
    page->searchField()->clear();
    settle();

    // Leaving the root page closes the visit's connection.
    navigator->pop();
    settle();
    EXPECT_TRUE(waitFor([] { return !app::ToolConnection::anyOpen(); }));
}

TEST_F(Browse, RenameDeleteAndNewFolderWithTheirNameChecks)
{
    FolderPage *page = openRoot(root);
    ASSERT_TRUE(page->items());

    // Rename: keeping the name passes and does nothing; a taken name is refused.
    page->rename(*entry(page, QStringLiteral("b.txt")));
    settle();
    EXPECT_EQ(answer(QStringLiteral("a.log")), QStringLiteral("a.log already exists here."));
    EXPECT_EQ(answer(QStringLiteral("c.txt")), QString());
    ASSERT_TRUE(waitFor([&] { return entry(page, QStringLiteral("c.txt")).has_value(); }));
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/c.txt")));
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/b.txt")));

    // New folder: the name checks, then the folder is made in this folder.
    page->newFolder();
    settle();
    EXPECT_EQ(answer(QStringLiteral("a/b")), QStringLiteral("A name cannot contain /."));
    EXPECT_EQ(answer(QStringLiteral("..")), QStringLiteral("This name is reserved."));
    EXPECT_EQ(answer(QStringLiteral("   ")), QStringLiteral("Type a name."));
    EXPECT_EQ(answer(QStringLiteral(" made ")), QString());
    ASSERT_TRUE(waitFor([&] { return entry(page, QStringLiteral("made")).has_value(); }));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/made")).isDir());

    // Delete asks first; a folder goes with what is in it; a link goes, never what it points to.
    writeFile(root + QStringLiteral("/made/keep.txt"), "k");
    const QString outside = QDir(folder.path()).filePath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    writeFile(outside + QStringLiteral("/precious"), "p");
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/link")));
    page->load();
    ASSERT_TRUE(waitFor([&] { return entry(page, QStringLiteral("link")).has_value(); }));
    haptics.clear();
    page->remove(*entry(page, QStringLiteral("link")));
    settle();
    clickKey(QStringLiteral("confirm-remove"));
    ASSERT_TRUE(waitFor([&] { return !entry(page, QStringLiteral("link")); }));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/precious"))) << "delete never follows a link";
    page->remove(*entry(page, QStringLiteral("made")));
    settle();
    clickKey(QStringLiteral("confirm-remove"));
    ASSERT_TRUE(waitFor([&] { return !entry(page, QStringLiteral("made")); }));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/made")));
    EXPECT_NE(std::find(haptics.begin(), haptics.end(), HapticKind::success), haptics.end());

    // A failing change says "Could not finish" and relists all the same.
    QDir(root).removeRecursively();
    page->remove(*entry(page, QStringLiteral("a.log")));
    settle();
    clickKey(QStringLiteral("confirm-remove"));
    ASSERT_TRUE(waitFor([&] { return page->error().has_value(); })) << "the relisting of a gone folder fails";
    EXPECT_TRUE(find(QStringLiteral("folder-error")));
}

TEST_F(Browse, TheEntrySheetOffersWhatFitsTheEntry)
{
    FolderPage *page = openRoot(root);
    page->actions(*entry(page, QStringLiteral("A")));
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
    const QStringList folderKeys = sheetKeys();
    for (const char *absent : {"file-preview", "file-edit", "file-open-in"})
        EXPECT_FALSE(folderKeys.contains(QString::fromLatin1(absent))) << absent;
    for (const char *present :
         {"file-download", "file-rename", "file-duplicate", "file-copy-to", "file-move-to", "file-more", "file-delete"})
        EXPECT_TRUE(folderKeys.contains(QString::fromLatin1(present))) << present;
    choose(QStringLiteral("file-more"));
    ASSERT_TRUE(waitFor([&] { return sheetKeys().contains(QStringLiteral("file-select")); }));
    EXPECT_FALSE(sheetKeys().contains(QStringLiteral("file-edit-terminal"))) << "a folder is not edited";
    choose(QStringLiteral("file-select"));
    settle();
    EXPECT_TRUE(page->selecting());
    EXPECT_EQ(page->selected(), QSet<QString>{root + QStringLiteral("/A")});
    EXPECT_TRUE(find(QStringLiteral("folder-done")));
    EXPECT_FALSE(find(QStringLiteral("folder-sort"))) << "no sort button while selecting";
    shoot(QStringLiteral("folder-page-selecting-phone-dark"));
    clickKey(QStringLiteral("folder-done"));
    EXPECT_FALSE(page->selecting());
    EXPECT_TRUE(page->selected().isEmpty());

    page->actions(*entry(page, QStringLiteral("b.txt")));
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
    EXPECT_TRUE(sheetKeys().contains(QStringLiteral("file-edit")));
    EXPECT_TRUE(sheetKeys().contains(QStringLiteral("file-open-in")));
    choose(QStringLiteral("file-more"));
    ASSERT_TRUE(waitFor([&] { return sheetKeys().contains(QStringLiteral("file-edit-terminal")); }));
    choose(QStringLiteral("file-copy-path"));
    EXPECT_EQ(QApplication::clipboard()->text(), root + QStringLiteral("/b.txt"));
    ASSERT_TRUE(PhoneToast::current(&window));
    EXPECT_EQ(PhoneToast::current(&window)->request().text, QStringLiteral("Copied"));
}

TEST_F(Browse, OneTransferAtATimeAndItsConflictQuestion)
{
    FolderPage *page = openRoot(root);
    ASSERT_TRUE(page->items());
    QTemporaryDir local;
    writeFile(local.filePath(QStringLiteral("b.txt")), "old");

    std::optional<std::tuple<int64_t, QStringList, bool, bool>> done;
    const bool started = session->start(
        local.path(),
        [&](int64_t copied, QStringList failures, bool cancelled, bool keptBoth) {
            done = std::make_tuple(copied, failures, cancelled, keptBoth);
        },
        {root + QStringLiteral("/b.txt")}, false);
    ASSERT_TRUE(started);
    ASSERT_TRUE(session->transfer);
    EXPECT_EQ(session->transfer->name, QStringLiteral("b.txt"));
    EXPECT_FALSE(session->transfer->upload);
    EXPECT_FALSE(session->start(local.path(), {}, {root + QStringLiteral("/a.log")}, false))
        << "a second transfer waits for the first";
    ASSERT_TRUE(PhoneToast::current(&window));
    EXPECT_EQ(PhoneToast::current(&window)->request().text, QStringLiteral("Wait for the current transfer to finish."));

    choose(QStringLiteral("conflict-both"));
    ASSERT_TRUE(waitFor([&] { return done.has_value(); }));
    EXPECT_EQ(std::get<0>(*done), 1);
    EXPECT_TRUE(std::get<1>(*done).isEmpty());
    EXPECT_FALSE(std::get<2>(*done));
    EXPECT_TRUE(std::get<3>(*done)) << "Keep both was answered";
    EXPECT_FALSE(session->transfer);
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files).size(), 2) << "the old file stays beside the copy";

    // A conflict dismissed stops the transfer.
    done.reset();
    ASSERT_TRUE(session->start(
        local.path(),
        [&](int64_t copied, QStringList failures, bool cancelled, bool keptBoth) {
            done = std::make_tuple(copied, failures, cancelled, keptBoth);
        },
        {root + QStringLiteral("/b.txt")}, false));
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
    click(sheet()->cancelRow());
    ASSERT_TRUE(waitFor([&] { return done.has_value(); }));
    EXPECT_EQ(std::get<0>(*done), 0);
    EXPECT_FALSE(std::get<3>(*done));
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(Browse, FilesPageSectionsAndFolds)
{
    const auto group = addWebGroup();
    const auto web = data.hosts.back();
    auto telnet = addServer(QStringLiteral("old switch"), QStringLiteral("10.0.0.9"));
    telnet->protocol = vault::HostProtocol::telnet;
    const auto blank = addServer(QStringLiteral("nowhere"), QString());

    auto *files = new FilesPage(c);
    navigator->push(files);
    settle();
    EXPECT_TRUE(find(QStringLiteral("files-choose")));
    EXPECT_TRUE(find(QStringLiteral("server-") + host->id));
    EXPECT_TRUE(find(QStringLiteral("server-") + web->id));
    EXPECT_FALSE(find(QStringLiteral("server-") + telnet->id)) << "no files over Telnet";
    EXPECT_FALSE(find(QStringLiteral("server-") + blank->id)) << "no address, no files";
    shoot(QStringLiteral("files-page-phone-dark"));
    use(kit::Brightness::light);
    shoot(QStringLiteral("files-page-phone-light"));
    use(kit::Brightness::dark);

    clickKey(QStringLiteral("files-group-") + group->id);
    settle();
    EXPECT_TRUE(GroupFolds::shared().isClosed(group->id)) << "folding is kept";
    GroupFolds::shared().set(group->id, false);

    // Tapping a server opens its first folder page.
    clickKey(QStringLiteral("server-") + host->id);
    ASSERT_EQ(navigator->depth(), 2);
    FolderPage *page = top();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->options().backTitle, QStringLiteral("Files"));
    ASSERT_TRUE(waitFor([&] { return listed(page); }));
    navigator->pop();
    settle();

    data.hosts.clear();
    files->refreshNow();
    settle();
    EXPECT_TRUE(find(QStringLiteral("files-empty")));
}

// The files page keeps the other servers' tiles (the one under the finger, the place scrolled to)
// as the vault changes, a session connects and a group folds; the group's head folds in place.
TEST_F(Browse, FilesPageKeepsATileAsAnotherServerChanges)
{
    const auto group = addWebGroup();
    const auto web = data.hosts.back();
    const auto other = addServer(QStringLiteral("other"), QStringLiteral("10.0.0.6"));
    auto *files = new FilesPage(c);
    navigator->push(files);
    settle();
    const QString webKey = QStringLiteral("server-") + web->id;
    const QPointer<QWidget> tile = find(webKey);
    const QPointer<QWidget> head = find(QStringLiteral("files-group-") + group->id);
    ASSERT_TRUE(tile && head);
    app::TerminalTab *tab = nullptr;
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"another is renamed",
         [&] {
             other->label = QStringLiteral("other-one");
             data.changed();
         }},
        {"another is added",
         [&] {
             addServer(QStringLiteral("cache"), QStringLiteral("10.0.2.1"));
             data.changed();
         }},
        {"another's session connects",
         [&] {
             tab = c.openServer(host);
             ASSERT_TRUE(tab);
             ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("files-open")) != nullptr; }));
         }},
    };
    for (const auto &step : cases) {
        step.change();
        settle();
        EXPECT_EQ(find(webKey), tile.data()) << step.name;
        EXPECT_EQ(find(QStringLiteral("files-group-") + group->id), head.data()) << step.name;
    }
    ASSERT_TRUE(find(QStringLiteral("files-open")));
    EXPECT_TRUE(find(QStringLiteral("files-open"))->findChild<QWidget *>(QStringLiteral("server-") + host->id))
        << "the connected server moved to the open sessions";
    QStringList texts;
    for (const TextBlock *text : find(QStringLiteral("server-") + other->id)->findChildren<TextBlock *>())
        texts << text->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("other-one"))) << "its own change shows";

    // Folding keeps the head and the tiles; the section shows its head only.
    clickKey(QStringLiteral("files-group-") + group->id);
    settle();
    auto *section = window.findChild<Section *>(QStringLiteral("files-group-section-") + group->id);
    ASSERT_TRUE(section);
    EXPECT_TRUE(section->collapsed());
    EXPECT_EQ(window.findChild<QWidget *>(QStringLiteral("files-group-") + group->id), head.data());
    EXPECT_EQ(window.findChild<QWidget *>(webKey), tile.data());
    GroupFolds::shared().set(group->id, false);
    settle();
    EXPECT_FALSE(section->collapsed());
    if (tab) c.closeTab(tab);
}

TEST_F(Browse, TabletFolderPaneBesideTheServers)
{
    window.resize(1180, 820);
    navigator->setGeometry(0, 0, 420, 820);
    auto *files = new FilesPage(c);
    navigator->push(files);
    BrowseOptions options;
    options.folder = root;
    session = BrowseSession::create(c, host, options);
    auto *pane = new FolderPane(c, session, QStringLiteral("Files"), &window);
    pane->setGeometry(421, 0, 759, 820);
    pane->show();
    FolderPage *page = qobject_cast<FolderPage *>(pane->navigator()->top());
    ASSERT_TRUE(waitFor([&] { return listed(page); }));
    settle();
    EXPECT_TRUE(find(QStringLiteral("pane-back")));
    shoot(QStringLiteral("folder-pane-tablet-dark"));
    use(kit::Brightness::light);
    shoot(QStringLiteral("folder-pane-tablet-light"));

    // A folder opened in the pane pushes inside it; back returns within the pane.
    clickEntry(page, QStringLiteral("A"));
    settle();
    EXPECT_EQ(pane->navigator()->depth(), 2);
    EXPECT_EQ(navigator->depth(), 1) << "the rest of the window stays";
    pane->navigator()->pop();
    EXPECT_EQ(pane->navigator()->depth(), 1);
    delete pane;
    session.reset();
    EXPECT_TRUE(waitFor([] { return !app::ToolConnection::anyOpen(); })) << "the pane's root page closed the visit";
}

} // namespace

namespace {

TEST_F(Browse, TheSplitPaneHoldsOneVisitAndMovesItOutWithItsConnection)
{
    tablet::SplitPane split;
    tablet::SplitPane::setCurrent(&split);
    split.setOn(true);
    // The shell's detail: the folder pane while files show, made again when they show again.
    QPointer<QWidget> detail;
    auto rebuild = [&] {
        delete detail.data();
        if (split.on() && split.filesShown() && split.session()) {
            detail = shellFolder(c, split.session(), split.path());
            detail->setParent(&window);
            detail->setGeometry(window.rect());
            detail->show();
        }
    };
    QObject::connect(&split, &tablet::SplitPane::changed, &window, rebuild);

    BrowseOptions options;
    options.folder = root;
    openHostFiles(&window, c, host, QStringLiteral("Files"), options);
    ASSERT_TRUE(split.session());
    EXPECT_TRUE(split.filesShown());
    auto held = sessionOf(split.session());
    ASSERT_TRUE(held);
    auto *pane = qobject_cast<FolderPane *>(detail.data());
    ASSERT_TRUE(pane);
    FolderPage *page = qobject_cast<FolderPage *>(pane->navigator()->top());
    ASSERT_TRUE(waitFor([&] { return listed(page); }));
    clickEntry(page, QStringLiteral("A"));
    FolderPage *inner = qobject_cast<FolderPage *>(pane->navigator()->top());
    ASSERT_TRUE(waitFor([&] { return listed(inner); }));

    // While its transfer runs, another visit waits and the pane's files come to the front.
    split.showFiles(false);
    EXPECT_FALSE(detail) << "the terminal took the detail";
    EXPECT_TRUE(held->connection) << "the visit stays while the pane is away";
    held->update([&] { held->transfer = Transfer{1, false, QStringLiteral("x"), 0, 0}; });
    openHostFiles(&window, c, host, QStringLiteral("Files"));
    EXPECT_EQ(sessionOf(split.session()), held);
    EXPECT_TRUE(split.filesShown());
    ASSERT_TRUE(PhoneToast::current(&window));
    EXPECT_EQ(PhoneToast::current(&window)->request().text, QStringLiteral("Wait for the current transfer to finish."));
    held->update([&] { held->transfer.reset(); });
    pane = qobject_cast<FolderPane *>(detail.data());
    ASSERT_TRUE(pane);
    page = qobject_cast<FolderPage *>(pane->navigator()->top());
    ASSERT_TRUE(waitFor([&] { return listed(page); }));
    EXPECT_EQ(page->path(), root + QStringLiteral("/A")) << "a pane made again starts where the last one was";

    // The window stops being split: the visit moves to a page of its own, connection and all.
    held->edit.reset();
    const auto connection = held->connection;
    split.setOn(false);
    EXPECT_FALSE(detail);
    split.closeFiles();
    QWidget *own = shellFolder(c, held.get(), QStringLiteral("Files"));
    ASSERT_TRUE(own);
    navigator->push(own);
    FolderPage *moved = top();
    ASSERT_TRUE(moved);
    EXPECT_TRUE(moved->options().isRoot);
    EXPECT_FALSE(moved->options().inPane);
    ASSERT_TRUE(waitFor([&] { return listed(moved); }));
    EXPECT_EQ(moved->path(), root + QStringLiteral("/A"));
    EXPECT_EQ(held->connection, connection) << "no second connection";
    EXPECT_FALSE(held->moved);
    held.reset();
    tablet::SplitPane::setCurrent(nullptr);
}

} // namespace

namespace {

TEST_F(Browse, AnUploadRefusedWhileLockedSaysSoAndStartsNothing)
{
    app::AppLock lock;
    c.setAppLock(&lock);
    awaitTask(lock.lockNow());
    session = BrowseSession::create(c, host);
    bool failed = false, done = false;
    const bool handed = session->start(
        QStringLiteral("/tmp"), [&](int64_t, QStringList, bool, bool) { done = true; },
        {QDir(folder.path()).filePath(QStringLiteral("x"))}, true, [&] { failed = true; });
    EXPECT_TRUE(handed) << "the queue took it and refused it";
    EXPECT_FALSE(session->transfer);
    ASSERT_TRUE(waitFor([&] { return failed; }));
    EXPECT_FALSE(done);
    EXPECT_FALSE(session->transfer);
    bool told = false;
    ASSERT_TRUE(waitFor([&] {
        for (AlertBox *alert : window.findChildren<AlertBox *>())
            for (TextBlock *text : alert->findChildren<TextBlock *>())
                if (alert->isVisible() && text->text() == QStringLiteral("Quorvane is locked")) told = true;
        return told;
    }));
    c.setAppLock(nullptr);
}

} // namespace

namespace {

// The folder page as the phone shell joins it: Upload and More in its bar, the transfer card while
// the visit's transfer runs.
TEST_F(Browse, AFolderPageWithTheSheetsJoined)
{
    const files_test::FolderPointsKept kept;
    selection::joinFolderPage();
    FolderPage *page = openRoot(root);
    ASSERT_TRUE(page->items());
    EXPECT_TRUE(find(QStringLiteral("folder-upload")));
    EXPECT_TRUE(find(QStringLiteral("folder-more")));
    session->update([&] { session->transfer = Transfer{7, true, QStringLiteral("backup.tar.gz"), 512, 1024}; });
    settle();
    shoot(QStringLiteral("folder-page-transfer-phone-dark"));
    use(kit::Brightness::light);
    shoot(QStringLiteral("folder-page-transfer-phone-light"));
    session->update([&] { session->transfer.reset(); });
}

} // namespace

namespace {

// A terminal panel's files page over a real terminal session to the test server: it waits for
// the session, browses its host, and leaves its folder with the tab for the next page.
TEST_F(Browse, TheTerminalPanelsFilesPageFollowsItsSession)
{
    app::TerminalTab *tab = c.openServer(host);
    ASSERT_TRUE(tab);
    std::optional<QString> kept;
    auto *files = new TerminalFilesPage(c, *tab, std::nullopt, [&](std::optional<QString> folder) { kept = folder; });
    navigator->push(files);
    settle();
    if (tab->pane().session().state() != terminal::SessionState::connected) {
        EXPECT_TRUE(find(QStringLiteral("terminal-files-waiting")));
    }
    ASSERT_TRUE(waitFor([&] { return files->session() != nullptr; }));
    EXPECT_TRUE(files->session()->inPanel);
    EXPECT_TRUE(files->session()->fromTerminal);
    FolderPage *page = files->findChild<FolderPage *>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitFor([&] { return listed(page); }));
    EXPECT_FALSE(page->error());
    const std::optional<QString> home = page->path();
    ASSERT_TRUE(home);
    navigator->pop();
    ASSERT_TRUE(waitFor([&] { return kept.has_value(); }));
    EXPECT_EQ(kept, home) << "the tab keeps where its files page was";

    auto *again = new TerminalFilesPage(c, *tab, root);
    navigator->push(again);
    page = nullptr;
    ASSERT_TRUE(waitFor([&] { return (page = again->findChild<FolderPage *>()) && listed(page); }));
    EXPECT_EQ(page->path(), root) << "the next page starts in the kept folder";
    navigator->pop();
    c.closeTab(tab);
}

} // namespace

namespace {

TEST_F(Browse, OnePreviewAtATimeAndEditingInATerminalRemembersTheEditor)
{
    FolderPage *page = openRoot(root);
    ASSERT_TRUE(page->items());
    const auto file = *entry(page, QStringLiteral("b.txt"));
    // This program's own preview folders: other programs of the suite make theirs at the same time.
    const auto previews = [] {
        const QString own = QStringLiteral("preview-%1-*").arg(QCoreApplication::applicationPid());
        return QDir(QDir::tempPath()).entryList({own}, QDir::Dirs | QDir::Hidden).size();
    };
    const auto before = previews();
    page->preview(file);
    ASSERT_TRUE(waitFor([&] { return session->transfer.has_value(); }));
    EXPECT_TRUE(page->previewing());
    page->preview(file);
    settle();
    // The first preview may already have ended with its own toast; the second asked nothing of the
    // session, which would have answered that a transfer is running.
    if (auto *toast = PhoneToast::current(&window)) {
        EXPECT_FALSE(toast->shownLines().join(' ').contains(QStringLiteral("current transfer")))
            << "a second preview does nothing, not even ask the session";
    }
    ASSERT_TRUE(waitFor([&] { return !page->previewing(); }));
    EXPECT_FALSE(session->transfer);
    EXPECT_EQ(previews(), before) << "the preview's folder goes with the action";

    // A path no command can carry opens no tab, yet the editor chosen is kept.
    wire::FileItem odd = file;
    odd.path = (root + QStringLiteral("/a\nb")).toStdString();
    appdata::DevicePrefs::shared().change(
        [](appdata::DevicePrefs &prefs) { prefs.terminalEditor = QStringLiteral("vi"); });
    page->editInTerminal(odd);
    choose(QStringLiteral("editor-nano"));
    EXPECT_EQ(appdata::DevicePrefs::shared().terminalEditor, QStringLiteral("nano"));
    EXPECT_TRUE(c.tabs().empty());
}

} // namespace
