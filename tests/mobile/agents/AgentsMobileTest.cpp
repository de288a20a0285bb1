// The phone's agents strip and agent page over the agents hub of a controller with a session core
// double, offscreen: the strip's height, cards in the hub's order with their phases and times,
// a tap that opens the agent's page on the navigator, the page that waits while its agent is gone
// and shows it again when it comes back, "Go to terminal" closing the page first; screenshots of
// the strip and of the page with a question, dark and light.
#include "tests/app/agents/AgentWorld.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sessions/Tabs.h"
#include "mobile/agents/AgentsMobile.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Ws.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using agenttest::question;
using agenttest::World;
using namespace mobile::agents;

namespace {

QString shotPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void settle()
{
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

DockColors dock(bool dark)
{
    return dark ? DockColors{QColor(235, 236, 240),
                             QColor(140, 144, 152),
                             QColor(255, 255, 255, 30),
                             QColor(90, 200, 120),
                             QColor(240, 90, 80),
                             QColor(240, 170, 60),
                             true}
                : DockColors{QColor(24, 26, 30),
                             QColor(110, 114, 122),
                             QColor(0, 0, 0, 30),
                             QColor(40, 150, 80),
                             QColor(210, 60, 50),
                             QColor(200, 120, 20),
                             false};
}

struct Phone {
    World w;
    terminal::TerminalSession *waiting = nullptr, *working = nullptr, *idle = nullptr;
    Phone()
    {
        kit::Motion::setReduced(true);
        waiting = &w.local();
        working = &w.local();
        idle = &w.local();
        w.c.tabs()[0]->name = QStringLiteral("api");
        w.c.tabs()[1]->name = QStringLiteral("parser");
        w.c.tabs()[2]->name = QStringLiteral("notes");
        w.show(*working, wire::AgentScreenInfo{"gemini", "working", std::nullopt, std::nullopt, {}, 72, {}});
        w.now = w.now.addSecs(42);
        w.show(*waiting,
               wire::AgentScreenInfo{"claude",
                                     "waiting",
                                     question("Do you want to proceed?"),
                                     {},
                                     {},
                                     23,
                                     {{"Run the migrations", true}, {"Check the logs", false}}});
        w.agent(*idle, "aider", "idle");
    }
};

TEST(AgentsStrip, CardsInTheHubsOrderOpenTheAgentPage)
{
    World empty;
    EXPECT_EQ(AgentsStrip::heightOf(*empty.hub), 0);

    Phone p;
    EXPECT_EQ(AgentsStrip::heightOf(*p.w.hub), 118);
    mobile::PhoneNavigator navigator;
    navigator.resize(390, 760);
    auto *home = new QWidget;
    auto *strip = new AgentsStrip(*p.w.hub, dock(true), {}, home);
    strip->setGeometry(0, 0, 390, AgentsStrip::height);
    navigator.push(home);
    navigator.show();
    settle();
    const auto cards = strip->cards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0]->objectName(), QStringLiteral("overview-agent-%1").arg(p.waiting->id()));
    EXPECT_EQ(cards[0]->phaseColor(), dock(true).accent);
    EXPECT_EQ(cards[1]->elapsedText(), QStringLiteral("42 s"));
    EXPECT_TRUE(strip->ticking());
    EXPECT_EQ(cards[2]->phaseColor(), dock(true).muted) << "idle";
    EXPECT_TRUE(cards[2]->elapsedText().isEmpty());
    EXPECT_EQ(strip->waitingLabel()->text(), QStringLiteral("1 waiting"));

