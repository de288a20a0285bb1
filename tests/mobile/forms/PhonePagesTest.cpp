// The phone form pickers and settings pages over an in-memory vault: the login key picker, the
// group picker (groups apart by id, a made group staying after a cancelled form), the system,
// environment and vault pickers, the jump servers page (with the loop check), the environment
// variables, proxy and agent pages and the theme strip; every text in the four languages;
// screenshots in dark and light at phone size.

#include "PagesHarness.h"

#include "app/assistant/views/OsBadge.h"
#include "app/connections/service/NearbyDevice.h"
#include "app/sessions/AppController.h"
#include "data/vault/AppData.h"
#include "mobile/forms/AgentPage.h"
#include "mobile/forms/ChainPage.h"
#include "mobile/forms/EnvPage.h"
#include "mobile/forms/FormPickers.h"
#include "mobile/forms/GroupPicker.h"
#include "mobile/forms/LoginKeyPicker.h"
#include "mobile/forms/PagesTexts.h"
#include "mobile/forms/ProxyPage.h"
#include "mobile/forms/ThemeStrip.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/TextBlock.h"
#include "tests/app/sessions/SessionFakes.h"

#include <QAction>
#include <QBoxLayout>
#include <QLineEdit>

using namespace mobile;
using namespace mobile::forms;
using pages_test::Harness;

namespace {

terminal::TerminalTheme theme(const QString &name, QColor bg)
{
    terminal::TerminalTheme t = terminal::TerminalTheme::defaultTheme();
    t.name = name;
    t.background = bg;
    return t;
}

class PhonePages : public ::testing::Test, public Harness {
protected:
    void SetUp() override
    {
        ops = group("Ops");
        ops->environment = QStringLiteral("production");
        opsTwin = group("Ops");
        web = group("Web");
        web->parentId = ops->id;
        unnamed = group("");
        team = group("Team");
        team->vaultId = QStringLiteral("team-vault");
        bastion = host("bastion", "10.0.0.1");
        jump2 = host("jump2", "10.0.0.2");
        web1 = host("web-1", "10.0.1.1", web->id);
        noAddress = host("draft", "");
        teamHost = host("team-box", "10.9.9.9");
        teamHost->vaultId = QStringLiteral("team-vault");
        auto key = std::make_shared<vault::SshKey>();
        key->label = QStringLiteral("deploy");
        data.keys.push_back(key);
        deploy = key;
        auto blank = std::make_shared<vault::SshKey>();
        data.keys.push_back(blank);
        unnamedKey = blank;
        auto other = std::make_shared<vault::SshKey>();
        other->label = QStringLiteral("team key");
        other->vaultId = QStringLiteral("team-vault");
        data.keys.push_back(other);
        auto admin = std::make_shared<vault::Identity>();
        admin->label = QStringLiteral("  Admin ");
        admin->username = QStringLiteral("root");
        admin->isVisible = true;
        data.identities.push_back(admin);
        saved = admin;
        auto own = std::make_shared<vault::Identity>();
        own->username = QStringLiteral("ops");
        own->keyId = deploy->id;
        data.identities.push_back(own);
        ops->ssh.identityId = own->id;
        controller = std::make_unique<app::AppController>(data);
        controller->setSessionCore(std::make_shared<FakeCore>());
        controller->setControllerCore(std::make_shared<FakeControllerCore>());
        std::vector<terminal::TerminalTheme> themes;
        for (int i = 0; i < 10; ++i)
            themes.push_back(theme(QStringLiteral("Quorvane T%1").arg(i), QColor::fromHsv(i * 36, 120, 60)));
        controller->setBuiltInThemes(themes);
        openWindow();
    }
    void TearDown() override
    {
        closeWindow();
        controller.reset();
    }

    std::shared_ptr<vault::HostGroup> group(const char *label)
    {
        auto g = std::make_shared<vault::HostGroup>();
        g->label = QString::fromUtf8(label);
        data.groups.push_back(g);
        return g;
    }
    std::shared_ptr<vault::Host> host(const char *label, const char *address, std::optional<QString> groupId = {})
    {
        auto h = std::make_shared<vault::Host>();
        h->label = QString::fromUtf8(label);
        h->address = QString::fromUtf8(address);
        h->groupId = std::move(groupId);
        data.hosts.push_back(h);
        return h;
    }
    QString text(const QString &key) const
    {
        auto *block = find<TextBlock>(key);
        return block ? block->text() : QString();
    }
    // The texts of the top page's rows, in order.
    QStringList titles(const QString &prefix) const
    {
        QStringList out;
        for (QWidget *w : navigator->top()->findChildren<QWidget *>())
            if (w->objectName().startsWith(prefix) && w->isVisibleTo(&window)) out << w->objectName();
        return out;
    }

