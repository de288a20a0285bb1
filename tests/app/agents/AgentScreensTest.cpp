// The desktop agents page, its pill, the agent view and the tab marks over the agents hub of a
// controller with a session core double, offscreen: the list in the hub's order with the waiting
// count, the detail of the picked agent, a choice typed from the question card, the refusal notes,
// the controls of each tool, the marks' colours and sizes; screenshots of the page with agents
// waiting, working and done, of the view with a question and of the empty page, dark and light.
#include "tests/app/agents/AgentWorld.h"

#include "app/agents/screens/AgentsPage.h"
#include "app/agents/views/AgentMarks.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/kit/Toast.h"
#include "app/sessions/Tabs.h"
#include "tests/support/AwaitTask.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using agenttest::question;
using agenttest::World;
using namespace agents;

namespace {

QString shotPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void settle()
{
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

// Three agents: one waiting with a question, one working with tasks and context, one done.
struct Scene {
    World w;
    terminal::TerminalSession *waiting = nullptr, *working = nullptr, *done = nullptr;
    Scene()
    {
        kit::Motion::setReduced(true);
        waiting = &w.local();
        working = &w.local();
        done = &w.local();
        w.c.tabs()[0]->name = QStringLiteral("api");
        w.c.tabs()[1]->name = QStringLiteral("parser");
        w.c.tabs()[2]->name = QStringLiteral("docs");
        wire::AgentScreenInfo busy{"claude", "working", std::nullopt, std::nullopt, "12.4k", 38, {}};
        busy.tasks = {{"Read the failing test", true}, {"Fix the tokenizer", false}, {"Run the suite", false}};
        w.show(*working, busy);
        w.now = w.now.addSecs(75);
        w.show(*waiting,
               wire::AgentScreenInfo{"codex", "waiting", question("Run cargo test --workspace?"), {}, {}, 61, {}});
        w.status(*done, "done");
    }
};

TEST(AgentsPage, ListsTheAgentsMostUrgentFirstBesideThePickedOne)
{
    Scene s;
    AgentsPage page(*s.w.hub);
    page.resize(1100, 720);
    page.show();
    settle();
    auto rows = page.findChildren<AgentRow *>();
    ASSERT_EQ(rows.size(), 3);
    std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    EXPECT_EQ(rows[0]->objectName(), QStringLiteral("agent-row-%1").arg(s.waiting->id()));
    EXPECT_EQ(rows[0]->phaseText(), QStringLiteral("Waiting for you"));
    EXPECT_EQ(rows[1]->objectName(), QStringLiteral("agent-row-%1").arg(s.working->id()));
    EXPECT_EQ(rows[1]->elapsedText(), QStringLiteral("1 min 15 s")) << "no turn time on its screen: since it began";
    EXPECT_TRUE(page.ticking());
    EXPECT_EQ(rows[2]->phaseText(), QStringLiteral("Done"));
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("agents-waiting-count"))->text(), QStringLiteral("1 waiting"));

    // The detail shows the most urgent agent until another is picked.
    EXPECT_EQ(page.view()->objectName(), QStringLiteral("agent-view-%1").arg(s.waiting->id()));
    EXPECT_EQ(page.view()->findChild<QLabel *>(QStringLiteral("agent-question-text"))->text(),
              QStringLiteral("Run cargo test --workspace?"));
    EXPECT_EQ(page.view()->findChild<QLabel *>(QStringLiteral("agent-view-tool"))->text(), QStringLiteral("Codex"));
    EXPECT_NE(page.view()->findChild<QWidget *>(QStringLiteral("agent-fact-context")), nullptr);
    EXPECT_NE(page.view()->findChild<QWidget *>(QStringLiteral("agent-permissions")), nullptr) << "Codex's controls";
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        AgentsPage shot(*s.w.hub);
        shot.resize(1100, 720);
        shot.show();
        settle();
        const QString suffix = brightness == kit::Brightness::dark ? "-dark.png" : "-light.png";
        EXPECT_TRUE(shot.grab().save(shotPath(QStringLiteral("agents-page-question") + suffix)));
        s.w.hub->select(s.working);
        settle();
        EXPECT_TRUE(shot.grab().save(shotPath(QStringLiteral("agents-page-working") + suffix)));
        s.w.hub->select(s.done);
        settle();
        EXPECT_TRUE(shot.grab().save(shotPath(QStringLiteral("agents-page-done") + suffix)));
        s.w.hub->select(nullptr);
    }
    kit::T::usePalette(kit::Brightness::dark);
    kit::buildTheme();

    // A click on a row shows that agent; the composer is its own.
    settle();
    rows = page.findChildren<AgentRow *>();
    const auto working = std::find_if(rows.begin(), rows.end(), [&](QWidget *r) {
        return r->objectName() == QStringLiteral("agent-row-%1").arg(s.working->id());
    });
    ASSERT_NE(working, rows.end());
    QTest::mouseClick(*working, Qt::LeftButton);
    settle();
    EXPECT_EQ(page.view()->objectName(), QStringLiteral("agent-view-%1").arg(s.working->id()));
    EXPECT_NE(page.view()->findChild<QWidget *>(QStringLiteral("agent-tasks")), nullptr);
    EXPECT_NE(page.view()->findChild<QWidget *>(QStringLiteral("agent-fact-turn-tokens")), nullptr);
    EXPECT_NE(page.view()->findChild<QWidget *>(QStringLiteral("agent-composer-%1").arg(s.working->id())), nullptr);
}

