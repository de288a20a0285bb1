// The desktop vault menu: its lines as a table, the check mark on the present scope, the team
// line's note and action, Manage vaults, a dismissal that changes nothing; screenshots dark and
// light.

#include "app/vaults/VaultMenu.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "data/vault/AppData.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/KeptPoint.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWidgetAction>

#include <gtest/gtest.h>

using testing_support::spinUntil;

namespace {

vault::VaultRef listed(const char *id, const char *kind, const char *name = "")
{
    return vault::VaultRef{
        QString::fromUtf8(id), QString::fromUtf8(kind), QString::fromUtf8(name), QStringLiteral("Owner"), 0,
        std::nullopt};
}

// The keys of the menu's entries in order: lines, dividers ("-") and the heading.
QStringList entries(QMenu *menu)
{
    QStringList out;
    for (QAction *action : menu->actions()) {
        if (action->objectName().isEmpty()) out << QStringLiteral("-");
        else out << action->objectName();
    }
    return out;
}

vaults::VaultMenuLine *line(QMenu *menu, const QString &key)
{
    for (QAction *action : menu->actions())
        if (action->objectName() == key)
            if (auto *widget = qobject_cast<QWidgetAction *>(action))
                return qobject_cast<vaults::VaultMenuLine *>(widget->defaultWidget());
    return nullptr;
}

class VaultMenus : public testing::Test {
protected:
    void SetUp() override
    {
        kit::buildTheme();
        kit::Motion::setReduced(true);
        controller = std::make_unique<app::AppController>(data);
        window = std::make_unique<QWidget>();
        window->resize(420, 420);
        anchor = new QPushButton(QStringLiteral("Vaults"), window.get());
        anchor->setGeometry(12, 8, 180, 28);
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    void TearDown() override
    {
        window.reset();
        controller.reset();
        kit::T::usePalette(kit::Brightness::dark);
        kit::Motion::setReduced(false);
    }
    QMenu *shown() const
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *menu = qobject_cast<QMenu *>(w);
                menu && menu->objectName() == QLatin1String("vault-menu") && menu->isVisible())
                return menu;
        return nullptr;
    }

    testing_support::KeptPoint<vaults::TeamStandingOf> keptStanding{vaults::teamStandingOf()};
    vault::AppData data;
    std::unique_ptr<app::AppController> controller;
    std::unique_ptr<QWidget> window;
    QPushButton *anchor = nullptr;
};

// The team's standing as a test sets it.
class FixedStanding final : public vaults::TeamStandingOf {
public:
    explicit FixedStanding(std::optional<vaults::TeamStanding> standing) : _standing(standing) { }
    std::optional<vaults::TeamStanding> standing(app::OpenVault &) override { return _standing; }

private:
    std::optional<vaults::TeamStanding> _standing;
};

} // namespace

TEST_F(VaultMenus, TheLinesAsATable)
{
    struct Case {
        const char *name;
        std::vector<vault::VaultRef> vaults;
        std::optional<vaults::TeamStanding> standing;
        QStringList expected;
        bool pending = false;
    };
    const std::vector<Case> cases = {
        {"no shared vault",
         {listed("p", "personal")},
         std::nullopt,
         {"vault-choice-all", "vault-choice-personal", "-", "vault-choice-team", "-", "vault-manage"}},
        {"two shared vaults, sorted",
         {listed("p", "personal"), listed("b", "shared", "beta"), listed("a", "shared", "Alpha")},
         std::nullopt,
         {"vault-choice-all", "vault-choice-personal", "-", "vault-choice-team", "-", "vault-shared-header",
          "vault-choice-shared-a", "vault-choice-shared-b", "-", "vault-manage"}},
        {"team access awaited",
         {listed("p", "personal")},
         vaults::TeamStanding{false, false},
         {"vault-choice-all", "vault-choice-personal", "-", "vault-choice-team", "-", "vault-manage"},
         true},
    };
    for (const Case &c : cases) {
        data.setVaults(c.vaults);
        vaults::teamStandingOf().provide<FixedStanding>(c.standing);
        QMenu *menu = vaults::vaultMenu(anchor, *controller);
        EXPECT_EQ(entries(menu), c.expected) << c.name;
        EXPECT_GE(menu->minimumWidth(), 240) << c.name;
        vaults::VaultMenuLine *team = line(menu, QStringLiteral("vault-choice-team"));
        ASSERT_TRUE(team) << c.name;
        EXPECT_EQ(team->note(), c.pending ? QStringLiteral("Waiting for access") : QString()) << c.name;
        EXPECT_TRUE(line(menu, QStringLiteral("vault-choice-all"))->checked()) << c.name;
        EXPECT_FALSE(team->checked()) << c.name;
        delete menu;
    }
}

TEST_F(VaultMenus, AChosenLineSetsTheScopeAndTheTeamLineOpensTheTeam)
{
    data.setVaults({listed("p", "personal"), listed("s", "shared", "Ops")});
    vaults::teamStandingOf().provide<FixedStanding>(vaults::TeamStanding{false, false});
    int managed = 0, teamShown = 0;
    const auto open = [&] {
        return vaults::showVaultMenu(
            anchor, *controller, [&] { ++managed; }, [&] { ++teamShown; });
    };
    const auto choose = [&](const QString &key) {
        QMenu *menu = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (menu = shown()) != nullptr; }, 3000));
        vaults::VaultMenuLine *chosen = line(menu, key);
        ASSERT_TRUE(chosen) << key.toStdString();
        QTest::mouseClick(chosen, Qt::LeftButton, {}, chosen->rect().center());
    };

    auto first = open();
    choose(QStringLiteral("vault-choice-shared-s"));
    testing_support::awaitTask(std::move(first));
    EXPECT_EQ(data.scopeKey(), QStringLiteral("s"));

    auto again = open();
    QMenu *menu = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (menu = shown()) != nullptr; }, 3000));
    EXPECT_TRUE(line(menu, QStringLiteral("vault-choice-shared-s"))->checked());
    EXPECT_FALSE(line(menu, QStringLiteral("vault-choice-all"))->checked());
    for (QAction *a : menu->actions()) EXPECT_GT(menu->actionGeometry(a).height(), 0) << "every entry shows";
    for (kit::Brightness b : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(b);
        menu->update();
        QCoreApplication::processEvents();
        EXPECT_TRUE(
            menu->grab().save(QDir(QStringLiteral(QV_TEST_OUTPUT_DIR))
                                  .filePath(b == kit::Brightness::dark ? QStringLiteral("vault-menu-dark.png")
                                                                       : QStringLiteral("vault-menu-light.png"))));
    }
    choose(QStringLiteral("vault-choice-team"));
    testing_support::awaitTask(std::move(again));
    EXPECT_EQ(teamShown, 1);
    EXPECT_EQ(data.scopeKey(), QStringLiteral("s")) << "the team line without a team vault keeps the scope";

    auto manage = open();
    choose(QStringLiteral("vault-manage"));
    testing_support::awaitTask(std::move(manage));
    EXPECT_EQ(managed, 1);

    // Dismissed: nothing changes.
    auto dismissed = open();
    ASSERT_TRUE(spinUntil([&] { return (menu = shown()) != nullptr; }, 3000));
    menu->close();
    testing_support::awaitTask(std::move(dismissed));
    EXPECT_EQ(data.scopeKey(), QStringLiteral("s"));
    EXPECT_EQ(managed, 1);
    EXPECT_EQ(teamShown, 1);
}
