// The desktop snippets page: the empty state, folders at the top level and inside, a search over
// every folder with its sections, the natural sort, the inspector through the page's entry
// editing (a blank script refused, a saved new command, the default servers), duplicate and the
// move to the trash; the vault question of a new command, open requests from other screens and
// "Share with team…"; screenshots in dark and light.

#include "app/snippets/commands/SnippetsPage.h"
#include "app/hosts/ImportHosts.h"
#include "app/kit/DeskLists.h"
#include "app/kit/DeskTiles.h"
#include "app/kit/EntryEditing.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/Motion.h"
#include "app/kit/Rows.h"
#include "app/kit/SystemAppearance.h"
#include "app/sessions/AppController.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/ListChoices.h"
#include "data/vault/Snippet.h"
#include "tests/app/snippets/DeskPageShots.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using snippets::SnippetsPage;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace snippets_page_test {

QString outputDir() { return QStringLiteral(QV_TEST_OUTPUT_DIR); }

class SnippetsPageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit::Motion::setReduced(true);
        vault::ListChoices::set(vault::ListKind::commands(), vault::ItemView::tiles, vault::ItemSort::nameAsc,
                                vault::ItemGroupBy::group);
    }
    std::shared_ptr<vault::Snippet> add(const QString &label, const QString &script,
                                        std::optional<QString> package = std::nullopt)
    {
        auto s = std::make_shared<vault::Snippet>();
        s->label = label;
        s->script = script;
        s->package = std::move(package);
        data.snippets.push_back(s);
        return s;
    }
    SnippetsPage *makePage()
    {
        page = std::make_unique<SnippetsPage>(SnippetsPage::Services(controller));
        page->resize(1100, 600);
        page->show();
        QCoreApplication::processEvents();
        return page.get();
    }
    template<class W = QWidget> W *find(const QString &name) { return desk_page_shots::findShown<W>(page.get(), name); }
    void settle()
    {
        spinUntil([] { return false; }, 30);
    }
    void shoot(const QString &name)
    {
        desk_page_shots::shootDarkAndLight(page.get(), outputDir() + QStringLiteral("/commands-") + name,
                                           [this] { settle(); });
    }
    // Each section's key and its items' names (folders by name).
    std::vector<std::pair<QString, QStringList>> layout() const
    {
        std::vector<std::pair<QString, QStringList>> out;
        for (const auto &section : page->sections()) {
            QStringList names;
            for (const auto &item : section.items)
                names << (item.snippet ? page->nameOf(*item.snippet) : QStringLiteral("[") + item.folder + "]");
            out.push_back({section.title, names});
        }
        return out;
    }
    void type(const QString &name, const QString &text)
    {
        auto *field = find<kit::Field>(name);
        ASSERT_NE(field, nullptr) << name.toStdString();
        QWidget *editor = field->textArea() ? static_cast<QWidget *>(field->textArea()) : field->editor();
        editor->setFocus();
        if (field->textArea()) field->textArea()->selectAll();
        else field->editor()->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        if (!text.isEmpty()) QTest::keyClicks(editor, text);
    }

    vault::AppData data;
    app::AppController controller{data};
    std::unique_ptr<SnippetsPage> page;
};

