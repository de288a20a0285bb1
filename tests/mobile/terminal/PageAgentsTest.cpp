// The AI coding agents on the phone and tablet terminal page as the app joins it: the agents strip
// above the session overview, the agent mark on an overview tile, the session menu's "Agents"
// entry, each opening the agent's page, whose way back to the terminal shows the agent's tab; the
// suggestion strip's menu;
// over a real controller, local shells on the real core running the test agent screens, and the
// phone shell in both form factors.
#include "app/agents/JoinAgents.h"
#include "app/agents/service/AgentsHub.h"
#include "app/agents/views/AgentMarks.h"
#include "app/agents/views/AgentView.h"
#include "app/assistant/JoinAssistant.h"
#include "app/assistant/service/PaneSuggestions.h"
#include "app/kit/ButtonFrame.h"
#include "data/DevicePrefs.h"
#include "mobile/agents/AgentsMobile.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/terminal/OverviewBar.h"
#include "mobile/terminal/PageOverview.h"
#include "mobile/terminal/SessionOverview.h"
#include "mobile/terminal/SeveralTyping.h"
#include "terminal/completion/CompletionModel.h"
#include "tests/mobile/terminal/MovesWorld.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using mobile::term::TerminalPage;
using movesworld::movesSettle;
using movesworld::MovesWorld;
using testing_support::spinUntil;

namespace {

struct AgentsForm {
    const char *name;
    QSize size;
};

const AgentsForm agentsForms[] = {{"phone", {390, 844}}, {"tablet", {1180, 820}}};

// The shell's terminal page of the tab: the route on a phone, the split layout's half on a tablet.
TerminalPage *agentsPageOf(const MovesWorld &w, const app::TerminalTab *tab)
{
    if (TerminalPage *shown = w.shown(); shown && &shown->tab() == tab) return shown;
    for (auto *page : w.shell->findChildren<TerminalPage *>())
        if (page->isVisible() && page->tabAlive() && &page->tab() == tab) return page;
    return nullptr;
}

mobile::agents::AgentPage *agentPageShown(const MovesWorld &w)
{
    for (auto *page : w.shell->window()->findChildren<mobile::agents::AgentPage *>())
        if (page->isVisible()) return page;
    return nullptr;
}

QString agentShownOn(mobile::agents::AgentPage *page)
{
    return page && page->view() ? page->view()->objectName() : QString();
}

void runAgent(app::TerminalTab *tab, const char *screen)
{
    tab->pane().session().writeText(
        QStringLiteral("sh '%1' %2\r").arg(QStringLiteral(QV_AGENT_SCREEN), QLatin1String(screen)));
}

// Two local shells, the second running an agent that waits for an answer, and the first one's page.
struct AgentsWorld {
    MovesWorld w;
    app::TerminalTab *plain = nullptr;
    app::TerminalTab *agent = nullptr;
    agents::AgentsHub *hub = nullptr;

    explicit AgentsWorld(QSize size) : w(size)
    {
        plain = w.openLocal();
        agent = w.openLocal();
        hub = agents::AgentsHub::of(*w.controller);
        runAgent(agent, "codex-approval");
        EXPECT_TRUE(spinUntil([&] { return hub && hub->entryOf(&agent->pane().session()); }, 20000));
        w.routes->openTerminal(plain);
        w.endSlides();
    }
    QString agentView() const { return QStringLiteral("agent-view-%1").arg(agent->pane().session().id()); }
    // The agent page's way back to the terminal.
    void goToTerminal() const
    {
        mobile::agents::AgentPage *page = agentPageShown(w);
        ASSERT_TRUE(page);
        auto *go = page->view()->findChild<kit::ButtonFrame *>(QStringLiteral("agent-go-terminal"));
        ASSERT_TRUE(go);
        go->click();
        movesSettle();
        w.endSlides();
    }
};

// The keys of the open action sheets' entries.
QStringList agentSheetKeys(const MovesWorld &w)
{
    QStringList keys;
    for (auto *overlay : w.shell->findChildren<mobile::PhoneOverlay *>())
        if (overlay->isVisible())
            for (auto *button : overlay->findChildren<QAbstractButton *>())
                if (!button->objectName().isEmpty()) keys << button->objectName();
    return keys;
}

} // namespace

