// The kept-sessions dialog and its tmux-missing panel offscreen: states, keys, actions reaching
// the model, and screenshots in both palettes written into the build tree.
#include "app/kit/ButtonFrame.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sessions/service/ActiveSessionsModel.h"
#include "app/sessions/service/ShellSetup.h"
#include "app/sessions/views/ActiveSessionsDialog.h"
#include "app/sessions/views/HistoryImportDialog.h"
#include "app/sessions/views/PromptMarkMenu.h"
#include "app/sessions/views/ShellIntegrationDialog.h"
#include "data/vault/Host.h"
#include "tests/support/AwaitTask.h"
#include <QMenu>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

using namespace app;
using testing_support::spinUntil;

namespace {

QString dialogOutputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

// Holds a listing until the test lets it answer.
class Gate final : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void open();
};

// A window with the dialog over a model whose server answers what the test sets.
struct ActiveStage : testing::Test {
    QWidget window;
    std::shared_ptr<vault::Host> host = std::make_shared<vault::Host>();
    std::vector<QString> scripts;
    ServerRun answer{QStringLiteral("QV-NOW 1700003600\n"), std::nullopt};
    wire::TmuxSessionList listed;
    wire::TmuxProbe probe{std::nullopt, std::nullopt, ""};
    Gate gate;
    bool held = false;
    std::unique_ptr<ActiveSessionsModel> model;
    std::vector<std::optional<QString>> plainConnects;
    bool closed = false;

    void SetUp() override
    {
        kit::Motion::setReduced(true);
        kit::buildTheme();
        host->label = QStringLiteral("web");
        window.resize(860, 760);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        model = std::make_unique<ActiveSessionsModel>(
            nullptr, host, [this](const vault::Host &, QString script) -> QCoro::Task<ServerRun> {
                scripts.push_back(script);
                if (held) co_await qCoro(&gate, &Gate::open);
                ServerRun out = answer;
                co_return out;
            });
        model->listCommand = [] { return std::string("tmux ls"); };
        model->probeCommand = [] { return std::string("probe"); };
        model->parseSessions = [this](const std::string &) { return listed; };
        model->parseProbe = [this](const std::string &) { return probe; };
    }
    void TearDown() override
    {
        kit::T::usePalette(kit::Brightness::dark);
        kit::Motion::setReduced(false);
    }

    void settle()
    {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
    void open()
    {
        [](ActiveStage *self) -> QCoro::Task<void> {
            co_await showActiveSessions(&self->window, self->model.get(), QStringLiteral("web"), QStringLiteral("en"),
                                        [self](std::optional<QString> run) { self->plainConnects.push_back(run); });
            self->closed = true;
        }(this);
        settle();
    }
    kit::ModalHost *modal() { return kit::ModalHost::of(&window); }
    QWidget *topCard() { return modal()->top() ? modal()->top()->layer()->card() : nullptr; }
    template<class W = QWidget> W *inTop(const QString &name)
    {
        QWidget *card = topCard();
        return card ? card->findChild<W *>(name) : nullptr;
    }
    ActiveSessionsDialog *dialog() { return topCard() ? topCard()->findChild<ActiveSessionsDialog *>() : nullptr; }
    std::vector<QString> footer()
    {
        std::vector<QString> out;
        for (const char *key : {"active-refresh", "active-cancel", "active-plain", "active-run", "active-done"})
            if (inTop<kit::ButtonFrame>(QString::fromLatin1(key))) out.push_back(QString::fromLatin1(key));
        return out;
    }
    void click(QWidget *w)
    {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton);
        settle();
    }
    void key(int k)
    {
        QWidget *target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        QTest::keyClick(target, Qt::Key(k));
        settle();
    }
    void shoot(const QString &name)
    {
        QWidget *card = topCard();
        ASSERT_TRUE(card);
        EXPECT_TRUE(card->grab().save(dialogOutputPath(name)));
    }
};

const char *suffix(kit::Brightness b) { return b == kit::Brightness::dark ? "dark" : "light"; }