    QTest::mouseClick(cards[1], Qt::LeftButton);
    settle();
    ASSERT_EQ(navigator.depth(), 2);
    auto *page = qobject_cast<AgentPage *>(navigator.top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(p.w.hub->selected(), p.working);
    EXPECT_EQ(page->view()->objectName(), QStringLiteral("agent-view-%1").arg(p.working->id()));

    for (const bool dark : {true, false}) {
        kit::T::usePalette(dark ? kit::Brightness::dark : kit::Brightness::light);
        kit::buildTheme();
        QWidget frame;
        frame.setAutoFillBackground(true);
        mobile::Ws::setBrightness(&frame, dark ? kit::Brightness::dark : kit::Brightness::light);
        auto *shot = new AgentsStrip(*p.w.hub, dock(dark), {}, &frame);
        shot->setGeometry(0, 0, 390, AgentsStrip::height);
        frame.resize(390, AgentsStrip::height);
        frame.show();
        settle();
        EXPECT_TRUE(frame.grab().save(shotPath(dark ? "agents-strip-dark.png" : "agents-strip-light.png")));
    }
    kit::T::usePalette(kit::Brightness::dark);
    kit::buildTheme();
}

// Agents change state, come and go beside the waiting one: it keeps its card, and a card whose
// agent changed takes its new phase in place.
TEST(AgentsStrip, AChangeToAnotherAgentKeepsACard)
{
    Phone p;
    QWidget home;
    auto *strip = new AgentsStrip(*p.w.hub, dock(true), {}, &home);
    strip->setGeometry(0, 0, 390, AgentsStrip::height);
    home.show();
    settle();
    const auto cardOf = [&](terminal::TerminalSession *session) -> AgentCard * {
        for (AgentCard *card : strip->cards())
            if (card->objectName() == QStringLiteral("overview-agent-%1").arg(session->id())) return card;
        return nullptr;
    };
    const QPointer<AgentCard> waiting = cardOf(p.waiting);
    const QPointer<AgentCard> working = cardOf(p.working);
    ASSERT_TRUE(waiting && working);
    p.w.status(*p.working, "done");
    settle();
    EXPECT_EQ(cardOf(p.waiting), waiting.data());
    ASSERT_EQ(cardOf(p.working), working.data()) << "an agent's own change is taken in place";
    EXPECT_EQ(working->phaseColor(), dock(true).good);
    terminal::TerminalSession &another = p.w.local();
    p.w.status(another, "working");
    settle();
    EXPECT_EQ(strip->cards().size(), 4);
    EXPECT_EQ(cardOf(p.waiting), waiting.data());
    EXPECT_EQ(cardOf(p.working), working.data());
}

TEST(AgentPage, WaitsForItsAgentAndClosesBeforeTheTerminal)
{
    Phone p;
    mobile::PhoneNavigator navigator;
    navigator.resize(390, 844);
    navigator.push(new QWidget);
    std::vector<uint64_t> shown;
    openAgentPage(navigator.top(), *p.w.hub, p.waiting,
                  [&](const agents::AgentEntry &e) { shown.push_back(e.session ? e.session->id() : 0); });
    navigator.show();
    settle();
    auto *page = qobject_cast<AgentPage *>(navigator.top());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->showsAgent());
    auto *go = page->view()->findChild<kit::ButtonFrame *>(QStringLiteral("agent-go-terminal"));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->width(), page->view()->width()) << "across the whole width on a phone";

    for (const bool dark : {true, false}) {
        kit::T::usePalette(dark ? kit::Brightness::dark : kit::Brightness::light);
        kit::buildTheme();
        mobile::PhoneNavigator frame;
        frame.setAutoFillBackground(true);
        mobile::Ws::setBrightness(&frame, dark ? kit::Brightness::dark : kit::Brightness::light);
        frame.resize(390, 844);
        frame.push(new AgentPage(*p.w.hub, p.waiting, {}));
        frame.show();
        settle();
        EXPECT_TRUE(frame.grab().save(shotPath(dark ? "agent-page-dark.png" : "agent-page-light.png")));
    }
    kit::T::usePalette(kit::Brightness::dark);
    kit::buildTheme();

    p.w.quits(*p.waiting);
    settle();
    EXPECT_FALSE(page->showsAgent()) << "No agents running";
    EXPECT_EQ(navigator.top(), page) << "the page stays until the user goes back";
    p.w.agent(*p.waiting, "claude", "idle");
    settle();
    EXPECT_TRUE(page->showsAgent());

    go = page->view()->findChild<kit::ButtonFrame *>(QStringLiteral("agent-go-terminal"));
    ASSERT_NE(go, nullptr);
    go->click();
    settle();
    EXPECT_EQ(navigator.depth(), 1) << "closed first";
    EXPECT_EQ(shown, (std::vector<uint64_t>{p.waiting->id()}));
}

} // namespace