TEST(PhoneTerminalAgents, OverviewStripAndTileMarkOpenTheAgentsPage)
{
    for (const AgentsForm &form : agentsForms) {
        SCOPED_TRACE(form.name);
        AgentsWorld a(form.size);
        MovesWorld &w = a.w;
        TerminalPage *page = agentsPageOf(w, a.plain);
        ASSERT_TRUE(page && page->dock());
        // The dock marks only a session with an agent: the plain shell's title carries none.
        auto *dockMark = page->dock()->findChild<agents::AgentTabMark *>(QStringLiteral("dock-agent"));
        EXPECT_FALSE(dockMark && dockMark->isVisible()) << "no agent, no mark on the dock's title";
        auto *overviewButton = page->dock()->findChild<QAbstractButton *>(QStringLiteral("dock-overview"));
        ASSERT_TRUE(overviewButton);
        overviewButton->click();
        w.endSlides();
        mobile::term::PageOverview &layer = mobile::term::PageOverview::of(*page);
        ASSERT_TRUE(layer.open());
        mobile::SessionOverview *overview = layer.overview();
        ASSERT_TRUE(overview);

        // The strip stands between the overview bar and the grid, one card for the one agent.
        mobile::agents::AgentsStrip *strip = layer.agentsStrip();
        ASSERT_TRUE(strip && strip->isVisible());
        EXPECT_EQ(strip->geometry(), QRect(0, mobile::OverviewBar::kHeight, page->width(), 118));
        EXPECT_EQ(overview->y(), mobile::OverviewBar::kHeight + 118) << "the grid below the strip";
        const QString card = QStringLiteral("overview-agent-%1").arg(a.agent->pane().session().id());
        EXPECT_TRUE(strip->findChild<QWidget *>(card));

        // The waiting agent's tile carries the mark; the plain shell's does not.
        const auto list = overview->ordered();
        ASSERT_EQ(list.size(), 2u);
        ASSERT_EQ(list[1], a.agent);
        EXPECT_FALSE(overview->agentTargetOf(0));
        const auto target = overview->agentTargetOf(1);
        ASSERT_TRUE(target);
        const QRectF tile = overview->placeOf(1);
        EXPECT_TRUE(tile.contains(target->center()));
        EXPECT_LT(target->center().y(), tile.top() + mobile::SessionOverview::kHeader) << "in the header";
        ASSERT_TRUE(overview->agentOf(a.agent));
        EXPECT_EQ(overview->agentOf(a.agent)->state.state, QStringLiteral("waiting"));
        w.shootBoth(QStringLiteral("overview-agents-") + QLatin1String(form.name));

        // While choosing, a tap on the mark marks the tile and opens nothing.
        layer.several().startChoosing();
        movesSettle();
        QTest::mouseClick(overview, Qt::LeftButton, {}, target->center().toPoint());
        movesSettle();
        EXPECT_FALSE(agentPageShown(w));
        ASSERT_TRUE(layer.several().chosen());
        EXPECT_EQ(*layer.several().chosen(), std::vector<app::TerminalTab *>{a.agent});
        layer.several().leaveChoosing();
        movesSettle();

        // Outside choosing the mark opens the agent's page, not the tile.
        QTest::mouseClick(overview, Qt::LeftButton, {}, overview->agentTargetOf(1)->center().toPoint());
        ASSERT_TRUE(spinUntil([&] { return agentPageShown(w) != nullptr; })) << "the mark opens the agent";
        w.endSlides();
        EXPECT_EQ(agentShownOn(agentPageShown(w)), a.agentView());
        EXPECT_EQ(agentsPageOf(w, a.plain), page) << "the page stays on its own tab under the agent's";
        // Its way back closes the agent page and shows the agent's tab.
        a.goToTerminal();
        EXPECT_FALSE(agentPageShown(w));
        EXPECT_TRUE(spinUntil([&] { return agentsPageOf(w, a.agent) != nullptr; })) << "the agent's tab comes in";

        // A card of the strip opens the same page.
        page = agentsPageOf(w, a.agent);
        ASSERT_TRUE(page);
        mobile::term::PageOverview::of(*page).openAt(0, false);
        movesSettle();
        strip = mobile::term::PageOverview::of(*page).agentsStrip();
        ASSERT_TRUE(strip);
        QWidget *cardView = strip->findChild<QWidget *>(card);
        ASSERT_TRUE(cardView && cardView->isVisible());
        QTest::mouseClick(cardView, Qt::LeftButton, {}, cardView->rect().center());
        ASSERT_TRUE(spinUntil([&] { return agentPageShown(w) != nullptr; })) << "the card opens the agent";
        EXPECT_EQ(agentShownOn(agentPageShown(w)), a.agentView());
    }
}

TEST(PhoneTerminalAgents, TheStripFollowsTheZoomAndGoesWithTheLastAgent)
{
    AgentsWorld a({390, 844});
    MovesWorld &w = a.w;
    TerminalPage *page = agentsPageOf(w, a.plain);
    ASSERT_TRUE(page);
    mobile::term::PageOverview &layer = mobile::term::PageOverview::of(*page);
    layer.openAt(0, true);
    mobile::agents::AgentsStrip *strip = layer.agentsStrip();
    ASSERT_TRUE(strip);
    EXPECT_TRUE(strip->testAttribute(Qt::WA_TransparentForMouseEvents)) << "no touches while zooming out";
    w.endSlides();
    EXPECT_FALSE(strip->testAttribute(Qt::WA_TransparentForMouseEvents));

    // The agent's program ends: the strip goes and the grid takes its height back.
    a.agent->pane().session().writeText(QStringLiteral("clear\r"));
    ASSERT_TRUE(spinUntil([&] { return !a.hub->entryOf(&a.agent->pane().session()); }, 20000));
    movesSettle();
    EXPECT_FALSE(layer.agentsStrip());
    EXPECT_EQ(layer.overview()->y(), mobile::OverviewBar::kHeight);
    EXPECT_FALSE(layer.overview()->agentTargetOf(1)) << "no mark on the tile any more";
}