    vault::AppData data;
    std::unique_ptr<app::AppController> controller;
    std::shared_ptr<vault::HostGroup> ops, opsTwin, web, unnamed, team;
    std::shared_ptr<vault::Host> bastion, jump2, web1, noAddress, teamHost;
    std::shared_ptr<vault::SshKey> deploy, unnamedKey;
    std::shared_ptr<vault::Identity> saved;
};

TEST(PagesTexts, EveryTextIsInFourLanguages)
{
    const auto &table = PagesTexts::table();
    for (const QString &key : PagesTexts::keys())
        for (const char *language : {"en", "es", "fr", "it"})
            EXPECT_TRUE(table.hasIn(QString::fromLatin1(language), key)) << key.toStdString() << " " << language;
    EXPECT_EQ(PagesTexts(QStringLiteral("fr")).fromGroup(QStringLiteral("On")),
              QString::fromUtf8("Du groupe\u00a0: On"));
    EXPECT_EQ(PagesTexts(QStringLiteral("es")).t("jumpServers"), QString::fromUtf8("Servidores de salto"));
}

TEST(ThemeStripChoice, ShowsSevenAndBringsTheChosenOneForward)
{
    std::vector<terminal::TerminalTheme> themes;
    for (int i = 0; i < 10; ++i) themes.push_back(theme(QStringLiteral("Quorvane T%1").arg(i), Qt::black));
    struct Case {
        std::optional<QString> chosen;
        int count;
        QString first;
    } cases[] = {
        {std::nullopt, 7, QStringLiteral("Quorvane T0")},
        {QStringLiteral("Quorvane T3"), 7, QStringLiteral("Quorvane T0")},
        {QStringLiteral("Quorvane T8"), 8, QStringLiteral("Quorvane T8")},
        {QStringLiteral("Gone"), 7, QStringLiteral("Quorvane T0")},
    };
    for (const auto &c : cases) {
        const auto shown = ThemeStrip::shown(themes, c.chosen);
        EXPECT_EQ(int(shown.size()), c.count) << c.chosen.value_or(QStringLiteral("-")).toStdString();
        EXPECT_EQ(shown.front().name, c.first);
    }
    EXPECT_EQ(ThemeStrip::shown({themes.begin(), themes.begin() + 3}, std::nullopt).size(), 3u);
    EXPECT_EQ(ThemeStrip::cardName(QStringLiteral("Quorvane Slate")), QStringLiteral("Slate"));
}

TEST_F(PhonePages, LoginKeyPickerMarksTheChoiceAndReportsIt)
{
    struct Case {
        std::optional<QString> keyId, loginId;
        QString marked; // empty: nothing marked
    } cases[] = {
        {std::nullopt, std::nullopt, QStringLiteral("key-none")},
        {QStringLiteral("k1"), std::nullopt, QStringLiteral("key-k1")},
        {QStringLiteral("k1"), QStringLiteral("l1"), QStringLiteral("login-l1")},
        {QStringLiteral("gone"), std::nullopt, QString()},
    };
    for (const auto &c : cases) {
        std::optional<QString> key = QStringLiteral("unset");
        QString login;
        push(new LoginKeyPicker(
            QStringLiteral("en"),
            {QStringLiteral("Key"),
             QStringLiteral("None"),
             {{QStringLiteral("k1"), QStringLiteral("deploy")}},
             {{QStringLiteral("l1"), QStringLiteral("Admin")}},
             c.keyId,
             c.loginId},
            [&](std::optional<QString> k) { key = k; }, [&](QString l) { login = l; }));
        for (const QString &row : {QStringLiteral("key-none"), QStringLiteral("key-k1"), QStringLiteral("login-l1")})
            EXPECT_EQ(checked(row), row == c.marked) << row.toStdString() << " for " << c.marked.toStdString();
        tap(QStringLiteral("login-l1"));
        EXPECT_EQ(login, QStringLiteral("l1"));
        EXPECT_EQ(navigator->depth(), 1) << "a choice closes the page";
    }
    // No saved logins: no section, no header.
    push(new LoginKeyPicker(
        QStringLiteral("en"), {QStringLiteral("Saved login"), QStringLiteral("Typed here"), {}, {}, {}, {}},
        [](auto) {}, [](auto) {}));
    EXPECT_TRUE(shows(QStringLiteral("key-none")));
    EXPECT_TRUE(titles(QStringLiteral("login-")).isEmpty());
    navigator->pop();
    settle();
}

TEST_F(PhonePages, FormKeyPickerOffersTheVaultsKeysAndTheInheritedKey)
{
    std::optional<QString> key = QStringLiteral("unset");
    KeyChoice choice;
    choice.inherited = data.identity(ops->ssh.identityId);
    pickKey(
        root, *controller, choice, [&](std::optional<QString> k) { key = k; }, [](QString) {});
    settle();
    EXPECT_EQ(titles(QStringLiteral("key-")),
              (QStringList{QStringLiteral("key-none"), QStringLiteral("key-") + deploy->id,
                           QStringLiteral("key-") + unnamedKey->id}));
    EXPECT_EQ(titles(QStringLiteral("login-")), QStringList{QStringLiteral("login-") + saved->id});
    const auto labels = [&](const QString &key) {
        QStringList out;
        for (auto *b : find(key)->findChildren<TextBlock *>()) out << b->text();
        return out.join(u'|');
    };
    EXPECT_EQ(labels(QStringLiteral("key-none")), QStringLiteral("From group: deploy"));
    EXPECT_EQ(labels(QStringLiteral("key-") + unnamedKey->id), QStringLiteral("Unnamed key"));
    EXPECT_EQ(labels(QStringLiteral("login-") + saved->id), QStringLiteral("Admin"));
    shootBoth(QStringLiteral("key-picker"));
    tap(QStringLiteral("key-") + deploy->id);
    EXPECT_EQ(key, deploy->id);
    // Telnet: saved logins only, the first row is the login typed in the form.
    choice.keyMode = false;
    pickKey(
        root, *controller, choice, [](auto) {}, [](QString) {});
    settle();
    EXPECT_EQ(titles(QStringLiteral("key-")), QStringList{QStringLiteral("key-none")});
    EXPECT_EQ(labels(QStringLiteral("key-none")), QStringLiteral("Typed here"));
    navigator->pop();
    // An own login reads "None"; another vault offers its own keys only.
    choice.keyMode = true;
    choice.ownLogin = true;
    choice.vaultId = QStringLiteral("team-vault");
    pickKey(
        root, *controller, choice, [](auto) {}, [](QString) {});
    settle();
    EXPECT_EQ(labels(QStringLiteral("key-none")), QStringLiteral("None"));
    EXPECT_EQ(titles(QStringLiteral("key-")).size(), 2);
    EXPECT_FALSE(shows(QStringLiteral("key-") + deploy->id));
    navigator->pop();
    settle();
}

TEST_F(PhonePages, GroupPickerKeysTilesByIdAndListsOnlyTheVaultsLiveGroups)
{
    auto gone = group("Archive");
    data.trashedGroups.push_back(gone);
    std::erase(data.groups, gone);
    std::optional<QString> picked = QStringLiteral("unset");
    pickGroup(root, *controller, std::nullopt, opsTwin->id, [&](std::optional<QString> id) { picked = id; });
    settle();
    // Two groups named "Ops" stay apart; the nested "Web" is listed flat; the blank one reads
    // "New group"; the team's group and the trashed one are not offered.
    const QStringList tiles = titles(QStringLiteral("group-pick-"));
    EXPECT_EQ(tiles.size(), 4);
    EXPECT_TRUE(tiles.contains(QStringLiteral("group-pick-") + ops->id));
    EXPECT_TRUE(tiles.contains(QStringLiteral("group-pick-") + opsTwin->id));
    EXPECT_FALSE(tiles.contains(QStringLiteral("group-pick-") + team->id));
    EXPECT_TRUE(checked(QStringLiteral("group-pick-") + opsTwin->id));
    EXPECT_FALSE(checked(QStringLiteral("group-pick-") + ops->id));
    EXPECT_FALSE(checked(QStringLiteral("group-none")));
    shootBoth(QStringLiteral("group-picker"));
    tap(QStringLiteral("group-pick-") + ops->id);
    EXPECT_EQ(picked, ops->id);
    EXPECT_EQ(navigator->depth(), 1);
    // A group that is not listed marks nothing.
    pickGroup(root, *controller, std::nullopt, team->id, [](auto) {});
    settle();
    for (const QString &tile : titles(QStringLiteral("group-"))) EXPECT_FALSE(checked(tile)) << tile.toStdString();
    tap(QStringLiteral("group-none"));
}

TEST_F(PhonePages, AGroupMadeInThePickerStaysAfterACancelledForm)
{
    struct Case {
        const char *name;
        bool used; // the form saved a server into the group
        bool kept;
    } cases[] = {{"Lab", false, true}, {"Kept", true, true}};
    for (const auto &c : cases) {
        auto *first = new QWidget;
        FittedSheet *sheet = FittedSheet::open(root, first);
        settle();
        std::optional<QString> picked;
        pickGroup(first, *controller, std::nullopt, std::nullopt, [&](std::optional<QString> id) { picked = id; });
        settle();
        tap(QStringLiteral("group-new"));
        QLineEdit *field = nullptr;
        for (QLineEdit *edit : window.findChildren<QLineEdit *>())
            if (edit->isVisibleTo(&window)) field = edit;
        ASSERT_TRUE(field);
        field->setText(QStringLiteral("   "));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !field->isVisibleTo(&window); }, 5000));
        settle();
        EXPECT_FALSE(picked) << "a blank name makes nothing";
        tap(QStringLiteral("group-new"));
        for (QLineEdit *edit : window.findChildren<QLineEdit *>())
            if (edit->isVisibleTo(&window)) field = edit;
        field->setText(QString::fromLatin1(c.name));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return picked.has_value(); }, 5000));
        ASSERT_TRUE(picked);
        const auto made = data.group(*picked);
        ASSERT_TRUE(made) << "the group is in the vault data at once";
        EXPECT_EQ(made->label, QString::fromLatin1(c.name));
        EXPECT_EQ(haptics.back(), HapticKind::success);
        if (c.used) web1->groupId = made->id;
        sheet->close();
        settle();
        EXPECT_EQ(bool(data.group(*picked)), c.kept) << c.name;
    }
}