TEST_F(ActiveStage, ListsSessionsClosesAfterAskingAndResumesFromTheRow)
{
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        scripts.clear();
        closed = false;
        held = true;
        listed = wire::TmuxSessionList{
            false, {{"qv-1", 1, 0, 0, 1700003541, "app"}, {"work\x1b[31m\xe2\x80\xae", 3, 1, 0, 1700000000, ""}}};
        open();
        ASSERT_TRUE(dialog());
        EXPECT_EQ(scripts.size(), 1u);
        // Asking the server: the spinner line alone, Refresh held.
        if (brightness == kit::Brightness::dark) EXPECT_EQ(dialog()->bodyText(), QStringLiteral("Asking the server…"));
        else EXPECT_TRUE(dialog()->bodyText().startsWith(QStringLiteral("qv-1"))) << "rows stay while a reload runs";
        EXPECT_FALSE(inTop<kit::ButtonFrame>(QStringLiteral("active-refresh"))->isEnabled());
        shoot(QStringLiteral("active-sessions-loading-%1.png").arg(QLatin1String(suffix(brightness))));
        held = false;
        Q_EMIT gate.open();
        ASSERT_TRUE(spinUntil([&] { return !model->loading(); }));
        settle();
        const QString body = dialog()->bodyText();
        EXPECT_EQ(model->serverNow(), 1700003600);
        EXPECT_TRUE(body.contains(QStringLiteral("qv-1"))) << body.toStdString();
        EXPECT_TRUE(body.contains(QStringLiteral("1 window  ·  Not open anywhere  ·  Used just now")));
        EXPECT_TRUE(body.contains(QStringLiteral("work\n"))) << "escape and bidi characters of the name are removed";
        EXPECT_FALSE(body.contains(QChar(0x202e)));
        EXPECT_FALSE(body.contains(QChar(0x1b)));
        EXPECT_EQ(footer(), (std::vector<QString>{QStringLiteral("active-refresh"), QStringLiteral("active-done")}));
        shoot(QStringLiteral("active-sessions-%1.png").arg(QLatin1String(suffix(brightness))));

        // Close asks first; Cancel leaves the session alone, Close ends it and lists again.
        auto closeButtons = topCard()->findChildren<kit::ButtonFrame *>(QStringLiteral("active-close"));
        ASSERT_EQ(closeButtons.size(), 2);
        click(closeButtons[1]);
        ASSERT_EQ(modal()->depth(), 2);
        EXPECT_TRUE(topCard()->findChild<QLabel *>(QStringLiteral("dialog-title"))->text() ==
                    QStringLiteral("Close work?"));
        click(inTop<kit::ButtonFrame>(QStringLiteral("ask-cancel")));
        EXPECT_EQ(modal()->depth(), 1);
        EXPECT_EQ(scripts.size(), 1u);
        closeButtons = topCard()->findChildren<kit::ButtonFrame *>(QStringLiteral("active-close"));
        click(closeButtons[1]);
        ASSERT_EQ(modal()->depth(), 2);
        click(inTop<kit::ButtonFrame>(QStringLiteral("ask-accept")));
        ASSERT_TRUE(spinUntil([&] { return scripts.size() == 3u && !model->loading(); }));
        EXPECT_TRUE(scripts[1].startsWith(QStringLiteral("tmux kill-session -t "))) << scripts[1].toStdString();
        settle();
        EXPECT_EQ(modal()->depth(), 1) << "the dialog stays with the new list";
        EXPECT_FALSE(closed);

        // Escape closes.
        key(Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return closed; }));
        EXPECT_EQ(modal()->depth(), 0);
    }
}

