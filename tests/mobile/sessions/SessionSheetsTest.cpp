#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "app/sessions/service/ActiveSessionsModel.h"
#include "app/sessions/service/ShellSetup.h"
#include "data/vault/Host.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"
#include "mobile/sessions/ActiveSessionsSheet.h"
#include "mobile/sessions/CommandSheet.h"
#include "mobile/sessions/PasswordHint.h"
#include "mobile/sessions/PhoneOpeners.h"
#include "mobile/sessions/SessionParts.h"
#include "mobile/sessions/ShellIntegrationSheet.h"

#include "data/vault/AppData.h"
#include "terminal/session/TerminalSession.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Picture.h"
#include "tests/terminal/session/FakeSessionCore.h"
#include "tests/terminal/session/SessionFrames.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QTest>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

using namespace mobile;

namespace {

QString outputPath(const QString &name)
{
    const QString dir = QStringLiteral(QV_TEST_OUTPUT_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

const char *sessionSheetsNameOf(kit::Brightness b) { return b == kit::Brightness::dark ? "dark" : "light"; }

// Holds a server run until opened.
class Gate final : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void open();
};

// A phone window in one brightness.
struct PhoneStage : testing::Test {
    QWidget window;
    std::vector<HapticKind> haptics;

    void SetUp() override
    {
        kit::buildTheme();
        Haptic::setPlayer([this](HapticKind kind) { haptics.push_back(kind); });
        window.resize(390, 780);
        use(kit::Brightness::dark);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { Haptic::setPlayer({}); }
    void use(kit::Brightness b)
    {
        Ws::setBrightness(&window, b);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Ws::page.on(b == kit::Brightness::dark));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
    }
    static void settle()
    {
        for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    }
    // The shown one: a closed sheet may still be on its way out.
    template<class W = QWidget> W *find(const QString &name) const
    {
        for (W *w : window.findChildren<W *>(name))
            if (w->isVisibleTo(&window)) return w;
        return nullptr;
    }
    template<class W = QWidget> std::vector<W *> all(const QString &name) const
    {
        std::vector<W *> out;
        for (W *w : window.findChildren<W *>(name))
            if (w->isVisibleTo(&window)) out.push_back(w);
        return out;
    }
    void click(QWidget *w)
    {
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->isVisibleTo(&window)) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    ActionSheet *actionSheet() const
    {
        for (ActionSheet *s : window.findChildren<ActionSheet *>())
            if (s->isVisibleTo(&window)) return s;
        return nullptr;
    }
    ActionSheetRow *sheetRow(const QString &key) const
    {
        if (ActionSheet *s = actionSheet())
            for (ActionSheetRow *r : s->rows())
                if (r->action().key == key) return r;
        return nullptr;
    }
    void shoot(const QString &name, kit::Brightness b)
    {
        settle();
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        window.render(&image);
        EXPECT_TRUE(image.save(outputPath(name + QLatin1Char('-') + QLatin1String(sessionSheetsNameOf(b)))));
        // The sheet in front (or the window, with none) is set off from the page under it, unless
        // it fills the window, and every text on it is readable.
        QWidget *front = actionSheet();
        for (FittedSheet *sheet : window.findChildren<FittedSheet *>())
            if (!front && sheet->isVisibleTo(&window)) front = sheet;
        if (front && front->geometry() != window.rect()) {
            EXPECT_TRUE(qv::test::standsOut(image, &window, front)) << name.toStdString();
        }
        EXPECT_TRUE(qv::test::everyTextLegible(image, &window, front ? front : &window)) << name.toStdString();
    }
};

// --- the command sheet of a prompt mark ---

wire::ShellCommand ran(std::optional<std::string> text, std::optional<int32_t> exit, std::optional<uint64_t> ms)
{
    wire::ShellCommand c;
    c.command = std::move(text);
    c.exitCode = exit;
    c.extra = ms;
    return c;
}

TEST(CommandSheetContentTest, TitleMessageAndActionsFollowWhatTheMarkKnows)
{
    struct Case {
        const char *what;
        std::optional<wire::ShellCommand> command;
        std::optional<QString> output;
        QString title, message;
        std::vector<QString> keys;
    };
    const std::vector<Case> cases{
        {"command with output",
         ran("make -j4", 0, 1500),
         QStringLiteral("ok\n"),
         QStringLiteral("make -j4"),
         QStringLiteral("Exit code 0, Took 1.5 s"),
         {"mark-copy-command", "mark-paste-command", "mark-copy-output", "mark-select-output"}},
        {"failed without output",
         ran("false", 1, std::nullopt),
         std::nullopt,
         QStringLiteral("false"),
         QStringLiteral("Exit code 1\u2028No output"),
         {"mark-copy-command", "mark-paste-command"}},
        {"no command at the mark", std::nullopt, std::nullopt, QStringLiteral("No command ran here"), QString(), {}},
        {"output of an unknown command",
         ran(std::nullopt, 0, std::nullopt),
         QStringLiteral("x"),
         QStringLiteral("No command ran here"),
         QStringLiteral("Exit code 0"),
         {"mark-copy-output", "mark-select-output"}},
        {"server text is cleaned for the title",
         ran("ls\x1b]0;owned\x07 \u202e-la", 0, std::nullopt),
         QStringLiteral("x"),
         QString(),
         QStringLiteral("Exit code 0"),
         {"mark-copy-command", "mark-paste-command", "mark-copy-output", "mark-select-output"}},
    };
    for (const Case &c : cases) {
        const CommandSheetContent content = commandSheetContent(QStringLiteral("en"), c.command, c.output);
        if (!c.title.isEmpty()) {
            EXPECT_EQ(content.title, c.title) << c.what;
        }
        for (const QChar ch : content.title) {
            EXPECT_FALSE(ch.category() == QChar::Other_Control || ch == QChar(0x202e)) << c.what;
        }
        EXPECT_EQ(content.message, c.message) << c.what;
        std::vector<QString> keys;
        for (const SheetAction &a : content.actions) keys.push_back(a.key);
        EXPECT_EQ(keys, c.keys) << c.what;
    }
}

struct CommandStage : PhoneStage {
    std::vector<QString> copied, pasted;
    int selected = 0;
    bool finished = false;

    void open(std::optional<wire::ShellCommand> command, std::optional<QString> output)
    {
        finished = false;
        app::PromptMarkActions a;
        a.copy = [this](const QString &t) { copied.push_back(t); };
        a.paste = [this](const QString &t) { pasted.push_back(t); };
        a.selectOutput = [this] { ++selected; };
        [](CommandStage *self, std::optional<wire::ShellCommand> c, std::optional<QString> o,
           app::PromptMarkActions a) -> QCoro::Task<void> {
            co_await chooseCommandAction(&self->window, QStringLiteral("en"), c, o, a);
            self->finished = true;
        }(this, std::move(command), std::move(output), std::move(a));
        settle();
    }
};

TEST_F(CommandStage, EachActionReachesItsCallbackWithTheRawCommandAndEscapeDoesNothing)
{
    const std::string raw = "echo \x1b[31mred";
    const std::vector<std::pair<QString, std::function<void()>>> checks{
        {QStringLiteral("mark-copy-command"),
         [&] { EXPECT_EQ(copied, std::vector<QString>{QString::fromStdString(raw)}) << "copied as the shell ran it"; }},
        {QStringLiteral("mark-paste-command"),
         [&] { EXPECT_EQ(pasted, std::vector<QString>{QString::fromStdString(raw)}); }},
        {QStringLiteral("mark-copy-output"), [&] { EXPECT_EQ(copied, std::vector<QString>{QStringLiteral("red\n")}); }},
        {QStringLiteral("mark-select-output"), [&] { EXPECT_EQ(selected, 1); }},
    };
    for (const auto &[key, check] : checks) {
        copied.clear();
        pasted.clear();
        selected = 0;
        open(ran(raw, 0, 20), QStringLiteral("red\n"));
        ASSERT_TRUE(actionSheet());
        click(sheetRow(key));
        EXPECT_TRUE(finished) << key.toStdString();
        check();
    }
    copied.clear();
    pasted.clear();
    selected = 0;
    open(ran(raw, 0, 20), QStringLiteral("red\n"));
    ASSERT_TRUE(actionSheet());
    QTest::keyClick(PhoneOverlay::of(actionSheet()), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(copied.empty() && pasted.empty() && selected == 0);
}

TEST_F(CommandStage, Screenshots)
{
    for (const auto b : {kit::Brightness::dark, kit::Brightness::light}) {
        use(b);
        open(ran("git log --oneline --graph --decorate --all | head -40", 2, 93000), std::nullopt);
        shoot(QStringLiteral("command-sheet-failed"), b);
        QTest::keyClick(PhoneOverlay::of(actionSheet()), Qt::Key_Escape);
        settle();
        open(ran("make -j4", 0, 1500), QStringLiteral("ok"));
        shoot(QStringLiteral("command-sheet"), b);
        QTest::keyClick(PhoneOverlay::of(actionSheet()), Qt::Key_Escape);
        settle();
    }
}

// --- the kept-sessions sheet ---

struct ActiveStage : PhoneStage {
    std::shared_ptr<vault::Host> host = std::make_shared<vault::Host>();
    std::vector<QString> scripts;
    app::ServerRun answer{QStringLiteral("QV-NOW 1700003600\n"), std::nullopt};
    wire::TmuxSessionList listed;
    wire::TmuxProbe probe{std::nullopt, std::nullopt, ""};
    Gate gate;
    bool held = false;
    std::unique_ptr<app::ActiveSessionsModel> model;
    std::vector<std::optional<QString>> plainConnects;
    int terminalsOpened = 0, newSessions = 0;
    bool closed = false;

    void SetUp() override
    {
        PhoneStage::SetUp();
        model = std::make_unique<app::ActiveSessionsModel>(
            nullptr, host, [this](const vault::Host &, QString script) -> QCoro::Task<app::ServerRun> {
                scripts.push_back(script);
                if (held) co_await qCoro(&gate, &Gate::open);
                app::ServerRun out = answer;
                co_return out;
            });
        model->listCommand = [] { return std::string("tmux ls"); };
        model->probeCommand = [] { return std::string("probe"); };
        model->parseSessions = [this](const std::string &) { return listed; };
        model->parseProbe = [this](const std::string &) { return probe; };
    }
    void TearDown() override
    {
        for (FittedSheet *s : window.findChildren<FittedSheet *>()) delete s;
        settle();
        PhoneStage::TearDown();
    }
    void open()
    {
        closed = false;
        ActiveSessionsActions a;
        a.openTerminal = [this](app::TmuxLink *) { ++terminalsOpened; };
        a.newSession = [this]() -> app::TmuxLink * {
            ++newSessions;
            return nullptr;
        };
        a.connectPlain = [this](std::optional<QString> run) { plainConnects.push_back(run); };
        [](ActiveStage *self, ActiveSessionsActions a) -> QCoro::Task<void> {
            co_await showActiveSessionsSheet(&self->window, self->model.get(), QStringLiteral("web"),
                                             QStringLiteral("en"), a);
            self->closed = true;
        }(this, std::move(a));
        settle();
    }
    void release()
    {
        held = false;
        Q_EMIT gate.open();
        settle();
    }
    FittedSheet *sheet() const
    {
        for (FittedSheet *s : window.findChildren<FittedSheet *>())
            if (!s->isClosed()) return s;
        return nullptr;
    }
    QStringList headers() const
    {
        QStringList out;
        if (FittedSheet *s = sheet())
            for (Section *section : s->findChildren<Section *>())
                if (section->isVisibleTo(s) && section->head())
                    for (TextBlock *t : section->head()->findChildren<TextBlock *>()) out << t->text();
        return out;
    }
    static wire::TmuxSessionInfo session(const char *name, uint32_t attached, uint32_t windows = 1)
    {
        wire::TmuxSessionInfo s;
        s.name = name;
        s.windows = windows;
        s.attached = attached;
        s.lastUsed = 1700003000;
        s.origin = "app";
        return s;
    }
};

TEST_F(ActiveStage, ShowsAskingThenTheSessionsResumesAndClosesAfterAsking)
{
    held = true;
    open();
    ASSERT_TRUE(sheet());
    EXPECT_TRUE(find(QStringLiteral("active-loading")));
    EXPECT_EQ(headers(), QStringList{QStringLiteral("On web")});
    EXPECT_FALSE(find(QStringLiteral("active-refresh"))) << "only the asking row while the first listing runs";

    listed.sessions = {session("main", 0, 3), session("bu\x1b[2Jild\u202e", 1)};
    release();
    const auto names = all<MonoText>(QStringLiteral("active-name"));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0]->text(), QStringLiteral("main"));
    EXPECT_FALSE(names[1]->text().contains(QChar(0x1b)) || names[1]->text().contains(QChar(0x202e)));
    EXPECT_EQ(all(QStringLiteral("active-resume")).size(), 2u);
    EXPECT_EQ(all(QStringLiteral("active-close")).size(), 2u);
    ASSERT_EQ(all(QStringLiteral("active-new")).size(), 1u);
    ASSERT_EQ(all(QStringLiteral("active-refresh")).size(), 1u);

    // Close asks first; cancelling runs nothing.
    const size_t before = scripts.size();
    click(all(QStringLiteral("active-close"))[0]);
    ASSERT_TRUE(actionSheet());
    QTest::mouseClick(actionSheet()->cancelRow(), Qt::LeftButton);
    settle();
    EXPECT_EQ(scripts.size(), before);
    click(all(QStringLiteral("active-close"))[0]);
    ASSERT_TRUE(sheetRow(QStringLiteral("active-close-confirm")));
    click(sheetRow(QStringLiteral("active-close-confirm")));
    ASSERT_GT(scripts.size(), before);
    EXPECT_TRUE(scripts[before].contains(QStringLiteral("kill-session"))) << scripts[before].toStdString();
    EXPECT_TRUE(scripts[before].contains(QStringLiteral("main")));
    EXPECT_TRUE(sheet()) << "closing a session keeps the sheet";

    // Resume closes the sheet and opens the terminal page.
    click(all(QStringLiteral("active-resume"))[0]);
    EXPECT_EQ(terminalsOpened, 1);
    EXPECT_TRUE(closed);
}

// Each case lists the sessions again with another session changed than qv-1, while a press is
// held on qv-1's Close: qv-1's rows keep their widgets, and once the press lets go every session
// has its rows in the listing's order and the Close asks about qv-1. (qv-1 stays first: the first
// session's group carries the server's heading, and one that takes or leaves that place is made
// again.)
TEST_F(ActiveStage, AChangeToAnotherSessionKeepsARow)
{
    const auto first = session("qv-1", 1);
    const auto other = session("work", 0, 3);
    const auto third = session("logs", 0);
    const struct {
        const char *name;
        std::vector<wire::TmuxSessionInfo> next;
    } cases[] = {
        {"another session starts", {first, other, third, session("build", 0)}},
        {"another session ends", {first, third}},
        {"another session is opened elsewhere", {first, session("work", 2, 4), third}},
        {"two others swap places", {first, third, other}},
    };
    for (const auto &c : cases) {
        listed.sessions = {first, other, third};
        open();
        ASSERT_TRUE(testing_support::spinUntil([&] { return !model->loading(); }));
        settle();
        // The sessions' names from top to bottom.
        const auto names = [&] {
            auto heads = all(QStringLiteral("active-session"));
            std::sort(heads.begin(), heads.end(), [&](QWidget *a, QWidget *b) {
                return a->mapTo(&window, QPoint()).y() < b->mapTo(&window, QPoint()).y();
            });
            QStringList out;
            for (auto *head : heads) out << head->findChild<MonoText *>(QStringLiteral("active-name"))->text();
            return out;
        };
        const auto closeOf = [&](const QString &name) -> QWidget * {
            for (auto *section : window.findChildren<Section *>(QStringLiteral("section-session-") + name))
                if (section->isVisibleTo(&window)) return section->findChild<QWidget *>(QStringLiteral("active-close"));
            return nullptr;
        };
        const QPointer<QWidget> close = closeOf(QStringLiteral("qv-1"));
        ASSERT_TRUE(close) << c.name;
        QTest::mousePress(close, Qt::LeftButton, {}, close->rect().center());

        listed.sessions = c.next;
        testing_support::awaitTask(model->load());
        settle();
        EXPECT_EQ(closeOf(QStringLiteral("qv-1")), close.data()) << c.name << ": the row was made again";
        QTest::mouseRelease(close, Qt::LeftButton, {}, close->rect().center());
        settle();
        ASSERT_TRUE(actionSheet()) << c.name;
        EXPECT_EQ(closeOf(QStringLiteral("qv-1")), close.data()) << c.name;
        QStringList wanted;
        for (const auto &s : c.next) wanted << QString::fromStdString(s.name);
        EXPECT_EQ(names(), wanted) << c.name;
        QTest::mouseClick(actionSheet()->cancelRow(), Qt::LeftButton);
        settle();
        for (FittedSheet *s : window.findChildren<FittedSheet *>()) delete s;
        settle();
    }
}

TEST_F(ActiveStage, EmptyServerOffersANewSessionAndRefreshRunsTheListingAgain)
{
    open();
    EXPECT_TRUE(find(QStringLiteral("active-empty")));
    EXPECT_EQ(headers().value(0), QStringLiteral("On web"));
    const size_t before = scripts.size();
    click(find(QStringLiteral("active-refresh")));
    EXPECT_GT(scripts.size(), before);
    click(find(QStringLiteral("active-new")));
    EXPECT_EQ(newSessions, 1);
    EXPECT_EQ(terminalsOpened, 1);
    EXPECT_TRUE(closed);
}

TEST_F(ActiveStage, AnErrorIsShownCleanedUnderARefreshRow)
{
    answer = app::ServerRun{QString(), QStringLiteral("Connection refused\x1b]0;owned\x07\u202e")};
    open();
    FittedSheet *s = sheet();
    ASSERT_TRUE(s);
    bool found = false;
    for (TextBlock *t : s->findChildren<TextBlock *>())
        if (t->text().startsWith(QStringLiteral("Could not list the sessions: Connection refused"))) {
            found = true;
            EXPECT_FALSE(t->text().contains(QChar(0x1b)) || t->text().contains(QChar(0x202e)));
        }
    EXPECT_TRUE(found);
    EXPECT_TRUE(find(QStringLiteral("active-refresh")));
}

TEST_F(ActiveStage, WithoutTmuxOffersTheInstallCommandToCopyOrTypeAndAPlainConnection)
{
    listed.missing = true;
    probe = wire::TmuxProbe{std::nullopt, std::string("sudo apt-get install -y tmux"), "debian"};
    open();
    auto *command = find<MonoText>(QStringLiteral("tmux-install-command"));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->text(), QStringLiteral("sudo apt-get install -y tmux"));
    EXPECT_TRUE(headers().contains(QStringLiteral("For Debian"))) << headers().join(QLatin1Char('|')).toStdString();