TEST_F(PhonePages, SystemEnvironmentAndVaultPickersWriteTheirChoice)
{
    std::optional<QString> os = QStringLiteral("unset");
    vault::ServerOs detected;
    detected.id = QStringLiteral("debian");
    detected.name = QStringLiteral("Debian GNU/Linux");
    detected.family = QStringLiteral("linux");
    pickSystem(root, *controller, std::nullopt, detected, [&](std::optional<QString> v) { os = v; });
    settle();
    EXPECT_TRUE(checked(QStringLiteral("os-auto")));
    EXPECT_EQ(titles(QStringLiteral("os-")).size(), 17);
    // Each choice shows its system's mark; the automatic entry the server glyph.
    const auto iconOf = [&](const char *key) -> assistant::OsChoiceIcon * {
        QWidget *tile = find(QLatin1String(key));
        return tile ? tile->findChild<assistant::OsChoiceIcon *>() : nullptr;
    };
    ASSERT_TRUE(iconOf("os-alpine"));
    EXPECT_TRUE(iconOf("os-alpine")->logo());
    ASSERT_TRUE(iconOf("os-auto"));
    EXPECT_FALSE(iconOf("os-auto")->logo());
    shootBoth(QStringLiteral("system-picker"));
    tap(QStringLiteral("os-alpine"));
    EXPECT_EQ(os, QStringLiteral("alpine"));
    pickSystem(root, *controller, QStringLiteral("alpine"), std::nullopt, [&](std::optional<QString> v) { os = v; });
    settle();
    EXPECT_TRUE(checked(QStringLiteral("os-alpine")));
    tap(QStringLiteral("os-auto"));
    EXPECT_FALSE(os);

    // A parent tagged production is followed; choosing the follow entry stores none.
    std::optional<QString> env = QStringLiteral("unset");
    pickEnvironment(root, *controller, web->id, std::nullopt, [&](std::optional<QString> v) { env = v; });
    settle();
    EXPECT_TRUE(checked(QStringLiteral("env-none")));
    QStringList texts;
    for (auto *b : find(QStringLiteral("env-none"))->findChildren<TextBlock *>()) texts << b->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("From group: Production")));
    shootBoth(QStringLiteral("environment-picker"));
    tap(QStringLiteral("env-staging"));
    EXPECT_EQ(env, QStringLiteral("staging"));
    EXPECT_EQ(inheritedEnvironment(data, std::nullopt), std::nullopt);

    data.setVaults({vault::VaultRef{.id = QStringLiteral("p"),
                                    .kind = QStringLiteral("personal"),
                                    .name = QStringLiteral("Me"),
                                    .role = QStringLiteral("Owner")},
                    vault::VaultRef{.id = QStringLiteral("team-vault"),
                                    .kind = QStringLiteral("shared"),
                                    .name = QStringLiteral("Infra"),
                                    .role = QStringLiteral("Owner")}});
    EXPECT_EQ(vaultLabel(*controller, std::nullopt), QStringLiteral("Personal"));
    EXPECT_EQ(vaultLabel(*controller, QStringLiteral("team-vault")), QStringLiteral("Infra"));
    std::optional<QString> vaultChoice = QStringLiteral("unset");
    pickVault(root, *controller, std::nullopt, [&](std::optional<QString> v) { vaultChoice = v; });
    settle();
    EXPECT_TRUE(checked(QStringLiteral("vault-personal")));
    tap(QStringLiteral("vault-team-vault"));
    EXPECT_EQ(vaultChoice, QStringLiteral("team-vault"));
}