// Each case lists the sessions again with a change to another session than qv-1 while qv-1's
// Close button has keyboard focus: its row and the focus stay, and the rows show the list.
TEST_F(ActiveStage, AChangeToAnotherSessionKeepsARow)
{
    const wire::TmuxSessionInfo first{"qv-1", 1, 0, 0, 1700003541, "app"};
    const wire::TmuxSessionInfo other{"work", 3, 1, 0, 1700000000, ""};
    const struct {
        const char *name;
        std::vector<wire::TmuxSessionInfo> next;
    } cases[] = {
        {"another session starts", {first, other, {"build", 1, 0, 0, 1700003000, ""}}},
        {"another session ends", {first}},
        {"another session is opened elsewhere", {first, {"work", 4, 2, 0, 1700003500, ""}}},
        {"another session comes first", {other, first}},
    };
    for (const auto &c : cases) {
        listed = wire::TmuxSessionList{false, {first, other}};
        closed = false;
        open();
        ASSERT_TRUE(spinUntil([&] { return !model->loading(); }));
        settle();
        const auto rowOf = [&](const QString &name) -> QWidget * {
            for (auto *row : topCard()->findChildren<QFrame *>(QStringLiteral("active-row")))
                if (row->findChild<QLabel *>(QStringLiteral("active-name"))->text() == name) return row;
            return nullptr;
        };
        QPointer<QWidget> row = rowOf(QStringLiteral("qv-1"));
        ASSERT_TRUE(row) << c.name;
        QPointer<QWidget> close = row->findChild<kit::ButtonFrame *>(QStringLiteral("active-close"));
        close->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), close.data());

        listed = wire::TmuxSessionList{false, c.next};
        awaitTask(model->load());
        settle();
        EXPECT_EQ(rowOf(QStringLiteral("qv-1")), row.data()) << c.name << ": the row was made again";
        EXPECT_EQ(QApplication::focusWidget(), close.data()) << c.name;
        QStringList shown, wanted;
        for (auto *r : topCard()->findChildren<QFrame *>(QStringLiteral("active-row")))
            shown << r->findChild<QLabel *>(QStringLiteral("active-name"))->text();
        for (const auto &s : model->sessions()) wanted << QString::fromStdString(s.name);
        EXPECT_EQ(shown, wanted) << c.name;
        // The kept row's Close asks about its own session, wherever the list now has it.
        click(close);
        ASSERT_EQ(modal()->depth(), 2) << c.name;
        EXPECT_EQ(topCard()->findChild<QLabel *>(QStringLiteral("dialog-title"))->text(), QStringLiteral("Close qv-1?"))
            << c.name;
        click(inTop<kit::ButtonFrame>(QStringLiteral("ask-cancel")));
        key(Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return closed; }));
    }
}

TEST_F(ActiveStage, EnterAndDoneCloseResumeClosesFirst)
{
    listed = wire::TmuxSessionList{false, {{"qv-1", 1, 0, 0, 0, "app"}}};
    open();
    ASSERT_TRUE(spinUntil([&] { return !model->loading(); }));
    settle();
    EXPECT_FALSE(dialog()->bodyText().contains(QStringLiteral("Used"))) << "no server clock, no age";
    key(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return closed; }));

    closed = false;
    open();
    ASSERT_TRUE(spinUntil([&] { return !model->loading(); }));
    settle();
    click(inTop<kit::ButtonFrame>(QStringLiteral("active-resume")));
    ASSERT_TRUE(spinUntil([&] { return closed; }));
    EXPECT_TRUE(plainConnects.empty());

    closed = false;
    listed = {};
    open();
    ASSERT_TRUE(spinUntil([&] { return !model->loading(); }));
    settle();
    EXPECT_EQ(dialog()->bodyText(), QStringLiteral("No sessions are running on this server."));
    click(inTop<kit::ButtonFrame>(QStringLiteral("active-done")));
    ASSERT_TRUE(spinUntil([&] { return closed; }));
}

TEST_F(ActiveStage, AFailedListingShowsTheCleanedErrorAndRefreshTriesAgain)
{
    answer = ServerRun{QString(), QStringLiteral("Connection refused\x1b]0;owned\x07\u202e")};
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        closed = false;
        open();
        ASSERT_TRUE(spinUntil([&] { return !model->loading(); }));
        settle();
        EXPECT_EQ(dialog()->bodyText().toStdString(), "Could not list the sessions: Connection refused");
        shoot(QStringLiteral("active-sessions-error-%1.png").arg(QLatin1String(suffix(brightness))));
        const size_t before = scripts.size();
        click(inTop<kit::ButtonFrame>(QStringLiteral("active-refresh")));
        ASSERT_TRUE(spinUntil([&] { return scripts.size() == before + 1 && !model->loading(); }));
        key(Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return closed; }));
    }
}