TEST_F(SnippetsPageFixture, FoldersSearchAndSort)
{
    makePage();
    EXPECT_NE(find(QStringLiteral("commands-empty")), nullptr);
    EXPECT_EQ(find(QStringLiteral("commands-search")), nullptr);
    EXPECT_NE(find(QStringLiteral("new-command")), nullptr);
    shoot(QStringLiteral("empty"));

    add(QStringLiteral("file10"), QStringLiteral("ls 10"));
    add(QStringLiteral("file9"), QStringLiteral("ls 9"));
    add(QString(), QStringLiteral("uptime"));
    add(QStringLiteral("Restart"), QStringLiteral("systemctl restart app\nsystemctl status app"),
        QStringLiteral(" Deploy"));
    add(QStringLiteral("Build"), QStringLiteral("make"), QStringLiteral("Deploy "));
    add(QStringLiteral("Spaces"), QStringLiteral("echo"), QStringLiteral("   "));
    data.changed();
    settle();
    using Layout = std::vector<std::pair<QString, QStringList>>;
    EXPECT_EQ(layout(),
              (Layout{{"Folders", {"[Deploy]"}}, {"Commands", {"file9", "file10", "New command", "Spaces"}}}));
    shoot(QStringLiteral("tiles"));

    page->enter(QStringLiteral("Deploy"));
    EXPECT_EQ(layout(), (Layout{{"Commands", {"Build", "Restart"}}}));
    shoot(QStringLiteral("folder"));

    // A search lists every folder's matches in sections named after their folders, no folder last.
    auto *search = find<kit::DeskSearchField>(QStringLiteral("commands-search"));
    ASSERT_NE(search, nullptr);
    search->field()->editor()->setFocus();
    QTest::keyClicks(search->field()->editor(), QStringLiteral("s"));
    settle();
    EXPECT_EQ(layout(), (Layout{{"Deploy", {"Restart"}}, {"No folder", {"file9", "file10", "Spaces"}}}));
    EXPECT_EQ(page->openedFolder(), std::nullopt) << "a search leaves the folder";
    search->field()->editor()->selectAll();
    QTest::keyClick(search->field()->editor(), Qt::Key_Backspace);
    settle();
    EXPECT_EQ(layout().front().first, QStringLiteral("Folders")) << "back at the top level";

    vault::ListChoices::set(vault::ListKind::commands(), vault::ItemView::list, vault::ItemSort::nameDesc,
                            vault::ItemGroupBy::none);
    settle();
    EXPECT_EQ(layout(), (Layout{{"Commands", {"Spaces", "Restart", "New command", "file10", "file9", "Build"}}}));
    shoot(QStringLiteral("rows"));
}

TEST_F(SnippetsPageFixture, TheInspectorSavesChecksTargetsDuplicatesAndTrashes)
{
    auto web = std::make_shared<vault::Host>();
    web->label = QStringLiteral("web");
    web->address = QStringLiteral("10.0.0.1");
    auto db = std::make_shared<vault::Host>();
    db->address = QStringLiteral("10.0.0.2");
    auto telnet = std::make_shared<vault::Host>();
    telnet->label = QStringLiteral("old");
    telnet->address = QStringLiteral("10.0.0.3");
    telnet->protocol = vault::HostProtocol::telnet;
    data.hosts = {web, db, telnet};
    makePage();

    awaitTask(page->newCommand());
    settle();
    ASSERT_NE(page->editing().entryEdit(), nullptr);
    EXPECT_FALSE(page->editing().saveEntry()) << "a blank script is refused";
    settle();
    EXPECT_EQ(find<kit::Field>(QStringLiteral("command-script"))->error(), QStringLiteral("Required"));
    type(QStringLiteral("command-name"), QStringLiteral("Backup"));
    type(QStringLiteral("command-script"), QStringLiteral("tar czf /tmp/b.tgz /etc"));
    EXPECT_EQ(find(QStringLiteral("command-target-") + telnet->id), nullptr) << "only SSH hosts with an address";
    EXPECT_EQ(find<kit::ElidedText>(QStringLiteral("command-targets-count"))->text(), QStringLiteral("None"));
    find<QCheckBox>(QStringLiteral("command-target-") + web->id)->setChecked(true);
    settle();
    EXPECT_EQ(find<kit::ElidedText>(QStringLiteral("command-targets-count"))->text(), QStringLiteral("web"));
    find<QCheckBox>(QStringLiteral("command-target-") + db->id)->setChecked(true);
    settle();
    EXPECT_EQ(find<kit::ElidedText>(QStringLiteral("command-targets-count"))->text(), QStringLiteral("2 servers"));
    shoot(QStringLiteral("inspector"));
    ASSERT_TRUE(page->editing().saveEntry());
    ASSERT_EQ(data.snippets.size(), 1u);
    const auto saved = data.snippets[0];
    EXPECT_EQ(saved->label, QStringLiteral("Backup"));
    EXPECT_EQ(saved->targetIds, (QStringList{web->id, db->id}));

    auto copy = page->duplicate(saved);
    EXPECT_EQ(copy->label, QStringLiteral("Backup copy"));
    EXPECT_EQ(copy->targetIds, saved->targetIds);
    settle();
    EXPECT_NE(find(QStringLiteral("command-") + copy->id), nullptr);

    // Removing asks; the command goes to the trash and its editor closes.
    page->remove(saved);
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("confirm-remove")) != nullptr; }));
    QTest::mouseClick(find(QStringLiteral("confirm-remove")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return data.snippets.size() == 1u; }));
    EXPECT_EQ(data.trashedSnippets.size(), 1u);
    settle();
    EXPECT_EQ(page->editing().entryEdit(), nullptr);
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