TEST_F(PhonePages, ChainPageStatesAndEdits)
{
    struct Case {
        std::optional<QStringList> chain, inherited;
        QString state;    // empty: hops are shown
        bool directShown; // the "Connect directly" switch
    } cases[] = {
        {std::nullopt, std::nullopt, QStringLiteral("Direct connection"), false},
        {QStringList{}, std::nullopt, QStringLiteral("Direct connection"), false},
        {std::nullopt, QStringList{bastion->id, jump2->id}, QStringLiteral("From group: bastion > jump2"), true},
        {QStringList{}, QStringList{bastion->id},
         QStringLiteral("Connects directly, without the group's jump servers."), true},
        {std::nullopt, QStringList{QStringLiteral("gone")}, QStringLiteral("Direct connection"), true},
        {QStringList{bastion->id}, QStringList{jump2->id}, QString(), false},
    };
    for (const auto &c : cases) {
        push(new ChainPage(data, QStringLiteral("en"), c.chain, c.inherited, web1->id, std::nullopt, [](auto) {}));
        EXPECT_EQ(text(QStringLiteral("chain-state")), c.state);
        EXPECT_EQ(shows(QStringLiteral("chain-direct")), c.directShown) << c.state.toStdString();
        navigator->pop();
        settle();
    }

    std::vector<std::optional<QStringList>> reports;
    push(new ChainPage(data, QStringLiteral("en"), std::nullopt, QStringList{bastion->id}, web1->id, std::nullopt,
                       [&](std::optional<QStringList> c) { reports.push_back(c); }));
    auto *page = qobject_cast<ChainPage *>(navigator->top());
    // Candidates: servers of the vault with an address, not the host itself.
    EXPECT_EQ(titles(QStringLiteral("chain-add-")),
              (QStringList{QStringLiteral("chain-add-") + bastion->id, QStringLiteral("chain-add-") + jump2->id}));
    click(find<HapticSwitch>(QStringLiteral("chain-direct")));
    EXPECT_EQ(reports.back(), QStringList{});
    EXPECT_EQ(text(QStringLiteral("chain-state")),
              QStringLiteral("Connects directly, without the group's jump servers."));
    click(find<HapticSwitch>(QStringLiteral("chain-direct")));
    EXPECT_EQ(reports.back(), std::nullopt);
    tap(QStringLiteral("chain-add-") + jump2->id);
    tap(QStringLiteral("chain-add-") + bastion->id);
    EXPECT_EQ(reports.back(), (QStringList{jump2->id, bastion->id}));
    EXPECT_FALSE(shows(QStringLiteral("chain-add-") + jump2->id)) << "a hop is never offered twice";
    EXPECT_TRUE(shows(QStringLiteral("chain-hop-") + bastion->id));
    shootBoth(QStringLiteral("chain-page"));
    // "Move up" through the row's accessibility action.
    auto *row = find(QStringLiteral("chain-hop-") + bastion->id);
    ASSERT_TRUE(row);
    QAction *up = nullptr;
    for (QAction *a : row->actions())
        if (a->objectName() == QStringLiteral("chain-up-") + bastion->id) up = a;
    ASSERT_TRUE(up);
    EXPECT_EQ(up->text(), QStringLiteral("Move bastion up"));
    up->trigger();
    settle();
    EXPECT_EQ(reports.back(), (QStringList{bastion->id, jump2->id}));
    // Dragging the first hop's handle one row down puts it second.
    auto *handle = find(QStringLiteral("chain-handle-") + bastion->id);
    ASSERT_TRUE(handle);
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->rect().center() + QPoint(0, 60));
    settle();
    EXPECT_EQ(reports.back(), (QStringList{jump2->id, bastion->id}));
    // Removing the last own hop follows the groups again.
    tap(QStringLiteral("chain-remove-") + bastion->id);
    tap(QStringLiteral("chain-remove-") + jump2->id);
    EXPECT_EQ(reports.back(), std::nullopt);
    EXPECT_FALSE(page->chain());
}