TEST_F(ActiveStage, TmuxMissingOffersTheInstallCommandOrSaysWhyNot)
{
    listed = wire::TmuxSessionList{true, {}};
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        // With a known command: the command to copy, and Run in a terminal types it.
        probe = wire::TmuxProbe{std::nullopt, std::string("sudo apt-get install -y tmux"), "debian"};
        closed = false;
        plainConnects.clear();
        open();
        ASSERT_TRUE(spinUntil([&] { return !model->loading(); }));
        settle();
        EXPECT_EQ(footer(),
                  (std::vector<QString>{QStringLiteral("active-refresh"), QStringLiteral("active-cancel"),
                                        QStringLiteral("active-plain"), QStringLiteral("active-run")}));
        EXPECT_EQ(inTop<kit::ButtonFrame>(QStringLiteral("active-refresh"))->text(), QStringLiteral("Check again"));
        EXPECT_TRUE(dialog()->bodyText().contains(QStringLiteral("For Debian")));
        EXPECT_EQ(inTop<QLabel>(QStringLiteral("tmux-install-command"))->text(),
                  QStringLiteral("sudo apt-get install -y tmux"));
        EXPECT_TRUE(inTop<QLabel>(QStringLiteral("active-note"))->isHidden());
        click(inTop<kit::ButtonFrame>(QStringLiteral("tmux-copy")));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("sudo apt-get install -y tmux"));
        EXPECT_TRUE(inTop<TmuxMissingPanel>(QStringLiteral("tmux-missing"))->copied());
        shoot(QStringLiteral("active-sessions-missing-%1.png").arg(QLatin1String(suffix(brightness))));
        click(inTop<kit::ButtonFrame>(QStringLiteral("active-run")));
        ASSERT_TRUE(spinUntil([&] { return closed; }));
        ASSERT_EQ(plainConnects.size(), 1u);
        EXPECT_EQ(plainConnects[0], QStringLiteral("sudo apt-get install -y tmux"));

        // Without one and without administrator rights: ask the admin; only Cancel and Connect.
        probe = wire::TmuxProbe{std::nullopt, std::nullopt, "plan9"};
        answer = ServerRun{QStringLiteral("QV-ADMIN none\n"), std::nullopt};
        closed = false;
        open();
        ASSERT_TRUE(spinUntil([&] { return !model->loading(); }));
        settle();
        EXPECT_EQ(footer(),
                  (std::vector<QString>{QStringLiteral("active-refresh"), QStringLiteral("active-cancel"),
                                        QStringLiteral("active-plain")}));
        EXPECT_TRUE(dialog()->bodyText().contains(QStringLiteral("administrator")));
        shoot(QStringLiteral("active-sessions-missing-admin-%1.png").arg(QLatin1String(suffix(brightness))));
        click(inTop<kit::ButtonFrame>(QStringLiteral("active-plain")));
        ASSERT_TRUE(spinUntil([&] { return closed; }));
        ASSERT_EQ(plainConnects.size(), 2u);
        EXPECT_FALSE(plainConnects[1]);
        answer = ServerRun{QStringLiteral("QV-NOW 1700003600\n"), std::nullopt};
    }
}

// The history import: the question, then the report or the core's error; nothing is asked when
// the pane is not SSH or the command history is off.
TEST_F(ActiveStage, HistoryImportAsksThenReports)
{
    int imports = 0;
    bool fail = false;
    bool finished = false;
    const auto start = [&](bool ssh, bool historyOn) {
        finished = false;
        HistoryImportAsk ask;
        ask.language = QStringLiteral("en");
        ask.ssh = ssh;
        ask.historyOn = historyOn;
        ask.import = [&]() -> QCoro::Task<ShellHistoryResult> {
            ++imports;
            if (fail) throw std::runtime_error("SFTP is not available on this server");
            co_return ShellHistoryResult{12, 3, true};
        };
        [](QWidget *w, HistoryImportAsk a, bool *done) -> QCoro::Task<void> {
            co_await importShellHistoryAsking(w, std::move(a));
            *done = true;
        }(&window, std::move(ask), &finished);
        settle();
    };
    const auto message = [&] {
        auto *card = topCard();
        QStringList out;
        if (card)
            for (auto *l : card->findChildren<QLabel *>())
                if (l->objectName() != QLatin1String("dialog-title")) out << l->text();
        return out.join(QLatin1Char('\n'));
    };

    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        imports = 0;
        fail = false;
        // Escape cancels: nothing is read.
        start(true, true);
        ASSERT_TRUE(inTop<QWidget>(QStringLiteral("shell-import-go")));
        EXPECT_EQ(topCard()->objectName(), QStringLiteral("shell-import-dialog"));
        shoot(QStringLiteral("shell-import-%1.png").arg(QLatin1String(suffix(brightness))));
        key(Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return finished; }));
        EXPECT_EQ(imports, 0);
        // Cancel too.
        start(true, true);
        click(inTop<kit::ButtonFrame>(QStringLiteral("shell-import-cancel")));
        ASSERT_TRUE(spinUntil([&] { return finished; }));
        EXPECT_EQ(imports, 0);
        // Enter imports and reports.
        start(true, true);
        key(Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return modal()->depth() == 1 && inTop<QWidget>(QStringLiteral("tell-ok")); }));
        EXPECT_EQ(imports, 1);
        EXPECT_TRUE(message().contains(QStringLiteral("12 commands imported, 3 left out as private.")))
            << message().toStdString();
        shoot(QStringLiteral("shell-import-report-%1.png").arg(QLatin1String(suffix(brightness))));
        click(inTop<kit::ButtonFrame>(QStringLiteral("tell-ok")));
        ASSERT_TRUE(spinUntil([&] { return finished; }));
        // A failure shows the core's text.
        fail = true;
        start(true, true);
        click(inTop<kit::ButtonFrame>(QStringLiteral("shell-import-go")));
        ASSERT_TRUE(spinUntil([&] { return inTop<QWidget>(QStringLiteral("tell-ok")) != nullptr; }));
        EXPECT_TRUE(message().contains(QStringLiteral("SFTP is not available on this server")))
            << message().toStdString();
        key(Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return finished; }));
        // Not SSH, or history off: said, not asked.
        start(false, true);
        EXPECT_FALSE(inTop<QWidget>(QStringLiteral("shell-import-go")));
        EXPECT_TRUE(
            message().contains(QStringLiteral("Shell integration is set up over SSH. Connect with SSH to add it.")))
            << message().toStdString();
        key(Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return finished; }));
        start(true, false);
        EXPECT_TRUE(message().contains(QStringLiteral("Turn on command history in Settings to import.")))
            << message().toStdString();
        key(Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return finished; }));
        EXPECT_EQ(imports, 2);
    }
}

