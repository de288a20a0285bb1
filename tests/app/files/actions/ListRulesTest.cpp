// The rules every desktop file list shares, over a list of the tests' own: selection by clicks,
// presses and keys, refreshes that coalesce and climb out of a folder that is gone (through the
// real core on this computer's folders), the files menu's lines and groups, the file clipboard,
// and the operations' dialogs, deletes and refusals.

#include "app/files/actions/FileClipboard.h"
#include "app/files/actions/FileListHooks.h"
#include "app/files/actions/FileListInternal.h"
#include "app/kit/Field.h"
#include "app/kit/Toast.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "tests/app/files/actions/ListFakes.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include <fstream>

using namespace files;
using namespace files_test;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

class ListRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        FileClipboard::forget();
        list = std::make_unique<FakeList>(controller);
        list->folder = QStringLiteral("/srv");
        list->setListed({item(QStringLiteral("/srv/a")), item(QStringLiteral("/srv/b")), item(QStringLiteral("/srv/c")),
                         item(QStringLiteral("/srv/d")), item(QStringLiteral("/srv/hidden"))});
    }
    void TearDown() override
    {
        FileListActions::clock() = [] { return QDateTime::currentDateTime(); };
        localTrash().provide(nullptr);
    }
    QStringList selection() const { return list->fileSelection().paths(); }
    const FileItem &at(int i) const { return list->filesShown()[size_t(i)]; }
    bool key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, k, mods);
        return list->filesKey(&event);
    }

    vault::AppData data;
    app::AppController controller{data};
    std::unique_ptr<FakeList> list;
};

TEST_F(ListRules, ClicksSelectAsTheKeysHeldSay)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier, cmd = Qt::ControlModifier, shift = Qt::ShiftModifier;
    struct Click {
        int row;
        Qt::KeyboardModifiers mods;
    };
    struct Case {
        const char *name;
        std::vector<Click> clicks;
        QStringList selected;
        std::optional<QString> cursor;
    };
    const Case cases[] = {
        {"a click selects one", {{1, none}}, {"/srv/b"}, "/srv/b"},
        {"shift without a cursor selects only the clicked", {{2, shift}}, {"/srv/c"}, "/srv/c"},
        {"shift extends from the anchor, which stays",
         {{1, none}, {3, shift}},
         {"/srv/b", "/srv/c", "/srv/d"},
         "/srv/b"},
        {"shift again extends from the same anchor",
         {{1, none}, {3, shift}, {0, shift}},
         {"/srv/a", "/srv/b"},
         "/srv/b"},
        {"command toggles", {{0, none}, {2, cmd}, {0, cmd}}, {"/srv/c"}, "/srv/a"},
        {"command-shift adds the range",
         {{0, none}, {2, cmd}, {3, cmd | shift}},
         {"/srv/a", "/srv/c", "/srv/d"},
         "/srv/c"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        list->clearFileSelection();
        for (const Click &click : c.clicks) list->clickFile(at(click.row), click.mods);
        QStringList got = selection();
        got.sort();
        EXPECT_EQ(got, c.selected);
        EXPECT_EQ(list->selectionCursor(), c.cursor);
    }
}

TEST_F(ListRules, APressInsideASelectionNarrowsItOnlyWithoutADrag)
{
    for (const bool dragged : {false, true}) {
        list->clearFileSelection();
        list->clickFile(at(0), Qt::NoModifier);
        list->clickFile(at(2), Qt::ShiftModifier);
        list->pressFile(at(1), Qt::NoModifier);
        EXPECT_EQ(selection().size(), 3) << "the group stays while pressed, so it can be dragged";
        list->releaseFile(dragged);
        EXPECT_EQ(selection().size(), dragged ? 3 : 1);
        if (!dragged) {
            EXPECT_EQ(selection(), QStringList{"/srv/b"});
        }
    }
}