TEST_F(PhonePages, ChainPageKeepsHiddenHopsAndRefusesALoop)
{
    // A hop in the trash stays in the stored chain through moves, adds and removes.
    std::optional<QStringList> last;
    push(new ChainPage(data, QStringLiteral("en"), QStringList{bastion->id, QStringLiteral("trashed"), jump2->id},
                       std::nullopt, QString(), std::nullopt, [&](std::optional<QStringList> c) { last = c; }));
    auto *page = qobject_cast<ChainPage *>(navigator->top());
    EXPECT_EQ(page->shownHops(), (QStringList{bastion->id, jump2->id}));
    page->moveShown(1, 0);
    settle();
    EXPECT_EQ(page->shownHops(), (QStringList{jump2->id, bastion->id}));
    EXPECT_TRUE(last->contains(QStringLiteral("trashed")));
    tap(QStringLiteral("chain-remove-") + jump2->id);
    tap(QStringLiteral("chain-remove-") + bastion->id);
    EXPECT_EQ(last, QStringList{QStringLiteral("trashed")});
    // A group's page offers its own members too.
    EXPECT_TRUE(shows(QStringLiteral("chain-add-") + web1->id));
    navigator->pop();
    settle();

    // A hop that is another record of the host's own address would lead back to it: the shared
    // check refuses it and says why; the chain stays as it was.
    auto loopy = host("web-1 again", "10.0.1.1");
    int reported = 0;
    push(new ChainPage(
        data, QStringLiteral("en"), std::nullopt, std::nullopt, web1->id, std::nullopt, [&](auto) { ++reported; },
        ChainPage::checkFor(data, web1->id, QStringLiteral("en"))));
    page = qobject_cast<ChainPage *>(navigator->top());
    tap(QStringLiteral("chain-add-") + loopy->id);
    EXPECT_EQ(reported, 0);
    EXPECT_FALSE(page->refusal().isEmpty());
    EXPECT_TRUE(page->refusal().contains(QStringLiteral("web-1 again"))) << page->refusal().toStdString();
    EXPECT_FALSE(page->chain());
    tap(QStringLiteral("chain-add-") + bastion->id);
    EXPECT_EQ(reported, 1);
    EXPECT_TRUE(page->refusal().isEmpty());
}