TEST_F(SnippetsPageFixture, ANewCommandsVaultOpenRequestsAndSharing)
{
    auto &seams = hosts::importSeams();
    const auto saved = seams;
    std::optional<std::optional<QString>> answer;
    int asked = 0;
    seams.pickVault = [&](QWidget *, QString title) -> QCoro::Task<std::optional<std::optional<QString>>> {
        ++asked;
        EXPECT_EQ(title, QStringLiteral("New command"));
        co_return answer;
    };
    auto mine = add(QStringLiteral("Mine"), QStringLiteral("uptime"));
    auto theirs = add(QStringLiteral("Theirs"), QStringLiteral("df"));
    theirs->vaultId = QStringLiteral("shared");
    makePage();

    // Only the personal vault: no question.
    data.setVaults({vaultOf("personal", "personal", "Owner")});
    awaitTask(page->newCommand());
    EXPECT_EQ(asked, 0);
    ASSERT_NE(page->editing().entryEdit(), nullptr);
    page->editing().setEntryEdit(nullptr);
    // Two writable vaults: asked; a cancel opens nothing, an answer puts the command there.
    data.setVaults({vaultOf("personal", "personal", "Owner"), vaultOf("team", "team_default", "Owner"),
                    vaultOf("shared", "shared", "Member")});
    answer.reset();
    awaitTask(page->newCommand());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(page->editing().entryEdit(), nullptr);
    answer = std::optional<QString>(QStringLiteral("team"));
    awaitTask(page->newCommand());
    EXPECT_EQ(asked, 2);
    ASSERT_NE(page->editing().entryEdit(), nullptr);
    type(QStringLiteral("command-script"), QStringLiteral("hostname"));
    ASSERT_TRUE(page->editing().saveEntry());
    ASSERT_EQ(data.snippets.size(), 3u);
    EXPECT_EQ(data.snippets.back()->vaultId, QStringLiteral("team"));
    page->editing().setEntryEdit(nullptr);
    seams = saved;

    // A request for a snippet the user may only read is left for another page; one it may write
    // opens in the editor and is taken.
    kit::OpenRequests &requests = SnippetsPage::openRequests(controller);
    requests.request(theirs);
    settle();
    EXPECT_TRUE(requests.has());
    EXPECT_EQ(page->editing().entryEdit(), nullptr);
    requests.request(mine);
    settle();
    EXPECT_FALSE(requests.has());
    ASSERT_NE(page->editing().entryEdit(), nullptr);
    EXPECT_TRUE(page->editing().isEditing(mine.get()));

    // "Share with team…" with shared vaults, for a snippet the user may write.
    std::shared_ptr<vault::Snippet> shared;
    class NotedSharing final : public snippets::SnippetSharing {
    public:
        explicit NotedSharing(std::shared_ptr<vault::Snippet> &shared) : _shared(shared) { }
        void share(QWidget *, app::OpenVault &, std::shared_ptr<vault::Snippet> snippet) override { _shared = snippet; }

    private:
        std::shared_ptr<vault::Snippet> &_shared;
    };
    auto savedSharing = snippets::snippetSharing().provide(std::make_unique<NotedSharing>(shared));
    page->itemMenu(mine, page->mapToGlobal(QPoint(200, 200)));
    settle();
    QMenu *menu = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<QMenu *>(w); m && m->isVisible()) menu = m;
    ASSERT_NE(menu, nullptr);
    QAction *share = nullptr;
    for (QAction *action : menu->actions())
        if (action->data().toString() == QLatin1String("desk-menu-transfer")) share = action;
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->text(), QStringLiteral("Share with team…"));
    share->trigger();
    menu->close();
    settle();
    EXPECT_EQ(shared, mine);
    snippets::snippetSharing().provide(std::move(savedSharing));
}