// Agents change state, come and go while the page shows: each other agent keeps its row, which
// takes its new phase in place.
TEST(AgentsPage, AChangeToAnotherAgentKeepsARow)
{
    Scene s;
    AgentsPage page(*s.w.hub);
    page.resize(1100, 720);
    page.show();
    settle();
    const auto rowOf = [&](terminal::TerminalSession *session) {
        return page.findChild<AgentRow *>(QStringLiteral("agent-row-%1").arg(session->id()));
    };
    const QPointer<AgentRow> done = rowOf(s.done);
    const QPointer<AgentRow> working = rowOf(s.working);
    ASSERT_TRUE(done && working);
    s.w.status(*s.working, "done");
    settle();
    EXPECT_EQ(rowOf(s.done), done.data());
    ASSERT_EQ(rowOf(s.working), working.data()) << "an agent's own change is taken in place";
    EXPECT_EQ(working->phaseText(), QStringLiteral("Done"));
    terminal::TerminalSession &another = s.w.local();
    s.w.status(another, "working");
    settle();
    EXPECT_EQ(page.findChildren<AgentRow *>().size(), 4);
    EXPECT_EQ(rowOf(s.done), done.data());
    EXPECT_EQ(rowOf(s.working), working.data());
}

TEST(AgentView, AChoiceIsTypedAndRefusalsAreTold)
{
    Scene s;
    s.w.hub->select(s.waiting); // stays shown when it stops waiting
    AgentsPage page(*s.w.hub);
    page.resize(1100, 720);
    page.show();
    settle();
    auto *choice = page.view()->findChild<kit::ButtonFrame *>(QStringLiteral("agent-choice-0"));
    ASSERT_NE(choice, nullptr);
    QTest::mouseClick(choice, Qt::LeftButton);
    ASSERT_TRUE(testing_support::spinUntil([&] { return kit::Toast::current() != nullptr; }));
    EXPECT_EQ(kit::Toast::current()->text(), QStringLiteral("Sent"));
    EXPECT_EQ(s.w.typed(*s.waiting), QByteArray("1"));

    // The composer of a waiting (not at its prompt) agent says when it can send.
    auto *note = page.view()->composer()->note();
    EXPECT_EQ(note->text(), QStringLiteral("Available when Codex is at its prompt."));
    page.view()->composer()->field()->setPlainText(QStringLiteral("use the nightly toolchain"));
    EXPECT_FALSE(page.view()->composer()->sendButton()->hasAction());

    // At its prompt the message goes, flattened to one line.
    s.w.agent(*s.waiting, "codex", "idle");
    settle();
    ASSERT_TRUE(page.view()->composer()->sendButton()->hasAction());
    EXPECT_EQ(page.view()->composer()->field()->toPlainText(), QStringLiteral("use the nightly toolchain"))
        << "a refresh of the same agent keeps the typed text";
    page.view()->composer()->sendButton()->click();
    ASSERT_TRUE(testing_support::spinUntil([&] { return s.w.typed(*s.waiting).endsWith("toolchain\r"); }));
    EXPECT_TRUE(page.view()->composer()->field()->toPlainText().isEmpty());

    // Dictation has no recogniser here.
    page.view()->findChild<kit::ButtonFrame *>(QStringLiteral("agent-dictate"))->click();
    ASSERT_TRUE(testing_support::spinUntil([&] {
        return kit::Toast::current() &&
            kit::Toast::current()->text() == QStringLiteral("Dictation is not available on this device.");
    }));
}