// Shell integration: choosing a shell changes the plan shown, Add and Remove reach the setup with
// the chosen shell, the result shows; Escape closes.
TEST_F(ActiveStage, ShellIntegrationAddsTheChosenShellsLines)
{
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        std::vector<std::pair<std::string, bool>> applied;
        ShellSetup setup(
            7, QStringLiteral("zsh"), QStringLiteral("en"),
            [&](uint64_t, std::string shell, bool remove) -> QCoro::Task<wire::ShellSetupResult> {
                applied.emplace_back(shell, remove);
                wire::ShellSetupResult r;
                r.outcome = remove ? "removed" : "added";
                r.file = shell == "zsh" ? "~/.zshrc" : "~/.bashrc";
                co_return r;
            },
            [](const std::string &shell) {
                return std::optional(
                    wire::ShellSetupPlan{shell, shell == "zsh" ? "~/.zshrc" : "~/.config/fish/config.fish",
                                         "# >>> Quorvane\nprecmd() { printf '\\e]133;A\\a'; }\n# <<< Quorvane", ""});
            });
        bool finished = false;
        [](QWidget *w, ShellSetup *s, bool *done) -> QCoro::Task<void> {
            co_await showShellIntegrationDialog(w, s, true, true, QStringLiteral("en"));
            *done = true;
        }(&window, &setup, &finished);
        settle();
        ASSERT_TRUE(inTop<QWidget>(QStringLiteral("shell-integration-already")));
        ASSERT_TRUE(inTop<kit::ButtonFrame>(QStringLiteral("shell-choice-zsh")));
        EXPECT_TRUE(inTop<kit::ButtonFrame>(QStringLiteral("shell-choice-zsh"))->isChecked());
        EXPECT_EQ(inTop<kit::ButtonFrame>(QStringLiteral("shell-integration-add"))->text(),
                  QStringLiteral("Add to ~/.zshrc"));
        shoot(QStringLiteral("shell-integration-%1.png").arg(QLatin1String(suffix(brightness))));
        click(inTop<kit::ButtonFrame>(QStringLiteral("shell-choice-fish")));
        EXPECT_EQ(setup.shell(), QStringLiteral("fish"));
        EXPECT_EQ(inTop<kit::ButtonFrame>(QStringLiteral("shell-integration-add"))->text(),
                  QStringLiteral("Add to ~/.config/fish/config.fish"));
        click(inTop<kit::ButtonFrame>(QStringLiteral("shell-integration-add")));
        ASSERT_TRUE(spinUntil([&] { return setup.result().has_value(); }));
        settle();
        ASSERT_EQ(applied.size(), 1u);
        EXPECT_EQ(applied[0], std::make_pair(std::string("fish"), false));
        ASSERT_TRUE(inTop<QLabel>(QStringLiteral("shell-integration-result")));
        shoot(QStringLiteral("shell-integration-fish-%1.png").arg(QLatin1String(suffix(brightness))));
        click(inTop<kit::ButtonFrame>(QStringLiteral("shell-integration-remove")));
        ASSERT_TRUE(spinUntil([&] { return applied.size() == 2u; }));
        EXPECT_TRUE(applied[1].second);
        settle();
        key(Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return finished; }));
    }
    // Not SSH: only the reason and Close.
    ShellSetup setup(7, std::nullopt, QStringLiteral("en"), {},
                     [](const std::string &) { return std::optional<wire::ShellSetupPlan>(); });
    [](QWidget *w, ShellSetup *s) -> QCoro::Task<void> {
        co_await showShellIntegrationDialog(w, s, false, false, QStringLiteral("en"));
    }(&window, &setup);
    settle();
    EXPECT_TRUE(inTop<QWidget>(QStringLiteral("shell-integration-close")));
    EXPECT_FALSE(inTop<QWidget>(QStringLiteral("shell-integration-add")));
    click(inTop<kit::ButtonFrame>(QStringLiteral("shell-integration-close")));
    EXPECT_EQ(modal()->depth(), 0);
}