TEST_F(PhonePages, EnvPageReportsValidRowsAndFlagsBadNames)
{
    vault::EnvVars inherited;
    inherited.set(QStringLiteral("LANG"), QStringLiteral("C"));
    std::vector<std::optional<vault::EnvVars>> reports;
    push(new EnvPage(QStringLiteral("en"), std::nullopt, inherited,
                     [&](std::optional<vault::EnvVars> e) { reports.push_back(e); }));
    EXPECT_TRUE(shows(QStringLiteral("env-inherited-LANG")));
    tap(QStringLiteral("env-add"));
    EXPECT_TRUE(reports.empty()) << "an empty row changes nothing";
    EXPECT_FALSE(shows(QStringLiteral("env-inherited-LANG")));
    auto *page = qobject_cast<EnvPage *>(navigator->top());
    // Typing: names trimmed, values as typed, a later twin wins in the first one's place.
    const auto typeInto = [&](const QString &key, const QString &text) {
        auto *edit = find<QLineEdit>(key);
        ASSERT_TRUE(edit) << key.toStdString();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        settle();
    };
    typeInto(QStringLiteral("env-name-0"), QStringLiteral(" EDITOR "));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("env-name-0")) << "typing keeps the focus";
    typeInto(QStringLiteral("env-value-0"), QStringLiteral(" vim "));
    page->addRow();
    settle();
    typeInto(QStringLiteral("env-name-1"), QStringLiteral("1BAD-NAME"));
    EXPECT_TRUE(shows(QStringLiteral("env-bad-1")));
    EXPECT_FALSE(shows(QStringLiteral("env-bad-0")));
    page->addRow();
    settle();
    typeInto(QStringLiteral("env-name-2"), QStringLiteral("EDITOR"));
    typeInto(QStringLiteral("env-value-2"), QStringLiteral("nano"));
    ASSERT_TRUE(reports.back());
    ASSERT_EQ(reports.back()->size(), 1u);
    EXPECT_EQ(reports.back()->value(QStringLiteral("EDITOR")), QStringLiteral("nano"));
    bool dangerFooter = false;
    for (auto *b : navigator->top()->findChildren<TextBlock *>())
        if (b->text().startsWith(QStringLiteral("Use letters")) && b->isVisibleTo(&window)) dangerFooter = true;
    EXPECT_TRUE(dangerFooter);
    shootBoth(QStringLiteral("env-page"));
    page->setValue(2, QStringLiteral(" spaced "));
    EXPECT_EQ(reports.back()->value(QStringLiteral("EDITOR")), QStringLiteral(" spaced "));
    tap(QStringLiteral("env-remove-2"));
    tap(QStringLiteral("env-remove-1"));
    EXPECT_EQ(reports.back()->value(QStringLiteral("EDITOR")), QStringLiteral(" vim "));
    tap(QStringLiteral("env-remove-0"));
    EXPECT_FALSE(reports.back()) << "no rows: the item follows its groups";
    EXPECT_TRUE(shows(QStringLiteral("env-inherited-LANG")));
}

