// The phone terminal panel's Commands page as the app joins it, over a real controller, the real
// core, local shells and a throw-away sshd: the saved commands for the pane's server first, the
// others under "All commands", search and its "Nothing matches.", the empty page with "New
// command", a tap that pastes and a run button that runs (each closing the panel first), and the
// hold menu's Run, Edit, Duplicate and Delete. Screenshots dark and light, phone and tablet.
#include "data/vault/AppData.h"
#include "data/vault/Snippet.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/Tile.h"
#include "mobile/terminal/JoinPhoneTerminal.h"
#include "mobile/terminal/PanelSavedPage.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/mobile/terminal/PanelWorld.h"
#include "tests/support/sshd/LoopbackHost.h"
#include "tests/support/sshd/SshdSuite.h"
#include "tests/support/sshd/TestSshd.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

using mobile::term::PanelSavedPage;
using namespace panel_test;

namespace {

std::shared_ptr<vault::Snippet> savedCommand(vault::AppData &data, const QString &label, const QString &script,
                                             std::optional<QStringList> targets = std::nullopt)
{
    auto snippet = std::make_shared<vault::Snippet>();
    snippet->label = label;
    snippet->script = script;
    snippet->targetIds = std::move(targets);
    data.snippets.push_back(snippet);
    data.changed();
    return snippet;
}

QStringList savedLabels(const PanelSavedPage &page)
{
    QStringList out;
    for (const auto &snippet : page.listed()) out << (snippet->label.isEmpty() ? snippet->script : snippet->label);
    return out;
}

PanelSavedPage *savedPage(PanelWorld &w)
{
    return w.panel() ? qobject_cast<PanelSavedPage *>(w.panel()->pageView()) : nullptr;
}

// The header of a section of the page, or none when it has none.
QString savedHeader(PanelSavedPage *page, const QString &key)
{
    auto *section = page ? page->findChild<mobile::Section *>(key) : nullptr;
    if (!section || !section->head()) return QString();
    auto *text = section->head()->findChild<mobile::TextBlock *>();
    return text ? text->text() : QString();
}

QAbstractButton *savedOverlay(QWidget *shell, const QString &key)
{
    QAbstractButton *found = nullptr;
    spinUntil([&] {
        for (auto *overlay : shell->findChildren<mobile::PhoneOverlay *>())
            if ((found = overlay->findChild<QAbstractButton *>(key)) && found->isVisible()) return true;
        return false;
    });
    return found;
}

QStringList savedSheetKeys(QWidget *shell)
{
    QStringList keys;
    spinUntil([&] {
        keys.clear();
        for (auto *sheet : shell->findChildren<mobile::ActionSheet *>())
            if (sheet->isVisible())
                for (auto *row : sheet->rows()) keys << row->action().key;
        return !keys.isEmpty();
    });
    return keys;
}

void savedType(PanelSavedPage *page, const QString &text)
{
    auto *field = page->findChild<QLineEdit *>(QStringLiteral("tools-saved-search"));
    ASSERT_TRUE(field);
    field->setText(text);
    panelSettle();
}

} // namespace