TEST(PhoneTerminalAgents, TheSessionMenuOffersTheAgentOnlyWhereOneRuns)
{
    for (const AgentsForm &form : agentsForms) {
        SCOPED_TRACE(form.name);
        AgentsWorld a(form.size);
        MovesWorld &w = a.w;
        TerminalPage *page = agentsPageOf(w, a.plain);
        ASSERT_TRUE(page);
        page->openMenu();
        ASSERT_TRUE(spinUntil([&] { return agentSheetKeys(w).contains(QStringLiteral("menu-more")); }));
        EXPECT_FALSE(agentSheetKeys(w).contains(QStringLiteral("menu-agent")));
        for (auto *overlay : w.shell->findChildren<mobile::PhoneOverlay *>())
            if (auto *cancel = overlay->findChild<QAbstractButton *>(QStringLiteral("sheet-cancel"));
                cancel && overlay->isVisible())
                cancel->click();
        ASSERT_TRUE(spinUntil([&] { return agentSheetKeys(w).isEmpty(); }));
        movesSettle();

        w.routes->openTerminal(a.agent);
        w.endSlides();
        page = agentsPageOf(w, a.agent);
        ASSERT_TRUE(page);
        page->openMenu();
        ASSERT_TRUE(spinUntil([&] { return agentSheetKeys(w).contains(QStringLiteral("menu-agent")); }));
        const QStringList keys = agentSheetKeys(w);
        EXPECT_LT(keys.indexOf(QStringLiteral("menu-agent")), keys.indexOf(QStringLiteral("menu-reconnect")));
        for (auto *overlay : w.shell->findChildren<mobile::PhoneOverlay *>())
            if (auto *entry = overlay->findChild<QAbstractButton *>(QStringLiteral("menu-agent"));
                entry && overlay->isVisible())
                entry->click();
        ASSERT_TRUE(spinUntil([&] { return agentPageShown(w) != nullptr; })) << "the entry opens the agent";
        w.endSlides();
        EXPECT_EQ(agentShownOn(agentPageShown(w)), a.agentView());
        a.goToTerminal();
        EXPECT_FALSE(agentPageShown(w));
        EXPECT_EQ(agentsPageOf(w, a.agent), page) << "back on the agent's own page";
    }
}

// Holding the suggestion strip opens its menu; "Hide for this session" turns suggestions off for
// this session only, and the strip goes.
TEST(PhoneTerminalSuggestions, TheStripsMenuHidesSuggestionsForThisSessionOnly)
{
    // The agents and assistant areas joined as the app joins it: every pane gets its suggestions.
    static const bool joined = [] {
        agents::joinAgents({});
        assistant::joinAssistant();
        return true;
    }();
    (void)joined;
    MovesWorld w;
    app::TerminalTab *tab = w.openLocal();
    w.routes->openTerminal(tab);
    w.endSlides();
    TerminalPage *page = w.shown();
    ASSERT_TRUE(page);
    mobile::term::KeyboardInset::shared().report(300);
    movesSettle();
    QWidget *strip = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        strip = page->findChild<QWidget *>(QStringLiteral("suggestion-strip"));
        return strip && strip->isVisible();
    })) << "suggestions on, keyboard up: the strip shows";
    auto *chips = strip->findChild<QWidget *>(QStringLiteral("suggestion-chips"));
    ASSERT_TRUE(chips);
    QWidget *viewport = static_cast<QAbstractScrollArea *>(chips)->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, viewport->rect().center());
    ASSERT_TRUE(spinUntil([&] { return agentSheetKeys(w).contains(QStringLiteral("strip-hide")); }))
        << "a long press opens the strip's menu";
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, viewport->rect().center());
    for (auto *overlay : w.shell->findChildren<mobile::PhoneOverlay *>())
        if (auto *hide = overlay->findChild<QAbstractButton *>(QStringLiteral("strip-hide"));
            hide && overlay->isVisible())
            hide->click();
    terminal::completion::CompletionModel *model = assistant::completionOf(tab->pane().session());
    ASSERT_TRUE(model);
    EXPECT_TRUE(spinUntil([&] { return model->sessionOn() == std::optional<bool>(false); }));
    EXPECT_TRUE(appdata::DevicePrefs::shared().suggestions) << "the device setting stays";
    EXPECT_TRUE(spinUntil([&] {
        auto *now = page->findChild<QWidget *>(QStringLiteral("suggestion-strip"));
        return !now || !now->isVisible();
    })) << "the strip goes";
    mobile::term::KeyboardInset::shared().report(std::nullopt);
}