// As the shown agent works, the parts whose content stays keep their widgets: the buttons under
// the pointer (a choice, a control, the way to the terminal) stay; a changed figure shows.
TEST(AgentView, ItsButtonsStayAsTheAgentWorks)
{
    Scene s;
    const auto findIn = [](AgentView *view, const QString &key) { return view->findChild<QWidget *>(key); };
    const struct {
        const char *name;
        std::function<terminal::TerminalSession *(Scene &)> agent;
        std::vector<QString> kept;
        std::function<void(Scene &)> change;
        QString shows;
    } cases[] = {
        {"the turn's tokens grow",
         [](Scene &scene) { return scene.working; },
         {QStringLiteral("agent-effort"), QStringLiteral("agent-go-terminal"), QStringLiteral("agent-tasks")},
         [](Scene &scene) {
             wire::AgentScreenInfo busy{"claude", "working", std::nullopt, std::nullopt, "13.1k", 35, {}};
             busy.tasks = {{"Read the failing test", true}, {"Fix the tokenizer", false}, {"Run the suite", false}};
             scene.w.show(*scene.working, busy);
         },
         QStringLiteral("13.1k tokens this turn")},
        {"the context shrinks while it asks",
         [](Scene &scene) { return scene.waiting; },
         {QStringLiteral("agent-choice-0"), QStringLiteral("agent-permissions"), QStringLiteral("agent-go-terminal")},
         [](Scene &scene) {
             scene.w.show(
                 *scene.waiting,
                 wire::AgentScreenInfo{"codex", "waiting", question("Run cargo test --workspace?"), {}, {}, 40, {}});
         },
         QStringLiteral("40% left")},
    };
    for (const auto &step : cases) {
        s.w.hub->select(step.agent(s));
        AgentsPage page(*s.w.hub);
        page.resize(1100, 720);
        page.show();
        settle();
        std::vector<QPointer<QWidget>> kept;
        for (const QString &key : step.kept) {
            kept.emplace_back(findIn(page.view(), key));
            ASSERT_TRUE(kept.back()) << step.name << " " << key.toStdString();
        }
        step.change(s);
        settle();
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ(findIn(page.view(), step.kept[i]), kept[i].data())
                << step.name << " " << step.kept[i].toStdString();
        QStringList texts;
        for (const QLabel *label : page.view()->findChildren<QLabel *>())
            if (label->isVisibleTo(page.view())) texts << label->text();
        EXPECT_TRUE(texts.contains(step.shows)) << step.name << ": " << texts.join(QStringLiteral(" | ")).toStdString();
    }
}

TEST(AgentView, ShowsTheQuestionInBothPalettes)
{
    World w;
    auto &s = w.local();
    w.c.tabs()[0]->name = QStringLiteral("billing-api");
    wire::AgentScreenInfo info{"claude", "waiting", question("Do you want to make this edit to main.c?"), {}, {},
                               9,        {}};
    info.wait->choices = {{"Yes", agenttest::bytesOf("1")},
                          {"Yes, and don't ask again this session", agenttest::bytesOf("2")},
                          {"No, and tell Claude what to do differently", agenttest::bytesOf("3")}};
    w.show(s, info);
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        QWidget frame;
        frame.setAutoFillBackground(true);
        auto *view = new AgentView(*w.hub, deskAgentHost(), false, &frame);
        view->setEntry(*w.hub->entryOf(&s));
        view->setGeometry(24, 20, 600, 760);
        frame.resize(650, 800);
        frame.show();
        settle();
        EXPECT_NE(view->findChild<QWidget *>(QStringLiteral("agent-choice-2")), nullptr);
        EXPECT_NE(view->findChild<QWidget *>(QStringLiteral("agent-effort")), nullptr) << "Claude Code's efforts";
        EXPECT_EQ(frame.grab().save(shotPath(QStringLiteral("agent-view-question") +
                                             (brightness == kit::Brightness::dark ? "-dark.png" : "-light.png"))),
                  true);
    }
    kit::T::usePalette(kit::Brightness::dark);
    kit::buildTheme();
}

// The facts stand three to a row from 520 wide on and two below, whatever the device, and follow
// a change of width.
TEST(AgentView, FactsStandByTheWidth)
{
    Scene s;
    const struct {
        bool phone;
        int width;
        int columns;
    } cases[] = {{false, 700, 3}, {false, 480, 2}, {true, 519, 2}, {true, 520, 3}};
    for (const auto &c : cases) {
        AgentView view(*s.w.hub, deskAgentHost(), c.phone);
        view.setEntry(*s.w.hub->entryOf(s.working));
        view.resize(c.width, 900);
        view.show();
        settle();
        auto *context = view.findChild<QWidget *>(QStringLiteral("agent-fact-context"));
        ASSERT_NE(context, nullptr) << c.width;
        EXPECT_NEAR(context->width(), (c.width - (c.columns - 1) * 8) / c.columns, 2)
            << (c.phone ? "phone " : "desktop ") << c.width;
    }
}