// The shown name of a command's tile or row.
QString shownName(QWidget *item, const QString &id)
{
    if (auto *tile = qobject_cast<kit::DeskTile *>(item)) return tile->name()->text();
    auto *name = item ? item->findChild<kit::CellText *>(QStringLiteral("command-name-") + id) : nullptr;
    return name ? name->text() : QString();
}

// With the list scrolled down and a command focused, a vault change to other commands (renamed,
// removed, added) leaves the scroll position, the focus and every other command's widget as they
// were; renaming the focused command makes its widget again where it stands, still focused.
TEST_F(SnippetsPageFixture, VaultChangesKeepScrollFocusAndOtherWidgets)
{
    for (const auto view : {vault::ItemView::list, vault::ItemView::tiles}) {
        SCOPED_TRACE(view == vault::ItemView::list ? "rows" : "tiles");
        vault::ListChoices::set(vault::ListKind::commands(), view, vault::ItemSort::nameAsc, vault::ItemGroupBy::none);
        std::vector<std::shared_ptr<vault::Snippet>> all;
        for (int i = 0; i < 150; ++i)
            all.push_back(add(QStringLiteral("cmd %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("ls")));
        data.changed();
        makePage();
        auto *list = find<kit::DeskSections>(QStringLiteral("commands-list"));
        ASSERT_NE(list, nullptr);
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
        settle();
        const int scrolled = list->verticalScrollBar()->value();
        ASSERT_GT(scrolled, 0);
        // The first command wholly in view takes the focus.
        std::shared_ptr<vault::Snippet> focused;
        for (const auto &s : all)
            if (QWidget *w = list->itemWidget(s->id); w && w->isVisible() &&
                list->viewport()->rect().contains(QRect(w->mapTo(list->viewport(), QPoint(0, 0)), w->size()))) {
                focused = s;
                break;
            }
        ASSERT_NE(focused, nullptr);
        QWidget *focusedWidget = list->itemWidget(focused->id);
        focusedWidget->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), focusedWidget);
        const QRect focusedPlace = focusedWidget->geometry();
        const size_t at = size_t(std::find(all.begin(), all.end(), focused) - all.begin());
        ASSERT_GT(at, 2u);
        ASSERT_LT(at + 4, all.size());
        // Below the focused command: one renamed in its place and the next removed; one more added
        // at the end. Nothing above the focused command moves.
        const auto renamed = all[at + 2];
        const auto removed = all[at + 3];

        std::map<QString, QPointer<QWidget>> before;
        for (const auto &s : all)
            if (QWidget *w = list->itemWidget(s->id)) before[s->id] = w;
        ASSERT_TRUE(before.count(renamed->id));

        renamed->label += QStringLiteral(" renamed");
        data.changed(renamed->id);
        data.remove(removed);
        auto added = std::make_shared<vault::Snippet>();
        added->label = QStringLiteral("zz last");
        added->script = QStringLiteral("true");
        data.add(added);
        settle();

        EXPECT_EQ(find<kit::DeskSections>(QStringLiteral("commands-list")), list) << "the same list";
        EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
        EXPECT_EQ(QApplication::focusWidget(), focusedWidget);
        for (const auto &[id, widget] : before) {
            if (id == renamed->id || id == removed->id) continue;
            EXPECT_TRUE(widget) << id.toStdString();
            EXPECT_EQ(list->itemWidget(id), widget.data()) << id.toStdString();
        }
        EXPECT_EQ(list->itemWidget(removed->id), nullptr);
        QWidget *renamedNow = list->itemWidget(renamed->id);
        ASSERT_NE(renamedNow, nullptr);
        EXPECT_EQ(shownName(renamedNow, renamed->id), renamed->label);

        focused->label += QStringLiteral(" edited");
        data.changed(focused->id);
        settle();
        QWidget *focusedNow = list->itemWidget(focused->id);
        ASSERT_NE(focusedNow, nullptr);
        EXPECT_EQ(shownName(focusedNow, focused->id), focused->label);
        EXPECT_EQ(focusedNow->geometry(), focusedPlace);
        EXPECT_EQ(QApplication::focusWidget(), focusedNow);
        EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
        EXPECT_EQ(list->itemWidget(renamed->id), renamedNow);

        page.reset();
        data.snippets.clear();
        data.changed();
    }
}

} // namespace snippets_page_test