// The prompt-mark menu: the cleaned command and how it ended, entries enabled by what is known,
// and each entry reaching its action with the raw text.
TEST_F(ActiveStage, PromptMarkMenuOffersWhatTheMarkKnows)
{
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        std::vector<QString> copied, pasted;
        int selects = 0;
        PromptMarkActions actions{[&](const QString &t) { copied.push_back(t); },
                                  [&](const QString &t) { pasted.push_back(t); }, [&] { ++selects; }};
        wire::ShellCommand failed{std::string("make test\x1b]0;x\x07"), 2, 1500, false};
        std::unique_ptr<QMenu> menu(
            promptMarkMenu(QStringLiteral("en"), failed, QStringLiteral("FAIL: 3 tests"), actions, &window));
        QStringList entries;
        for (QAction *a : menu->actions())
            if (!a->isSeparator() && !a->text().isEmpty())
                entries << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
        EXPECT_EQ(entries,
                  (QStringList{QStringLiteral("Copy command"), QStringLiteral("Paste command"),
                               QStringLiteral("Copy output"), QStringLiteral("Select output")}));
        EXPECT_EQ(menu->findChild<QLabel *>(QStringLiteral("prompt-mark-command"))->text(),
                  QStringLiteral("make test"));
        EXPECT_EQ(menu->findChild<QLabel *>(QStringLiteral("prompt-mark-summary"))->text(),
                  QStringLiteral("Exit code 2, Took 1.5 s"));
        menu->popup(window.mapToGlobal(QPoint(40, 40)));
        settle();
        EXPECT_TRUE(menu->grab().save(
            dialogOutputPath(QStringLiteral("prompt-mark-menu-%1.png").arg(QLatin1String(suffix(brightness))))));
        QTest::keyClick(menu.get(), Qt::Key_Escape);
        settle();
        EXPECT_FALSE(menu->isVisible());
        for (QAction *a : menu->actions()) a->trigger();
        EXPECT_EQ(copied.size(), 2u);
        EXPECT_EQ(pasted, (std::vector<QString>{QStringLiteral("make test\x1b]0;x\x07")}));
        EXPECT_EQ(copied[1], QStringLiteral("FAIL: 3 tests"));
        EXPECT_EQ(selects, 1);

        // No command, no output: only the summary, every entry off.
        std::unique_ptr<QMenu> empty(
            promptMarkMenu(QStringLiteral("en"), std::nullopt, std::nullopt, actions, &window));
        EXPECT_EQ(empty->findChild<QLabel *>(QStringLiteral("prompt-mark-summary"))->text(),
                  QStringLiteral("No command ran here"));
        int enabled = 0;
        QStringList names;
        for (QAction *a : empty->actions()) {
            enabled += a->isEnabled() && !a->isSeparator();
            names << a->text();
        }
        EXPECT_EQ(enabled, 0);
        EXPECT_TRUE(names.contains(QStringLiteral("No output")));
    }
}

} // namespace

#include "SessionDialogsTest.moc"