TEST(AgentsPage, EmptyWithoutAgentsAndThePillFollows)
{
    World w;
    auto &s = w.local();
    AgentsPage page(*w.hub);
    QWidget bar;
    auto *pillRef = new AgentsTab(*w.hub, w.c, w.c, &bar);
    AgentsTab &pill = *pillRef;
    page.resize(900, 600);
    page.show();
    bar.show();
    settle();
    EXPECT_TRUE(page.findChild<QWidget *>(QStringLiteral("agents-empty"))->isVisible());
    EXPECT_FALSE(pill.isVisible()) << "no agents, page not shown";
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        AgentsPage shot(*w.hub);
        shot.resize(900, 600);
        shot.show();
        settle();
        EXPECT_TRUE(shot.grab().save(shotPath(QStringLiteral("agents-empty") +
                                              (brightness == kit::Brightness::dark ? "-dark.png" : "-light.png"))));
    }
    kit::T::usePalette(kit::Brightness::dark);
    kit::buildTheme();

    w.agent(s, "gemini", "waiting", question("Allow execution of: 'rm'?"));
    settle();
    EXPECT_TRUE(pill.isVisible());
    EXPECT_EQ(pill.accessibleName(), QStringLiteral("Agents, 1 waiting"));
    QTest::mouseClick(&pill, Qt::LeftButton);
    EXPECT_EQ(w.c.active(), app::pageAgents);
    // The last agent ends while the page is shown: the pill stays until the page is left.
    w.quits(s);
    settle();
    EXPECT_TRUE(page.findChild<QWidget *>(QStringLiteral("agents-empty"))->isVisible());
    EXPECT_TRUE(pill.isVisible());
    w.c.showTab(0);
    settle();
    EXPECT_FALSE(pill.isVisible());
}

TEST(AgentMarks, TheTabShowsItsMostUrgentAgent)
{
    World w;
    auto &a = w.local();
    auto b = w.c.openLocalPane();
    w.c.tabs()[0]->panes.push_back(b);
    w.core->connect(b->session().id());
    settle();
    w.c.refresh();
    std::vector<AgentEntry> tapped;
    QWidget tabPill;
    auto *markRef = new AgentTabMark(
        *w.hub, w.c.tabs()[0], 12.5, [] { return AgentMarkColors::app(kit::T::raised()); },
        [&](const AgentEntry &e) { tapped.push_back(e); }, 6, &tabPill);
    AgentTabMark &mark = *markRef;
    tabPill.show();
    settle();
    EXPECT_FALSE(mark.isVisible()) << "no agent: no space";
    w.agent(a, "claude", "working");
    w.agent(b->session(), "codex", "waiting", question("Apply patch?"));
    settle();
    ASSERT_TRUE(mark.isVisible());
    EXPECT_EQ(mark.badge()->objectName(), QStringLiteral("agent-mark-waiting")) << "the waiting one of the two";
    EXPECT_EQ(mark.toolTip(), QStringLiteral("Codex: Waiting for you"));
    QTest::mouseClick(&mark, Qt::LeftButton);
    ASSERT_EQ(tapped.size(), 1u);
    EXPECT_EQ(tapped[0].session, &b->session());
    w.hub->openFromTab(tapped[0]);
    EXPECT_EQ(w.c.active(), app::pageAgents);
    EXPECT_EQ(w.hub->shown()->session, &b->session());

    // Dot sizes and colours, and the label of an unnamed tool.
    EXPECT_DOUBLE_EQ(agentMarkDot(10), 5.5);
    EXPECT_DOUBLE_EQ(agentMarkDot(20), 8.0);
    EXPECT_DOUBLE_EQ(agentMarkDot(12.5), 5.75);
    const AgentMarkColors colors = AgentMarkColors::app(Qt::white);
    EXPECT_EQ(colors.dotOf(QStringLiteral("waiting")), kit::T::amber());
    EXPECT_FALSE(colors.dotOf(QStringLiteral("idle")));
    EXPECT_FALSE(colors.dotOf(QStringLiteral("paused")));
    w.agent(b->session(), "", "idle");
    w.quits(a);
    settle();
    EXPECT_EQ(mark.toolTip(), QStringLiteral("The AI tool: Ready"));
}

} // namespace