    QGuiApplication::clipboard()->clear();
    click(find(QStringLiteral("tmux-copy")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("sudo apt-get install -y tmux"));
    ASSERT_TRUE(PhoneToast::current(&window));
    EXPECT_EQ(PhoneToast::current(&window)->shownLines().join(QString()), QStringLiteral("Copied"));
    EXPECT_EQ(haptics.back(), HapticKind::success);

    const size_t before = scripts.size();
    click(find(QStringLiteral("tmux-check")));
    EXPECT_GT(scripts.size(), before);

    click(find(QStringLiteral("tmux-run")));
    ASSERT_EQ(plainConnects.size(), 1u);
    EXPECT_EQ(plainConnects[0], std::optional<QString>(QStringLiteral("sudo apt-get install -y tmux")));
    EXPECT_TRUE(closed);

    open();
    click(find(QStringLiteral("tmux-plain")));
    ASSERT_EQ(plainConnects.size(), 2u);
    EXPECT_EQ(plainConnects[1], std::nullopt);
}

TEST_F(ActiveStage, WithoutTmuxOrACommandOnlyThePlainConnectionIsOffered)
{
    listed.missing = true;
    answer = app::ServerRun{QStringLiteral("QV-NOW 1700003600\nQV-ADMIN none\n"), std::nullopt};
    open();
    EXPECT_FALSE(find(QStringLiteral("tmux-install-command")));
    EXPECT_FALSE(find(QStringLiteral("tmux-copy")));
    EXPECT_TRUE(find(QStringLiteral("tmux-plain")));
    EXPECT_TRUE(find(QStringLiteral("tmux-missing-title")));
}

TEST_F(ActiveStage, EscapeAndDoneCloseTheSheet)
{
    open();
    ASSERT_TRUE(sheet());
    QTest::keyClick(sheet(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(closed);
    open();
    auto *page = sheet()->findChild<ActiveSessionsSheet *>()->page();
    ASSERT_TRUE(page && page->doneButton());
    click(page->doneButton());
    EXPECT_TRUE(closed);
}

TEST_F(ActiveStage, Screenshots)
{
    for (const auto b : {kit::Brightness::dark, kit::Brightness::light}) {
        use(b);
        listed = {};
        probe = wire::TmuxProbe{std::nullopt, std::nullopt, ""};
        listed.sessions = {session("main", 0, 3), session("deploy-2024-release-candidate", 1), session("logs", 0)};
        open();
        shoot(QStringLiteral("active-sessions-sheet"), b);
        QTest::keyClick(sheet(), Qt::Key_Escape);
        settle();
        listed = {};
        open();
        shoot(QStringLiteral("active-sessions-empty"), b);
        QTest::keyClick(sheet(), Qt::Key_Escape);
        settle();
        listed.missing = true;
        probe = wire::TmuxProbe{std::nullopt, std::string("sudo apt-get install -y tmux"), "debian"};
        open();
        shoot(QStringLiteral("active-sessions-missing"), b);
        QTest::keyClick(sheet(), Qt::Key_Escape);
        settle();
    }
}

// --- the shell integration sheet ---

struct ShellStage : PhoneStage {
    std::vector<std::pair<std::string, bool>> applied;
    std::optional<std::string> failWith;
    Gate gate;
    bool held = false;
    std::unique_ptr<app::ShellSetup> setup;
    bool finished = false;

    void SetUp() override
    {
        PhoneStage::SetUp();
        setup = std::make_unique<app::ShellSetup>(
            7, QStringLiteral("zsh"), QStringLiteral("en"),
            [this](uint64_t, std::string shell, bool remove) -> QCoro::Task<wire::ShellSetupResult> {
                applied.emplace_back(shell, remove);
                if (held) co_await qCoro(&gate, &Gate::open);
                if (failWith) throw std::runtime_error(*failWith);
                wire::ShellSetupResult r;
                r.outcome = remove ? "removed" : "added";
                r.file = shell == "zsh" ? "~/.zshrc" : "~/.config/fish/config.fish";
                co_return r;
            },
            [](const std::string &shell) {
                return std::optional(wire::ShellSetupPlan{
                    shell, shell == "zsh" ? "~/.zshrc" : "~/.config/fish/config.fish",
                    "# >>> Quorvane\nprecmd() { printf '\\e]133;A\\a'; printf '\\e]133;D;%s\\a' \"$?\"; }\n# <<< Quorvane",
                    ""});
            });
    }
    void TearDown() override
    {
        for (FittedSheet *s : window.findChildren<FittedSheet *>()) delete s;
        settle();
        PhoneStage::TearDown();
    }
    void open(bool ssh, bool hasIntegration)
    {
        finished = false;
        [](ShellStage *self, bool ssh, bool has) -> QCoro::Task<void> {
            co_await showShellIntegrationSheet(&self->window, self->setup.get(), ssh, has, QStringLiteral("en"));
            self->finished = true;
        }(this, ssh, hasIntegration);
        settle();
    }
    QString resultText() const
    {
        auto *footer = find(QStringLiteral("shell-integration-result"));
        if (!footer) return {};
        QStringList out;
        for (TextBlock *t : footer->findChildren<TextBlock *>()) out << t->text();
        if (auto *self = qobject_cast<TextBlock *>(footer)) out << self->text();
        return out.join(QString());
    }
};

TEST_F(ShellStage, ChoosesTheShellAddsAndRemovesItsLinesAndShowsTheResult)
{
    open(true, true);
    EXPECT_TRUE(find(QStringLiteral("shell-integration-already")));
    auto *zsh = find<Segment>(QStringLiteral("shell-choice-zsh"));
    ASSERT_TRUE(zsh);
    EXPECT_TRUE(zsh->chosen()) << "the server's own shell comes first and is chosen";
    auto *add = find<ActionRow>(QStringLiteral("shell-integration-add"));
    ASSERT_TRUE(add);
    EXPECT_EQ(add->text(), QStringLiteral("Add to ~/.zshrc"));

    click(find(QStringLiteral("shell-choice-fish")));
    EXPECT_EQ(setup->shell(), QStringLiteral("fish"));
    EXPECT_EQ(haptics.back(), HapticKind::select);
    EXPECT_TRUE(find(QStringLiteral("shell-integration-fish")));
    ASSERT_TRUE(find<Segment>(QStringLiteral("shell-choice-fish")));
    EXPECT_TRUE(find<Segment>(QStringLiteral("shell-choice-fish"))->chosen());

    held = true;
    click(find(QStringLiteral("shell-integration-add")));
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], std::make_pair(std::string("fish"), false));
    EXPECT_TRUE(setup->busy());
    // While busy: the rows and the choice do nothing.
    click(find(QStringLiteral("shell-integration-remove")));
    click(find(QStringLiteral("shell-choice-bash")));
    EXPECT_EQ(applied.size(), 1u);
    EXPECT_EQ(setup->shell(), QStringLiteral("fish"));
    held = false;
    Q_EMIT gate.open();
    settle();
    EXPECT_EQ(resultText(), QStringLiteral("Added to ~/.config/fish/config.fish. Open a new session to use it."));

    failWith = "Permission denied: ~/.config/fish/config.fish";
    click(find(QStringLiteral("shell-integration-remove")));
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_TRUE(applied[1].second);
    EXPECT_TRUE(setup->failed());
    EXPECT_TRUE(resultText().contains(QStringLiteral("Permission denied"))) << resultText().toStdString();
    EXPECT_TRUE(find(QStringLiteral("shell-integration-add"))) << "a failure leaves the sheet usable";

    QTest::keyClick(window.findChild<FittedSheet *>(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(finished);
}

TEST_F(ShellStage, WithoutSshOnlyTheReasonIsShown)
{
    open(false, false);
    EXPECT_TRUE(find(QStringLiteral("shell-integration-ssh-only")));
    EXPECT_FALSE(find(QStringLiteral("shell-integration-add")));
    EXPECT_FALSE(find(QStringLiteral("shell-choice")));
    EXPECT_FALSE(find(QStringLiteral("shell-integration-already")));
    auto *page = window.findChild<ShellIntegrationSheet *>()->page();
    ASSERT_TRUE(page && page->doneButton());
    click(page->doneButton());
    EXPECT_TRUE(finished);
}

TEST_F(ShellStage, Screenshots)
{
    for (const auto b : {kit::Brightness::dark, kit::Brightness::light}) {
        use(b);
        setup->choose(QStringLiteral("zsh"));
        open(true, false);
        shoot(QStringLiteral("shell-integration-sheet"), b);
        click(find(QStringLiteral("shell-choice-fish")));
        click(find(QStringLiteral("shell-integration-add")));
        shoot(QStringLiteral("shell-integration-fish-added"), b);
        QTest::keyClick(window.findChild<FittedSheet *>(), Qt::Key_Escape);
        settle();
        for (FittedSheet *s : window.findChildren<FittedSheet *>()) delete s;
    }
}

// --- the password hint ---

struct HintStage : PhoneStage {
    vault::AppData data;
    std::shared_ptr<vault::Host> host = std::make_shared<vault::Host>();
    std::shared_ptr<FakeSessionCore> core = std::make_shared<FakeSessionCore>();
    terminal::TerminalSession session{QStringLiteral("web"), terminal::TerminalFont{},
                                      terminal::TerminalTheme::defaultTheme(), core};
    PasswordHint *hint = nullptr;
    QString language = QStringLiteral("en");
    uint32_t seq = 1;

    void SetUp() override
    {
        PhoneStage::SetUp();
        host->label = QStringLiteral("web");
        host->address = QStringLiteral("web.example.net");
        host->rootPassword = QStringLiteral("r00t-secret");
        session.openLocal();
        QCoreApplication::processEvents();
        core->stream.push(wire::TerminalEventConnected{});
        QCoreApplication::processEvents();
        hint = new PasswordHint(
            data, [this] { return host; }, [this] { return language; }, &window);
        hint->setGeometry(0, 700, 390, 48);
        hint->bind(&session);
    }
    void screen(const QStringList &rows)
    {
        for (int i = 0; i < rows.size(); ++i) {
            session_frames::Spec spec;
            spec.text = rows[i];
            spec.row = uint16_t(i);
            spec.seq = seq++;
            spec.cursorRow = int16_t(rows.size() - 1);
            spec.cursorCol = uint16_t(rows.back().size());
            core->stream.push(session_frames::frameEvent(spec));
        }
        QCoreApplication::processEvents();
    }
    // The watch settles a prompt on its own timer before showing it; the hint then stands as high
    // as it asks, above the bottom, as the terminal page places it.
    bool waitFor(const QString &key)
    {
        if (!testing_support::spinUntil([&] { return find(key) != nullptr; }, 3000)) return false;
        const int h = hint->sizeHint().height();
        hint->setGeometry(0, 748 - h, 390, h);
        return true;
    }
    QStringList secrets() const
    {
        QStringList out;
        for (const auto &call : core->named("writeSecret")) out << QString::fromUtf8(call.bytes);
        return out;
    }
};

TEST_F(HintStage, TypesTheSavedRootPasswordAsASecretAndTapsLightly)
{
    EXPECT_FALSE(hint->isVisible());
    screen({QStringLiteral("me@web:~$ su -"), QStringLiteral("Password:")});
    ASSERT_TRUE(waitFor(QStringLiteral("pw-hint-saved")));
    auto *chip = find<PhoneButton>(QStringLiteral("pw-hint-saved"));
    EXPECT_EQ(chip->text(), QStringLiteral("web password"));
    click(chip);
    ASSERT_EQ(secrets().size(), 1);
    EXPECT_TRUE(secrets()[0].startsWith(QStringLiteral("r00t-secret")));
    EXPECT_TRUE(core->named("write").empty()) << "never through typed input";
    ASSERT_FALSE(haptics.empty());
    EXPECT_EQ(haptics.back(), HapticKind::light);
    EXPECT_TRUE(testing_support::spinUntil([&] { return !hint->isVisible(); }, 1000));
}

TEST_F(HintStage, AsksWhenNothingIsSavedStoresWhenAllowedAndTypesOnlyForTheSamePrompt)
{
    host->rootPassword.reset();
    std::vector<std::tuple<QString, QString, bool>> asked;
    PasswordHint::Answer reply = std::pair(QStringLiteral("n3w-root"), true);
    hint->ask = [&](QWidget *, QString title, QString note, bool canSave) -> QCoro::Task<PasswordHint::Answer> {
        asked.emplace_back(title, note, canSave);
        co_return reply;
    };
    screen({QStringLiteral("me@web:~$ su -"), QStringLiteral("Password:")});
    ASSERT_TRUE(waitFor(QStringLiteral("pw-hint-ask")));
    click(find(QStringLiteral("pw-hint-ask")));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(std::get<0>(asked[0]), QStringLiteral("Password of root on web"));
    EXPECT_TRUE(std::get<2>(asked[0]));
    EXPECT_EQ(std::get<1>(asked[0]), QStringLiteral("Kept encrypted in your vault as this server's root password."));
    ASSERT_EQ(secrets().size(), 1);
    EXPECT_TRUE(secrets()[0].startsWith(QStringLiteral("n3w-root")));
    EXPECT_EQ(host->rootPassword, std::optional<QString>(QStringLiteral("n3w-root")));
}

TEST_F(HintStage, EscapeCancelsThePhoneQuestionAndTypesNothing)
{
    host->rootPassword.reset();
    screen({QStringLiteral("me@web:~$ su -"), QStringLiteral("Password:")});
    ASSERT_TRUE(waitFor(QStringLiteral("pw-hint-ask")));
    click(find(QStringLiteral("pw-hint-ask")));
    auto *field = window.findChild<QLineEdit *>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    QTest::keyClick(field, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(secrets().isEmpty());
    EXPECT_TRUE(find(QStringLiteral("pw-hint-ask"))) << "the prompt is still offered";
}

// The hint and the phone's questions in the app's language (French here), whatever the system's
// locale (Italian).
TEST_F(HintStage, TheHintAndItsQuestionsSpeakTheAppsLanguage)
{
    window.setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    language = QStringLiteral("fr");
    host->rootPassword.reset();
    const auto texts = [&] {
        QStringList out;
        for (auto *block : window.findChildren<TextBlock *>())
            if (block->isVisibleTo(&window)) out << block->text();
        for (auto *button : window.findChildren<QAbstractButton *>())
            if (button->isVisibleTo(&window)) out << button->text();
        for (auto *field : window.findChildren<QLineEdit *>())
            if (field->isVisibleTo(&window)) out << field->placeholderText();
        for (auto *label : window.findChildren<QLabel *>())
            if (label->isVisibleTo(&window)) out << label->text();
        return out;
    };
    screen({QStringLiteral("me@web:~$ su -"), QStringLiteral("Password:")});
    ASSERT_TRUE(waitFor(QStringLiteral("pw-hint-ask")));
    EXPECT_EQ(find<PhoneButton>(QStringLiteral("pw-hint-ask"))->text(), QStringLiteral("Saisir le mot de passe"));
    click(find(QStringLiteral("pw-hint-ask")));
    auto *field = window.findChild<QLineEdit *>();
    ASSERT_TRUE(field);
    for (const char *text : {"Mot de passe de root sur web", "Mot de passe", "Saisir"})
        EXPECT_TRUE(texts().contains(QString::fromUtf8(text))) << text << " in " << texts().join(" | ").toStdString();
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_TRUE(texts().contains(QStringLiteral("Saisissez le mot de passe.")))
        << "an empty field: " << texts().join(" | ").toStdString();
    QTest::keyClicks(field, QStringLiteral("n3w-root"));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    ASSERT_TRUE(testing_support::spinUntil([&] { return find(QStringLiteral("pw-save")) != nullptr; }, 3000));
    for (const char *text : {"Enregistrer le mot de passe ?", "Saisir seulement", "Enregistrer",
                             "Conservé chiffré dans votre coffre comme mot de passe root de ce serveur."})
        EXPECT_TRUE(texts().contains(QString::fromUtf8(text))) << text << " in " << texts().join(" | ").toStdString();
    click(find(QStringLiteral("pw-type-only")));
    ASSERT_TRUE(testing_support::spinUntil([&] { return secrets().size() == 1; }, 3000));
    EXPECT_TRUE(secrets()[0].startsWith(QStringLiteral("n3w-root")));
    EXPECT_FALSE(host->rootPassword) << "typed only";
}

// After the saved password was refused, the next prompt boxes the warning above "Update password"
// and offers the saved one no more.
TEST_F(HintStage, ARefusedSavedPasswordIsOfferedForUpdateUnderAWarning)
{
    screen({QStringLiteral("me@web:~$ su -"), QStringLiteral("Password:")});
    ASSERT_TRUE(waitFor(QStringLiteral("pw-hint-saved")));
    EXPECT_TRUE(find(QStringLiteral("pw-hint-false")));
    click(find(QStringLiteral("pw-hint-saved")));
    ASSERT_EQ(secrets().size(), 1);
    screen({QStringLiteral("me@web:~$ su -"), QStringLiteral("Password:"), QStringLiteral("su: Authentication failure"),
            QStringLiteral("me@web:~$ su -"), QStringLiteral("Password:")});
    ASSERT_TRUE(waitFor(QStringLiteral("pw-hint-true")));
    QWidget *column = find(QStringLiteral("pw-hint-true"));
    QWidget *warning = column->findChild<QWidget *>(QStringLiteral("pw-hint-refused"));
    auto *update = column->findChild<PhoneButton *>(QStringLiteral("pw-hint-update"));
    ASSERT_TRUE(warning && update);
    EXPECT_FALSE(find(QStringLiteral("pw-hint-saved")));
    EXPECT_EQ(update->text(), QStringLiteral("Update password"));
    auto *text = warning->findChild<TextBlock *>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("The saved password was not accepted: update it?"));
    EXPECT_LE(warning->geometry().bottom() + 6, update->geometry().top() + 1) << "the warning sits above the chip";
    ASSERT_TRUE(testing_support::spinUntil([&] { return !hint->arriving(); }, 3000));
    for (const auto b : {kit::Brightness::dark, kit::Brightness::light}) {
        use(b);
        shoot(QStringLiteral("password-hint-refused"), b);
    }
}

TEST_F(HintStage, Screenshots)
{
    screen({QStringLiteral("me@web:~$ su -"), QStringLiteral("Password:")});
    ASSERT_TRUE(waitFor(QStringLiteral("pw-hint-saved")));
    ASSERT_TRUE(testing_support::spinUntil([&] { return !hint->arriving(); }, 3000)) << "the hint has come in";
    for (const auto b : {kit::Brightness::dark, kit::Brightness::light}) {
        use(b);
        shoot(QStringLiteral("password-hint"), b);
    }
}

} // namespace

#include "SessionSheetsTest.moc"

// --- the sheets opened over the controller ---

struct ControllerStage : PhoneStage {
    vault::AppData data;
    std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
    std::unique_ptr<app::AppController> c;
    bool finished = false;

    void SetUp() override
    {
        PhoneStage::SetUp();
        c = std::make_unique<app::AppController>(data);
        c->setSessionCore(core);
        c->setControllerCore(std::make_shared<FakeControllerCore>());
    }
    void TearDown() override
    {
        for (const auto &tab : std::vector(c->tabs())) c->closeTab(tab.get());
        settle();
        c.reset();
        PhoneStage::TearDown();
    }
};

// The terminal page's shell-integration action for a local pane explains that it needs SSH.
TEST_F(ControllerStage, ShellIntegrationOfALocalPaneOnlyExplains)
{
    c->openLocal();
    app::TerminalPane &pane = c->tabs().front()->pane();
    [](ControllerStage *self, app::TerminalPane *pane) -> QCoro::Task<void> {
        co_await openShellIntegrationSheet(&self->window, *self->c, *pane);
        self->finished = true;
    }(this, &pane);
    settle();
    EXPECT_TRUE(find(QStringLiteral("shell-integration-ssh-only")));
    EXPECT_FALSE(find(QStringLiteral("shell-integration-add")));
    auto *sheet = window.findChild<ShellIntegrationSheet *>();
    ASSERT_TRUE(sheet && sheet->page() && sheet->page()->doneButton());
    click(sheet->page()->doneButton());
    EXPECT_TRUE(testing_support::spinUntil([&] { return finished; }, 3000));
}

// The servers page's "Active sessions" of a server the listing cannot reach (here no core is
// loaded): the sheet says why and offers to try again; nothing is opened.
TEST_F(ControllerStage, ActiveSessionsOfAServerWithoutALoginSayWhy)
{
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("bare");
    host->address = QStringLiteral("bare.example");
    data.hosts.push_back(host);
    std::vector<app::TerminalTab *> shown;
    [](ControllerStage *self, std::shared_ptr<vault::Host> host,
       std::vector<app::TerminalTab *> *shown) -> QCoro::Task<void> {
        std::function<void(app::TerminalTab *)> open = [shown](app::TerminalTab *tab) { shown->push_back(tab); };
        co_await showActiveSessionsSheet(&self->window, *self->c, host, std::move(open));
        self->finished = true;
    }(this, host, &shown);
    settle();
    bool found = false;
    ASSERT_TRUE(testing_support::spinUntil(
        [&] {
            for (TextBlock *t : window.findChildren<TextBlock *>())
                if (t->isVisibleTo(&window) && t->text().startsWith(QStringLiteral("Could not list the sessions: ")))
                    found = true;
            return found;
        },
        3000));
    EXPECT_TRUE(find(QStringLiteral("active-refresh")));
    for (FittedSheet *s : window.findChildren<FittedSheet *>())
        if (!s->isClosed()) s->close();
    EXPECT_TRUE(testing_support::spinUntil([&] { return finished; }, 3000));
    EXPECT_TRUE(c->tabs().empty()) << "nothing opened";
    EXPECT_TRUE(shown.empty());
}