TEST_F(PhonePages, ProxyPageChoosesKindsAndKeepsTypedFields)
{
    vault::SshSettings ssh;
    int changes = 0;
    push(new ProxyPage(QStringLiteral("en"), ssh, std::nullopt, [&] { ++changes; }));
    EXPECT_EQ(titles(QStringLiteral("proxy-")).size(), 3);
    EXPECT_TRUE(checked(QStringLiteral("proxy-follow")));
    tap(QStringLiteral("proxy-socks5"));
    ASSERT_TRUE(ssh.proxy);
    EXPECT_TRUE(ssh.proxy->remoteDns);
    auto *port = find<FieldRow>(QStringLiteral("proxy-port"));
    ASSERT_TRUE(port);
    EXPECT_TRUE(port->field()->placeholderText().startsWith(QStringLiteral("1080")));
    const auto typeInto = [&](const QString &key, const QString &text) {
        auto *row = find<FieldRow>(key);
        ASSERT_TRUE(row) << key.toStdString();
        row->field()->setFocus();
        row->field()->selectAll();
        QTest::keyClicks(row->field(), text);
        settle();
    };
    typeInto(QStringLiteral("proxy-host"), QStringLiteral(" proxy.lan "));
    typeInto(QStringLiteral("proxy-user"), QStringLiteral("me"));
    typeInto(QStringLiteral("proxy-password"), QStringLiteral("pw"));
    EXPECT_EQ(ssh.proxy->host, QStringLiteral("proxy.lan"));
    EXPECT_EQ(ssh.proxy->password, QStringLiteral("pw"));
    EXPECT_TRUE(shows(QStringLiteral("proxy-dns")));
    shootBoth(QStringLiteral("proxy-page"));
    tap(QStringLiteral("proxy-http"));
    EXPECT_EQ(ssh.proxy->kind, vault::ProxyKind::http);
    EXPECT_EQ(ssh.proxy->host, QStringLiteral("proxy.lan"));
    EXPECT_FALSE(shows(QStringLiteral("proxy-dns")));
    EXPECT_TRUE(
        find<FieldRow>(QStringLiteral("proxy-port"))->field()->placeholderText().startsWith(QStringLiteral("8080")));
    auto *password = find<FieldRow>(QStringLiteral("proxy-password"));
    password->field()->setFocus();
    password->field()->selectAll();
    QTest::keyClick(password->field(), Qt::Key_Backspace);
    settle();
    EXPECT_FALSE(ssh.proxy->password) << "a cleared password is none, not empty";
    typeInto(QStringLiteral("proxy-port"), QStringLiteral("x1"));
    EXPECT_EQ(ssh.proxy->port, 0) << "the page writes what it was given; the form refuses it";
    // No group proxy: the follow row is the direct connection and drops the own proxy.
    tap(QStringLiteral("proxy-follow"));
    EXPECT_FALSE(ssh.proxy);
    EXPECT_GT(changes, 5);
    navigator->pop();
    settle();

    // With a group proxy: four rows, the direct row keeps the fields under kind none.
    vault::ProxySetting groups{.kind = vault::ProxyKind::socks5, .host = QStringLiteral("gw"), .port = 1081};
    vault::SshSettings own;
    own.proxy = vault::ProxySetting{.kind = vault::ProxyKind::http, .host = QStringLiteral("mine")};
    push(new ProxyPage(QStringLiteral("en"), own, groups, [] {}));
    EXPECT_EQ(titles(QStringLiteral("proxy-")).size(), 4 + 4);
    QStringList follow;
    for (auto *b : find(QStringLiteral("proxy-follow"))->findChildren<TextBlock *>()) follow << b->text();
    EXPECT_EQ(follow.join(u'|'), QStringLiteral("From group: SOCKS5 gw:1081"));
    tap(QStringLiteral("proxy-direct"));
    EXPECT_EQ(own.proxy->kind, vault::ProxyKind::none);
    EXPECT_EQ(own.proxy->host, QStringLiteral("mine"));
    EXPECT_TRUE(checked(QStringLiteral("proxy-direct")));
    tap(QStringLiteral("proxy-socks5"));
    EXPECT_EQ(find<FieldRow>(QStringLiteral("proxy-host"))->field()->text(), QStringLiteral("mine"));
}

TEST_F(PhonePages, AgentPageStoresNoneWhereTheGroupsSetNothing)
{
    struct Case {
        AgentPage::Inherited groups;
        const char *tap;
        std::optional<bool> forwarding, allKeys, confirm;
        QStringList shown;
    } cases[] = {
        {{},
         "agent-on",
         true,
         std::nullopt,
         std::nullopt,
         {"agent-on", "agent-off", "agent-keys-assigned", "agent-keys-all", "agent-confirm"}},
        {{}, "agent-off", std::nullopt, std::nullopt, std::nullopt, {"agent-on", "agent-off"}},
        {{.forwarding = true},
         "agent-off",
         false,
         std::nullopt,
         std::nullopt,
         {"agent-follow", "agent-on", "agent-off"}},
        {{.forwarding = true},
         "agent-keys-all",
         std::nullopt,
         true,
         std::nullopt,
         {"agent-follow", "agent-on", "agent-off", "agent-keys-assigned", "agent-keys-all", "agent-confirm"}},
        {{.forwarding = true, .allKeys = true},
         "agent-keys-assigned",
         std::nullopt,
         false,
         std::nullopt,
         {"agent-follow", "agent-on", "agent-off", "agent-keys-follow", "agent-keys-assigned", "agent-keys-all",
          "agent-confirm"}},
        {{.forwarding = true},
         "agent-confirm",
         std::nullopt,
         std::nullopt,
         false,
         {"agent-follow", "agent-on", "agent-off", "agent-keys-assigned", "agent-keys-all", "agent-confirm"}},
    };
    for (const auto &c : cases) {
        vault::SshSettings ssh;
        push(new AgentPage(QStringLiteral("en"), ssh, c.groups, [] {}));
        if (!c.groups.forwarding) EXPECT_TRUE(checked(QStringLiteral("agent-off")));
        else EXPECT_TRUE(checked(QStringLiteral("agent-follow")));
        tap(QString::fromLatin1(c.tap));
        EXPECT_EQ(ssh.agentForwarding, c.forwarding) << c.tap;
        EXPECT_EQ(ssh.agentAllKeys, c.allKeys) << c.tap;
        EXPECT_EQ(ssh.agentConfirm, c.confirm) << c.tap;
        EXPECT_EQ(titles(QStringLiteral("agent-")), c.shown) << c.tap;
        navigator->pop();
        settle();
    }
    // Confirmation: switching it back on stores on only when the groups set a value.
    for (const auto &groups :
         {AgentPage::Inherited{.forwarding = true, .confirm = false}, AgentPage::Inherited{.forwarding = true}}) {
        vault::SshSettings ssh;
        ssh.agentConfirm = false;
        push(new AgentPage(QStringLiteral("en"), ssh, groups, [] {}));
        tap(QStringLiteral("agent-confirm"));
        EXPECT_EQ(ssh.agentConfirm, groups.confirm ? std::optional<bool>(true) : std::nullopt);
        if (groups.confirm) {
            tap(QStringLiteral("agent-keys-all"));
            shootBoth(QStringLiteral("agent-page"));
        }
        navigator->pop();
        settle();
    }
}