// A local pane: the empty page first, then every command in one list without a heading (a
// command for some server is not "for this server" here), searched by label or script.
TEST(PhonePanelSaved, LocalPaneListsEveryCommandAndSearchesThem)
{
    PanelWorld w;
    TerminalPage *page = w.openLocalPage();
    ASSERT_TRUE(page);
    page->openPanel(0);
    panelSettle();
    PanelSavedPage *saved = savedPage(w);
    ASSERT_TRUE(saved) << "the phone's own saved commands page";
    auto *empty = saved->findChild<mobile::TextBlock *>(QStringLiteral("tools-saved-empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), QStringLiteral("Save the commands you use often: one tap writes them in the terminal."));
    ASSERT_TRUE(w.inPanel(QStringLiteral("tools-saved-new")));
    w.shoot(*page, QStringLiteral("panel-saved-empty-phone"));

    // "New command" opens the phone's command form over the panel.
    w.click(QStringLiteral("tools-saved-new"));
    QWidget *form = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        form = w.shell->window()->findChild<QWidget *>(QStringLiteral("command-form-sheet"));
        return form && form->isVisible();
    }));
    QAbstractButton *cancel = form->findChild<QAbstractButton *>(QStringLiteral("command-cancel"));
    ASSERT_TRUE(cancel);
    cancel->click();
    ASSERT_TRUE(spinUntil([&] {
        auto *open = w.shell->window()->findChild<QWidget *>(QStringLiteral("command-form-sheet"));
        return !open || !open->isVisible();
    }));
    EXPECT_TRUE(mobile::term::terminalPanelOpen()) << "the form closes back onto the panel";

    const auto answer = savedCommand(w.data, QStringLiteral("answer"), QStringLiteral("echo $((40+2))\n"));
    const auto uptime = savedCommand(w.data, QString(), QStringLiteral("uptime"));
    savedCommand(w.data, QStringLiteral("deploy"), QStringLiteral("make deploy"),
                 QStringList{QStringLiteral("elsewhere")});
    panelSettle();
    saved = savedPage(w);
    ASSERT_TRUE(saved);
    EXPECT_EQ(savedLabels(*saved),
              (QStringList{QStringLiteral("answer"), QStringLiteral("uptime"), QStringLiteral("deploy")}));
    EXPECT_FALSE(saved->findChild<mobile::Section *>(QStringLiteral("tools-saved-here")));
    EXPECT_EQ(savedHeader(saved, QStringLiteral("tools-saved-all")), QString()) << "no heading without a first section";
    // A labelled command shows its script below; an unlabelled one is titled with its script alone.
    auto *labelled = saved->findChild<mobile::Tile *>(QStringLiteral("tools-saved-") + answer->id);
    ASSERT_TRUE(labelled && labelled->subtitle());
    auto *bare = saved->findChild<mobile::Tile *>(QStringLiteral("tools-saved-") + uptime->id);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->subtitle());
    EXPECT_EQ(static_cast<mobile::TextBlock *>(bare->title())->text(), QStringLiteral("uptime"));
    EXPECT_EQ(w.inPanel(QStringLiteral("tools-saved-run-") + uptime->id)->accessibleName(), QStringLiteral("Run"));
    w.shoot(*page, QStringLiteral("panel-saved-phone"));

    struct Search {
        const char *text;
        QStringList listed;
    };
    const Search searches[] = {{"ANS", {QStringLiteral("answer")}},
                               {"make", {QStringLiteral("deploy")}},
                               {"  upt ", {QStringLiteral("uptime")}},
                               {"nothing-like-it", {}}};
    saved = savedPage(w);
    for (const Search &search : searches) {
        SCOPED_TRACE(search.text);
        savedType(saved, QString::fromLatin1(search.text));
        EXPECT_EQ(savedLabels(*saved), search.listed);
        auto *none = saved->findChild<mobile::TextBlock *>(QStringLiteral("tools-saved-nothing"));
        EXPECT_EQ(none != nullptr, search.listed.isEmpty());
        if (none) {
            EXPECT_EQ(none->text(), QStringLiteral("Nothing matches."));
        }
    }
    // With no saved command at all the empty page shows, whatever the search.
    for (const auto &snippet :
         std::vector<std::shared_ptr<vault::Snippet>>(w.data.snippets.begin(), w.data.snippets.end()))
        w.data.trash(snippet);
    panelSettle();
    EXPECT_TRUE(saved->findChild<mobile::TextBlock *>(QStringLiteral("tools-saved-empty")));
    EXPECT_FALSE(saved->findChild<mobile::TextBlock *>(QStringLiteral("tools-saved-nothing")));
}