TEST_F(ListRules, RefreshesKeepLiveSelectionAndTargetsFollowTheFilter)
{
    list->selectAllFiles();
    list->setListed({item(QStringLiteral("/srv/a")), item(QStringLiteral("/srv/c")), item(QStringLiteral("/srv/d")),
                     item(QStringLiteral("/srv/hidden"))});
    list->selectOnly(QStringLiteral("/srv/b"));
    list->clickFile(at(0), Qt::ControlModifier);
    list->clickFile(at(3), Qt::ControlModifier);
    awaitTask(list->loadFiles());
    EXPECT_EQ(selection(), (QStringList{"/srv/a", "/srv/hidden"})) << "the deleted file is no longer selected";
    list->filterH = true;
    list->refilter();
    EXPECT_EQ(selection().size(), 2) << "a selected file the filter hides stays selected";
    EXPECT_EQ(list->selectedFiles().size(), 1u) << "but is not a target";
    EXPECT_EQ(list->targetsOf(at(0)).size(), 1u);
    EXPECT_EQ(list->targetsOf(at(1)).front().path, "/srv/c") << "an unselected item is its own target";
}

TEST_F(ListRules, KeysStepSelectAndLeaveOthersToTheWindow)
{
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_EQ(selection(), QStringList{"/srv/a"}) << "without a cursor Down takes the first";
    for (int i = 0; i < 10; ++i) key(Qt::Key_Down);
    EXPECT_EQ(list->selectionCursor(), QStringLiteral("/srv/hidden")) << "held Down stops at the last row";
    key(Qt::Key_Up, Qt::ShiftModifier);
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(selection().size(), 3);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selection().size(), 3) << "stepping back over selected rows keeps them";

    EXPECT_FALSE(key(Qt::Key_I, Qt::ControlModifier)) << "properties need one selected";
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_TRUE(selection().isEmpty());
    EXPECT_FALSE(key(Qt::Key_Escape)) << "Escape with nothing selected reaches the window";
    EXPECT_FALSE(key(Qt::Key_Return)) << "Return renames one selected item only";
    EXPECT_FALSE(key(Qt::Key_X)) << "plain letters are not the list's";
    EXPECT_TRUE(key(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(selection().size(), 5);
    list->selectOnly(QStringLiteral("/srv/c"));
    EXPECT_TRUE(key(Qt::Key_Down, Qt::ControlModifier));
    EXPECT_EQ(list->opened, QStringList{"/srv/c"});
    EXPECT_TRUE(key(Qt::Key_Up, Qt::ControlModifier));
    EXPECT_EQ(list->wentTo, QStringList{"/"});
    EXPECT_TRUE(key(Qt::Key_Up, Qt::ControlModifier)) << "handled, though nothing is above /";
    EXPECT_EQ(list->wentTo, QStringList{"/"});
}

TEST_F(ListRules, QuietRefreshesWaitCoalesceAndSkipFreshListings)
{
    QDateTime now = QDateTime::currentDateTime();
    FileListActions::clock() = [&] { return now; };
    awaitTask(list->loadFiles());
    const int before = list->listings;
    now = now.addSecs(2);
    awaitTask(list->refreshQuietly(std::chrono::seconds(5)));
    EXPECT_EQ(list->listings, before) << "two seconds after a listing";
    now = now.addSecs(4);
    awaitTask(list->refreshQuietly(std::chrono::seconds(5)));
    EXPECT_EQ(list->listings, before + 1) << "six seconds after";

    Gate gate;
    list->gate = &gate;
    auto first = list->refreshQuietly();
    EXPECT_TRUE(list->filesRefreshing());
    list->refreshQuietly();
    list->refreshQuietly();
    list->refreshQuietly();
    EXPECT_EQ(list->listings, before + 2);
    gate.open();
    ASSERT_TRUE(spinUntil([&] { return list->listings == before + 3; }));
    gate.open();
    ASSERT_TRUE(spinUntil([&] { return !list->filesRefreshing(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->listings, before + 3) << "three asks during one refresh make one more listing";
    list->gate = nullptr;
}

TEST_F(ListRules, AFolderThatIsGoneClimbsToItsNearestParentThroughTheCore)
{
    QTemporaryDir root;
    const QString deep = root.path() + QStringLiteral("/a/b/c");
    ASSERT_TRUE(QDir().mkpath(deep));
    list->real = true;
    list->show();
    list->folder = deep;
    awaitTask(list->loadFiles());
    list->selectAllFiles();
    ASSERT_TRUE(QDir(root.path() + QStringLiteral("/a/b")).removeRecursively());
    awaitTask(list->refreshQuietly());
    EXPECT_TRUE(spinUntil([&] { return !list->filesRefreshing(); }));
    EXPECT_EQ(list->folder, root.path() + QStringLiteral("/a"));
    EXPECT_TRUE(selection().isEmpty());
    ASSERT_TRUE(kit::Toast::current());
    EXPECT_EQ(kit::Toast::current()->text(),
              QStringLiteral("That folder is gone: showing %1.").arg(root.path() + "/a"));
    EXPECT_FALSE(list->error) << "a quiet refresh shows no error line";
}

TEST_F(ListRules, EveryKeyTheMenusShowIsALinuxKeyTheListTakes)
{
    // The Mac's Command chords turned into Control ones (Ctrl+Down, Ctrl+Backspace) are no Linux
    // file manager's: the menus show the keys of Linux file managers, and each one works.
    auto host = std::make_shared<vault::Host>();
    host->address = QStringLiteral("web.example");
    list->host = host;
    list->setListed(
        {item(QStringLiteral("/srv/a")), item(QStringLiteral("/srv/c")), item(QStringLiteral("/srv/www"), true)});
    const std::vector<std::pair<FileItem, const char *>> targets = {
        {item(QStringLiteral("/srv/a")), "a file"}, {item(QStringLiteral("/srv/www"), true), "a folder"}};
    QStringList shown;
    for (const auto &[target, what] : targets) {
        SCOPED_TRACE(what);
        list->selectOnly(QString::fromStdString(target.path));
        for (const FileMenuLine &l : list->fileLines(&target, {target})) {
            if (!l.keys) continue;
            shown << *l.keys;
            EXPECT_FALSE(l.keys->contains(QLatin1String("Backspace")) || *l.keys == QLatin1String("Ctrl+Down"))
                << l.keys->toStdString();
            const QKeyCombination chord = QKeySequence::fromString(*l.keys, QKeySequence::PortableText)[0];
            ASSERT_NE(chord.key(), Qt::Key_unknown) << l.keys->toStdString();
            QKeyEvent event(QEvent::KeyPress, chord.key(), chord.keyboardModifiers());
            EXPECT_TRUE(list->filesKeyWanted(&event)) << l.value.toStdString() << " " << l.keys->toStdString();
        }
    }
    for (const char *key : {"Alt+Down", "F2", "Delete"}) EXPECT_TRUE(shown.contains(QLatin1String(key))) << key;
    list->selectOnly(QStringLiteral("/srv/c"));
    EXPECT_TRUE(key(Qt::Key_Down, Qt::AltModifier));
    EXPECT_EQ(list->opened, QStringList{"/srv/c"});
    EXPECT_TRUE(key(Qt::Key_Up, Qt::AltModifier));
    EXPECT_EQ(list->wentTo, QStringList{"/"});
}

TEST_F(ListRules, MenusHoldWhatTheListAndItsTargetsAllow)
{
    auto values = [](const std::vector<FileMenuLine> &lines) {
        QStringList out;
        for (const FileMenuLine &l : lines) out << l.value + (l.more ? QStringLiteral("*") : QString());
        return out;
    };
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("web");
    host->address = QStringLiteral("web.example");

    FakeList pane(controller, FileListKind::sftpPane);
    pane.folder = QStringLiteral("/home/me");
    pane.local = true;
    const FileItem file = item(QStringLiteral("/home/me/notes.txt"));
    EXPECT_EQ(values(pane.fileLines(&file, {file})),
              QStringList({"open", "-", "copy", "paste", "duplicate", "move-to", "rename", "-", "copy-path",
                           "copy-path-shell*", "-", "chmod*", "properties", "-", "delete"}));
    EXPECT_EQ(pane.fileLines(&file, {file}).back().label, QStringLiteral("Move to Trash"));
    EXPECT_EQ(values(pane.fileLines(nullptr, {})),
              QStringList({"new-folder", "paste", "-", "go-to", "copy-path", "copy-path-shell", "-", "refresh"}));

    list->host = host;
    const FileItem remote = item(QStringLiteral("/srv/app.conf"));
    const FileItem folder = item(QStringLiteral("/srv/www"), true);
    const auto fileLines = list->fileLines(&remote, {remote});
    EXPECT_EQ(values(fileLines).mid(0, 2), QStringList({"edit", "-"})) << "the panel's file has Edit, not Open";
    EXPECT_EQ(values(list->fileLines(&folder, {folder})).front(), QStringLiteral("open"));
    const QStringList three = values(list->fileLines(&remote, {remote, folder, item("/srv/x")}));
    for (const char *absent : {"rename", "copy-path", "properties", "edit", "open"})
        EXPECT_FALSE(three.contains(QString::fromLatin1(absent))) << absent;
    for (const FileMenuLine &l : list->fileLines(&remote, {remote, folder, item("/srv/x")}))
        if (l.value == QLatin1String("chmod")) {
            EXPECT_EQ(l.label, QStringLiteral("Permissions for 3 items"));
        }
    EXPECT_FALSE(list->fileLines(nullptr, {})[3].enabled) << "Paste is greyed until something is copied";

    // The More submenu: its groups, where it goes, and the entry keys.
    QStringList chosen;
    auto shape = [&](const workspace::DeskEntries &entries) {
        QStringList out;
        for (const auto &e : entries) {
            if (std::holds_alternative<workspace::DeskMenuDivider>(e)) out << "|";
            if (const auto *i = std::get_if<workspace::DeskMenuItem>(&e)) out << i->key;
            if (const auto *s = std::get_if<workspace::DeskSubmenu>(&e)) {
                QStringList inner;
                for (const auto &c : s->children) {
                    if (std::holds_alternative<workspace::DeskMenuDivider>(c)) inner << "|";
                    if (const auto *i = std::get_if<workspace::DeskMenuItem>(&c)) inner << i->key;
                }
                out << s->key + "[" + inner.join(' ') + "]";
            }
        }
        return out.join(' ');
    };
    auto build = [&](FakeList &l, const FileItem &it) {
        return fileMenuEntries(l.fileLines(&it, {it}), l.menuKeyPrefix(), QStringLiteral("More"),
                               [&](const QString &v) { chosen << v; });
    };
    const QString panel = shape(build(*list, remote));
    EXPECT_TRUE(panel.contains(
        "side-files-menu-more[side-files-menu-copy-path-shell side-files-menu-edit-vi side-files-menu-edit-nano "
        "side-files-menu-edit-$EDITOR | side-files-menu-chmod]"))
        << panel.toStdString();
    EXPECT_TRUE(panel.endsWith("side-files-menu-properties side-files-menu-more[" +
                               panel.section("side-files-menu-more[", 1).section(']', 0, 0) +
                               "] | side-files-menu-delete"))
        << "More goes after Properties, before the group of Delete: " << panel.toStdString();
    list->extraLines = {FileMenuLine::separator(),
                        FileMenuLine{false, true, std::nullopt, "Copy a to b", false, "copy-over"}};
    const QString withOwn = shape(build(*list, remote));
    EXPECT_TRUE(
        withOwn.contains("more[side-files-menu-copy-path-shell | side-files-menu-edit-vi side-files-menu-edit-nano "
                         "side-files-menu-edit-$EDITOR | side-files-menu-chmod]"))
        << withOwn.toStdString();

    list->copyFiles({remote}, false);
    EXPECT_TRUE(list->fileLines(nullptr, {})[3].enabled);
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    EXPECT_TRUE(list->fileLines(nullptr, {})[3].enabled) << "Paste stays enabled after the clipboard changed";
}

TEST_F(ListRules, TheFileClipboardPastesAsLongAsTheClipboardHoldsItsText)
{
    list->copyFiles({at(0), at(1)}, false);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/srv/a /srv/b"));
    QGuiApplication::clipboard()->setText(QStringLiteral("other text"));
    awaitTask(list->pasteFiles());
    EXPECT_TRUE(list->transfers.empty());
    EXPECT_FALSE(FileClipboard::holds()) << "copying other text ended the entry";

    list->copyFiles({at(0), at(1)}, true);
    awaitTask(list->pasteFiles());
    EXPECT_TRUE(list->transfers.empty()) << "a cut pasted into its own folder does nothing";

    list->copyFiles({at(0), at(1)}, false);
    awaitTask(list->pasteFiles());
    ASSERT_EQ(list->transfers.size(), 1u);
    EXPECT_TRUE(list->transfers[0].keepBoth) << "a copy into its own folder makes duplicates";
    EXPECT_FALSE(list->transfers[0].move);
    EXPECT_TRUE(FileClipboard::holds()) << "a copy can be pasted again";

    list->copyFiles({at(0), at(1)}, true);
    list->folder = QStringLiteral("/tmp");
    awaitTask(list->pasteFiles());
    ASSERT_EQ(list->transfers.size(), 2u);
    EXPECT_TRUE(list->transfers[1].move);
    EXPECT_FALSE(list->transfers[1].keepBoth);
    EXPECT_EQ(list->transfers[1].sources, (QStringList{"/srv/a", "/srv/b"}));
    EXPECT_FALSE(FileClipboard::holds()) << "a cut pastes once";
    awaitTask(list->pasteFiles());
    EXPECT_EQ(list->transfers.size(), 2u);

    list->copyFiles({at(0)}, false);
    EXPECT_TRUE(key(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier));
    ASSERT_TRUE(spinUntil([&] { return list->transfers.size() == 3u; }));
    EXPECT_TRUE(list->transfers[2].move) << "Alt+Ctrl+V moves a copy";
    EXPECT_FALSE(FileClipboard::holds());

    // From another connection: a transfer between the two, never "the same folder".
    list->connection = 7;
    list->folder = QStringLiteral("/srv");
    FileClipboard::put(std::nullopt, {QStringLiteral("/srv/a")}, false);
    awaitTask(list->pasteFiles());
    ASSERT_EQ(list->transfers.size(), 4u);
    EXPECT_EQ(list->transfers[3].sourceConnection, std::nullopt);
    EXPECT_EQ(list->transfers[3].folderConnection, 7u);
    EXPECT_FALSE(list->transfers[3].keepBoth);
}

TEST_F(ListRules, AFolderNeverGoesIntoItselfOrBelowItself)
{
    list->folder = QStringLiteral("/srv/a/deeper");
    FileClipboard::put(std::nullopt, {QStringLiteral("/srv/a")}, true);
    awaitTask(list->pasteFiles());
    EXPECT_TRUE(list->transfers.empty());
    EXPECT_EQ(list->error, QStringLiteral("a cannot go inside itself."));
    list->folder = QStringLiteral("/srv/ab");
    FileClipboard::put(std::nullopt, {QStringLiteral("/srv/a")}, false);
    awaitTask(list->pasteFiles());
    EXPECT_EQ(list->transfers.size(), 1u) << "a sibling that only shares the name's start is no subfolder";
}

TEST_F(ListRules, NameDialogsCheckBeforeTheCoreIsAsked)
{
    QTemporaryDir root;
    list->real = true;
    list->folder = root.path();
    std::ofstream((root.path() + "/taken.txt").toStdString()) << "x";
    list->show();
    awaitTask(list->loadFiles());

    auto typeInto = [&](const QString &text) {
        auto *field = qobject_cast<kit::Field *>(shown(QStringLiteral("sftp-ask")));
        EXPECT_TRUE(field);
        if (!field) return QString();
        field->setText(text);
        QTest::keyClick(field->editor(), Qt::Key_Return);
        QCoreApplication::processEvents();
        return field->error();
    };
    auto making = list->newFolder();
    ASSERT_TRUE(spinUntil([] { return shown(QStringLiteral("sftp-ask")); }));
    EXPECT_EQ(typeInto(QStringLiteral("   ")), QStringLiteral("Type a name."));
    EXPECT_EQ(typeInto(QStringLiteral("taken.txt")), QStringLiteral("taken.txt already exists here."));
    EXPECT_EQ(typeInto(QStringLiteral("a/b")), QStringLiteral("A name cannot contain /."));
    EXPECT_EQ(typeInto(QStringLiteral("..")), QStringLiteral("This name is reserved."));
    typeInto(QStringLiteral("  new folder  "));
    awaitTask(std::move(making));
    EXPECT_TRUE(QDir(root.path() + "/new folder").exists()) << "the name is trimmed";
    EXPECT_EQ(selection(), QStringList{root.path() + "/new folder"});

    ASSERT_TRUE(spinUntil([] { return !shown(QStringLiteral("sftp-ask")); }));
    const FileItem taken = item(root.path() + "/taken.txt");
    auto renaming = list->renameFile(taken);
    ASSERT_TRUE(spinUntil([] { return shown(QStringLiteral("sftp-ask")); }));
    EXPECT_EQ(typeInto(QStringLiteral("taken.txt")), QString()) << "its own name is no conflict";
    awaitTask(std::move(renaming));
    EXPECT_TRUE(QFile::exists(root.path() + "/taken.txt"));
    EXPECT_EQ(list->guards, 1) << "an unchanged name calls nothing";
}

TEST_F(ListRules, DeletesAskInTheirWordsAndStopAtTheFirstFailure)
{
    QTemporaryDir root;
    for (const char *name : {"one", "three"}) std::ofstream((root.path() + "/" + name).toStdString()) << "x";
    list->real = true;
    list->folder = root.path();
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("web");
    list->host = host;
    list->show();
    awaitTask(list->loadFiles());

    auto message = [&](FileItems targets) {
        auto asking = list->deleteFiles(std::move(targets));
        EXPECT_TRUE(spinUntil([] { return shown(QStringLiteral("ask-cancel")); }));
        QString text;
        for (QLabel *label : shown(QStringLiteral("ask-cancel"))->window()->findChildren<QLabel *>())
            if (label->isVisible() && label->text().contains(QLatin1String("forever")))
                text = QTextDocumentFragment::fromHtml(label->text()).toPlainText();
        QTest::mouseClick(shown(QStringLiteral("ask-cancel")), Qt::LeftButton);
        awaitTask(std::move(asking));
        EXPECT_TRUE(spinUntil([] { return !shown(QStringLiteral("ask-cancel")); }));
        return text;
    };
    FileItem folder = item(QStringLiteral("/srv/site"), true);
    EXPECT_EQ(message({folder}),
              QStringLiteral("Delete \"site\" forever? There is no Trash on web: this cannot be "
                             "undone. Folders are deleted with everything inside."));
    folder.isLink = true;
    EXPECT_EQ(message({folder}),
              QStringLiteral("Delete \"site\" forever? There is no Trash on web: this cannot be undone."));
    EXPECT_EQ(message({item("/srv/a"), item("/srv/b")}),
              QStringLiteral("Delete 2 items forever? There is no Trash on web: this cannot be undone."));

    // The second of three is gone already: the first is deleted, the third stays, the list reloads.
    auto deleting = list->deleteFiles(
        {item(root.path() + "/one"), item(root.path() + "/two"), item(root.path() + "/three")});
    ASSERT_TRUE(spinUntil([] { return shown(QStringLiteral("ask-accept")); }));
    const int listings = list->listings;
    QTest::mouseClick(shown(QStringLiteral("ask-accept")), Qt::LeftButton);
    awaitTask(std::move(deleting));
    EXPECT_FALSE(QFile::exists(root.path() + "/one"));
    EXPECT_TRUE(QFile::exists(root.path() + "/three"));
    EXPECT_EQ(list->listings, listings + 1);
    EXPECT_TRUE(list->error.has_value());
}

TEST_F(ListRules, TheLocalPaneMovesToTheTrashThroughItsPoint)
{
    FakeList pane(controller, FileListKind::sftpPane);
    pane.local = true;
    pane.folder = QStringLiteral("/home/me");
    pane.show();
    QStringList trashed;
    class ListedTrash final : public LocalTrash {
    public:
        explicit ListedTrash(QStringList &trashed) : _trashed(trashed) { }
        QCoro::Task<void> moveToTrash(const QString &path) override
        {
            _trashed << path;
            co_return;
        }

    private:
        QStringList &_trashed;
    };
    localTrash().provide(std::make_unique<ListedTrash>(trashed));
    auto asking = pane.deleteFiles({item("/home/me/a"), item("/home/me/b")});
    ASSERT_TRUE(spinUntil([] { return shown(QStringLiteral("ask-accept")); }));
    QTest::mouseClick(shown(QStringLiteral("ask-accept")), Qt::LeftButton);
    awaitTask(std::move(asking));
    EXPECT_EQ(trashed, (QStringList{"/home/me/a", "/home/me/b"}));
}

} // namespace