TEST_F(PhonePages, ThemeStripFollowsAndPicks)
{
    std::vector<std::optional<QString>> picks;
    int all = 0;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->addWidget(new ThemeStrip(
        *controller, QStringLiteral("Quorvane T9"), QStringLiteral("Missing"),
        [&](std::optional<QString> n) { picks.push_back(n); }, [&] { ++all; }, QStringLiteral("group")));
    column->addWidget(new ThemeStrip(
        *controller, std::nullopt, std::nullopt, [](auto) {}, [] {}, QStringLiteral("host")));
    column->addStretch(1);
    push(page);
    // The chosen ninth theme comes first: eight theme cards, the follow card and "All themes".
    int cards = 0;
    for (QWidget *w : page->findChildren<QWidget *>())
        if (w->objectName().startsWith(QStringLiteral("group-theme-strip-Quorvane"))) ++cards;
    EXPECT_EQ(cards, 8);
    EXPECT_EQ(page->findChildren<QWidget *>(QStringLiteral("host-theme-strip-Quorvane T7")).size(), 0);
    EXPECT_EQ(page->findChildren<QWidget *>(QStringLiteral("host-theme-strip-Quorvane T6")).size(), 1);
    EXPECT_EQ(find(QStringLiteral("group-theme-strip-follow"))->accessibleName(), QStringLiteral("Missing"));
    EXPECT_EQ(find(QStringLiteral("host-theme-strip-follow"))->accessibleName(), QStringLiteral("App theme"));
    shootBoth(QStringLiteral("theme-strip"));
    tap(QStringLiteral("group-theme-strip-follow"));
    tap(QStringLiteral("group-theme-strip-Quorvane T1"));
    tap(QStringLiteral("group-theme-strip-all"));
    EXPECT_EQ(picks, (std::vector<std::optional<QString>>{std::nullopt, QStringLiteral("Quorvane T1")}));
    EXPECT_EQ(all, 1);
    EXPECT_EQ(haptics.back(), HapticKind::select);
}

} // namespace

namespace {

// A scan answered at once, with what a network announced.
QCoro::Task<std::vector<connections::NearbyDevice>> announced()
{
    co_return std::vector<connections::NearbyDevice>{
        {QStringLiteral("nas"), QStringLiteral("192.168.1.5"), 22, {QStringLiteral("ssh")}},
        {QStringLiteral("pi"), QStringLiteral("192.168.1.9"), 2222, {QStringLiteral("ssh")}}};
}

TEST_F(PhonePages, FindNearbyHandsBackTheTappedDevice)
{
    auto saved = connections::Nearby::scanner();
    connections::Nearby::scanner() = [] { return announced(); };
    std::optional<FoundDevice> found;
    findNearby(root, *controller, [&](FoundDevice d) { found = d; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(QStringLiteral("nearby-row-1")); }, 5000));
    ASSERT_TRUE(shows(QStringLiteral("nearby-again")));
    shootBoth(QStringLiteral("nearby-sheet"));
    QWidget *row = find(QStringLiteral("nearby-row-1"));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    settle();
    connections::Nearby::scanner() = saved;
    ASSERT_TRUE(found);
    EXPECT_EQ(found->host, QStringLiteral("192.168.1.9"));
    EXPECT_EQ(found->port, 2222);
    EXPECT_FALSE(shows(QStringLiteral("nearby-sheet"))) << "the sheet closes on a choice";
}

} // namespace