// The vault changes beside a command (another one is renamed, added or trashed, as a sync does):
// the command keeps its row, and a press held on it stays on it.
TEST(PhonePanelSaved, AChangeToAnotherCommandKeepsARow)
{
    PanelWorld w;
    TerminalPage *page = w.openLocalPage();
    ASSERT_TRUE(page);
    const auto answer = savedCommand(w.data, QStringLiteral("answer"), QStringLiteral("echo $((40+2))"));
    const auto uptime = savedCommand(w.data, QStringLiteral("up"), QStringLiteral("uptime"));
    page->openPanel(0);
    panelSettle();
    PanelSavedPage *saved = savedPage(w);
    ASSERT_TRUE(saved);
    const QPointer<mobile::Tile> row = saved->findChild<mobile::Tile *>(QStringLiteral("tools-saved-") + answer->id);
    ASSERT_TRUE(row);
    QTest::mousePress(row, Qt::LeftButton, {}, row->rect().center());
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"another is renamed",
         [&] {
             uptime->label = QStringLiteral("load");
             w.data.changed();
         }},
        {"another is added", [&] { savedCommand(w.data, QStringLiteral("disk"), QStringLiteral("df -h")); }},
        {"another is trashed", [&] { w.data.trash(uptime); }},
    };
    for (const auto &c : cases) {
        c.change();
        panelSettle();
        EXPECT_EQ(saved->findChild<mobile::Tile *>(QStringLiteral("tools-saved-") + answer->id), row.data()) << c.name;
        ASSERT_TRUE(row) << c.name;
        EXPECT_TRUE(row->isDown()) << c.name;
    }
    EXPECT_EQ(savedLabels(*saved), (QStringList{QStringLiteral("answer"), QStringLiteral("disk")}));
    QTest::mouseRelease(row, Qt::LeftButton, {}, row->rect().center());
}

namespace {

class PanelSavedLive : public qv::test::SshdSuite {
protected:
    void SetUp() override
    {
        mobile::term::joinPhoneTerminal();
        w = std::make_unique<PanelWorld>();
        w->controller->setAsker(std::make_shared<FakeAsker>());
        host = qv::test::addLoopbackHost(w->data, *_sshd);
    }
    void TearDown() override { w.reset(); }

    std::unique_ptr<PanelWorld> w;
    std::shared_ptr<vault::Host> host;
};

QString savedScreen(const terminal::TerminalSession &session)
{
    QString text;
    for (int row = 0; row < session.renderer().rows(); ++row) text += session.renderer().rowText(row) + u'\n';
    return text;
}

} // namespace

// An SSH pane: its server's commands under "For this server", the rest under "All commands"; the
// run button runs a command in the server's shell and a tap pastes it at the prompt, each after
// the panel closed; a hold opens the menu without pasting, whose Duplicate copies and Delete trashes.
TEST_F(PanelSavedLive, ServerCommandsComeFirstAndRunOrPasteAfterThePanelCloses)
{
    const auto general = savedCommand(w->data, QStringLiteral("status"), QStringLiteral("echo general-$((1+1))"));
    const auto here = savedCommand(w->data, QStringLiteral("deploy"), QStringLiteral("echo here-$((40+2))\r\n\r\n"),
                                   QStringList{host->id});
    TerminalPage *page = w->openServerPage(host);
    ASSERT_TRUE(page);
    terminal::TerminalSession &session = page->tab().pane().session();
    page->openPanel(0);
    panelSettle();
    PanelSavedPage *saved = savedPage(*w);
    ASSERT_TRUE(saved);
    EXPECT_EQ(savedLabels(*saved), (QStringList{QStringLiteral("deploy"), QStringLiteral("status")}));
    EXPECT_EQ(savedHeader(saved, QStringLiteral("tools-saved-here")), QStringLiteral("For this server"));
    EXPECT_EQ(savedHeader(saved, QStringLiteral("tools-saved-all")), QStringLiteral("All commands"));
    w->shoot(*page, QStringLiteral("panel-saved-server-phone"));

    // The run button: the panel closes first, then the command runs without its trailing breaks.
    page->openPanel(0);
    panelSettle();
    w->click(QStringLiteral("tools-saved-run-") + here->id);
    EXPECT_FALSE(mobile::term::terminalPanelOpen()) << "the panel closes first";
    EXPECT_TRUE(spinUntil([&] { return savedScreen(session).contains(QStringLiteral("here-42")); }, 15000))
        << savedScreen(session).toStdString();

    // A tap pastes at the prompt and runs nothing.
    page->openPanel(0);
    panelSettle();
    auto *tile = w->inPanel<mobile::Tile>(QStringLiteral("tools-saved-") + general->id);
    ASSERT_TRUE(tile);
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(40, tile->height() / 2));
    panelSettle();
    EXPECT_FALSE(mobile::term::terminalPanelOpen());
    EXPECT_TRUE(spinUntil([&] { return savedScreen(session).contains(QStringLiteral("general-$((1+1))")); }, 15000))
        << savedScreen(session).toStdString();
    EXPECT_FALSE(savedScreen(session).contains(QStringLiteral("general-2")));
    session.writeText(QStringLiteral("\x15"));

    // A finger held on a row opens the hold menu; letting go does not paste.
    page->openPanel(0);
    panelSettle();
    tile = w->inPanel<mobile::Tile>(QStringLiteral("tools-saved-") + here->id);
    ASSERT_TRUE(tile);
    QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(40, tile->height() / 2));
    EXPECT_EQ(savedSheetKeys(w->shell.get()),
              (QStringList{QStringLiteral("tools-saved-menu-run"), QStringLiteral("tools-saved-menu-edit"),
                           QStringLiteral("tools-saved-menu-duplicate"), QStringLiteral("tools-saved-menu-delete")}));
    QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(40, tile->height() / 2));
    panelSettle();
    EXPECT_TRUE(mobile::term::terminalPanelOpen()) << "the release that ends a hold is not a tap";
    QAbstractButton *duplicate = savedOverlay(w->shell.get(), QStringLiteral("tools-saved-menu-duplicate"));
    ASSERT_TRUE(duplicate);
    QTest::mouseClick(duplicate, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return savedLabels(*savedPage(*w)).contains(QStringLiteral("deploy copy")); }));
    EXPECT_EQ(savedLabels(*savedPage(*w)),
              (QStringList{QStringLiteral("deploy"), QStringLiteral("deploy copy"), QStringLiteral("status")}))
        << "the copy is for the same server";

    // Delete asks, then the command goes to the trash.
    savedPage(*w)->menu(here);
    QAbstractButton *remove = savedOverlay(w->shell.get(), QStringLiteral("tools-saved-menu-delete"));
    ASSERT_TRUE(remove);
    QTest::mouseClick(remove, Qt::LeftButton);
    QAbstractButton *confirm = savedOverlay(w->shell.get(), QStringLiteral("confirm-remove"));
    ASSERT_TRUE(confirm);
    bool named = false;
    for (auto *overlay : w->shell->findChildren<mobile::PhoneOverlay *>())
        for (auto *line : overlay->findChildren<mobile::TextBlock *>())
            named = named || line->text() == QStringLiteral("Remove deploy?");
    EXPECT_TRUE(named);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !savedLabels(*savedPage(*w)).contains(QStringLiteral("deploy")); }));
    EXPECT_TRUE(here->trashedAt.has_value());
}

// On a tablet the page fits the 420-wide panel beside the split layout.
TEST_F(PanelSavedLive, TabletPanelShowsTheSavedCommands)
{
    savedCommand(w->data, QStringLiteral("deploy"), QStringLiteral("make deploy\nmake check\nmake release\nmake tag"),
                 QStringList{host->id});
    savedCommand(w->data, QString(), QStringLiteral("uptime"));
    w->useTablet();
    TerminalPage *page = w->openServerPage(host);
    ASSERT_TRUE(page);
    page->openPanel(0);
    panelSettle();
    PanelSavedPage *saved = savedPage(*w);
    ASSERT_TRUE(saved);
    EXPECT_LE(saved->width(), 420);
    EXPECT_EQ(savedLabels(*saved), (QStringList{QStringLiteral("deploy"), QStringLiteral("uptime")}));
    w->shoot(*page, QStringLiteral("panel-saved-tablet"));
}
