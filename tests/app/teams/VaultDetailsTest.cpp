// The vault details on the desktop and the phone over a team service whose overview and vault
// members the test gives: what the owner and the others see, a failure that a later change
// clears, controls disabled while a change runs, a removal that waits for a key check, a phone
// deletion that fails and keeps the page, adding a person, the chooser of servers for the Team
// vault, and the phone sheets for granting, inviting, checking a key and handing over, with
// screenshots dark and light; a new list of members keeps the rows of those who stayed.

#include "FakeStore.h"
#include "TeamFakes.h"

#include "app/keys/views/FingerprintAsk.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/HoverBox.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sessions/OpenVault.h"
#include "app/teams/AddMemberForm.h"
#include "app/teams/AddServersForm.h"
#include "app/teams/VaultDetails.h"
#include "data/teams/AddServers.h"
#include "data/teams/TeamActions.h"
#include "data/teams/TeamService.h"
#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"
#include "data/teams/VaultDetails.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "mobile/hosts/PhoneImport.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Ws.h"
#include "mobile/teams/TeamSheets.h"
#include "mobile/teams/VaultDetailPhonePage.h"

#include "tests/app/sessions/StandInVault.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/CoreFailures.h"

#include <qcoro/qcorosignal.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace team_fakes;
using teams::TeamService;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

constexpr const char *kPrint = "A1F0 7C2B 9D33 0E41 55AA 12CD 8F00 3B7E";

QString vaultShot(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void settleDetails()
{
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

vault::VaultRef vaultRef(const char *id, const char *kind, const char *name, const char *role)
{
    vault::VaultRef ref;
    ref.id = QString::fromLatin1(id);
    ref.kind = QString::fromLatin1(kind);
    ref.name = QString::fromLatin1(name);
    ref.role = QString::fromLatin1(role);
    return ref;
}

wire::VaultMemberItem inVault(const char *user, const char *email, const char *role)
{
    return wire::VaultMemberItem{user, email, role, "v1"};
}

// The core's side of the vault calls: members as the test sets them, each change recorded,
// refusals queued per call, and an optional gate that holds the next change.
struct VaultCore {
    std::vector<wire::VaultMemberItem> members;
    std::vector<std::string> calls;
    std::vector<std::string> refusals;
    QTimer *gate = nullptr;
    teams::VaultDetailsHooks saved = teams::vaultDetailsHooks();
    teams::TeamActionHooks savedActions = teams::teamActionHooks();

    QCoro::Task<void> step(std::string call)
    {
        calls.push_back(call);
        if (gate) co_await qCoro(gate, &QTimer::timeout);
        if (!refusals.empty()) {
            const std::string refusal = refusals.front();
            refusals.erase(refusals.begin());
            if (!refusal.empty()) testing_support::throwReply(refusal);
        }
    }

    VaultCore()
    {
        auto &hooks = teams::vaultDetailsHooks();
        hooks.members = [this](QString) -> QCoro::Task<std::vector<wire::VaultMemberItem>> {
            const auto copy = members;
            co_return copy;
        };
        hooks.setRole = [this](QString, QString user, QString role) {
            return step("role " + user.toStdString() + " " + role.toStdString());
        };
        hooks.remove = [this](QString, QString user) { return step("remove " + user.toStdString()); };
        hooks.deleteShared = [this](QString vaultId) { return step("delete " + vaultId.toStdString()); };
        hooks.add = [this](QString, QString user, QString role, QString print) {
            return step("add " + user.toStdString() + " " + role.toStdString() + " " + print.toStdString());
        };
        teams::teamActionHooks().memberFingerprint = [](QString) -> QCoro::Task<QString> {
            co_return QString::fromLatin1(kPrint);
        };
    }
    ~VaultCore()
    {
        teams::vaultDetailsHooks() = saved;
        teams::teamActionHooks() = savedActions;
    }
};

struct DetailsWorld {
    FakeStore store;
    vault::AppData data{&store};
    std::shared_ptr<TeamSyncCore> core = std::make_shared<TeamSyncCore>();
    vault::SyncService sync{data, core};
    TeamService team{sync};
    qv::test::StandInVault vault{data, sync};
    VaultCore vaultCore;
    wire::TeamOverview overview;
    std::unique_ptr<QWidget> window;

    explicit DetailsWorld(bool owner)
    {
        kit::T::usePalette(kit::Brightness::dark);
        kit::buildTheme();
        kit::Motion::setReduced(true);
        overview = teamOverview(
            owner,
            {member("u-ana", "ana@x.io", true), member("u-bo", "bo@x.io", true), member("u-cy", "cy@x.io", false)});
        team.setReader([this]() -> QCoro::Task<wire::TeamOverview> {
            const wire::TeamOverview copy = overview;
            co_return copy;
        });
        awaitTask(team.refresh());
        data.setVaults({vaultRef("p", "personal", "", "Owner"), vaultRef("t", "team_default", "", "Owner"),
                        vaultRef("s", "shared", "Ops", owner ? "Owner" : "Editor")});
        vaultCore.members = {inVault(owner ? "u-owner" : "u-x", "owner@example.com", "Owner"),
                             inVault("u-ana", "ana@x.io", "Editor")};
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    void show(QWidget *page, QSize size)
    {
        window->layout()->addWidget(page);
        window->resize(size);
        window->show();
        settleDetails();
    }
    template<class T = QWidget> T *find(const QString &key) const { return window->findChild<T *>(key); }
    void shoot(const QString &name)
    {
        for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::T::usePalette(brightness);
            kit::buildTheme();
            mobile::Ws::setBrightness(window.get(), brightness);
            settleDetails();
            const QString shade = brightness == kit::Brightness::dark ? QStringLiteral("dark")
                                                                      : QStringLiteral("light");
            EXPECT_TRUE(window->grab().save(vaultShot(name + QLatin1Char('-') + shade + QStringLiteral(".png"))));
        }
    }
};

struct Look {
    const char *name;
    bool owner;
    const char *vaultId;
    std::vector<const char *> shown;
    std::vector<const char *> hidden;
};

} // namespace

TEST(VaultDetails, WhatTheOwnerAndTheOthersSeeOnDesktopAndPhone)
{
    const Look desk[] = {
        {"owner-shared",
         true,
         "s",
         {"vault-add-member", "vault-delete", "vault-role-ana@x.io", "vault-remove-ana@x.io",
          "vault-member-owner@example.com"},
         {"vault-role-owner@example.com", "vault-remove-owner@example.com", "vault-owner-manages", "vault-team-note"}},
        {"owner-team",
         true,
         "t",
         {"vault-team-note", "vault-role-ana@x.io"},
         {"vault-add-member", "vault-delete", "vault-remove-ana@x.io"}},
        {"member-shared",
         false,
         "s",
         {"vault-owner-manages", "vault-member-ana@x.io"},
         {"vault-add-member", "vault-delete", "vault-role-ana@x.io", "vault-remove-ana@x.io"}},
    };
    for (const Look &look : desk) {
        SCOPED_TRACE(look.name);
        DetailsWorld w(look.owner);
        w.data.unverified = {QStringLiteral("s")};
        const auto ref = *w.data.vaultOf(QString::fromLatin1(look.vaultId));
        w.show(new teams::VaultDetails(w.team, w.vault, ref, w.overview), QSize(900, 360));
        ASSERT_TRUE(spinUntil([&] { return w.find(QStringLiteral("vault-member-ana@x.io")) != nullptr; }));
        for (const char *key : look.shown) EXPECT_TRUE(w.find(QString::fromLatin1(key))) << key;
        for (const char *key : look.hidden) EXPECT_FALSE(w.find(QString::fromLatin1(key))) << key;
        EXPECT_EQ(w.find(QStringLiteral("vault-unverified-note")) != nullptr, ref.id == QLatin1String("s"));
        w.shoot(QStringLiteral("vault-desktop-%1").arg(QString::fromLatin1(look.name)));
    }
    const Look phone[] = {
        {"owner-shared", true, "s", {"vault-add-member", "vault-delete", "vault-member-ana@x.io"}, {}},
        {"owner-team", true, "t", {"vault-member-ana@x.io"}, {"vault-add-member", "vault-delete"}},
        {"member-shared", false, "s", {"vault-member-ana@x.io"}, {"vault-add-member", "vault-delete"}},
    };
    for (const Look &look : phone) {
        SCOPED_TRACE(std::string("phone ") + look.name);
        DetailsWorld w(look.owner);
        auto *page = new teams::VaultDetailPhonePage(w.team, w.vault, QString::fromLatin1(look.vaultId), w.overview,
                                                     {});
        w.show(page, QSize(390, 760));
        ASSERT_TRUE(spinUntil([&] { return w.find(QStringLiteral("vault-member-ana@x.io")) != nullptr; }));
        for (const char *key : look.shown) EXPECT_TRUE(w.find(QString::fromLatin1(key))) << key;
        for (const char *key : look.hidden) EXPECT_FALSE(w.find(QString::fromLatin1(key))) << key;
        w.shoot(QStringLiteral("vault-phone-%1").arg(QString::fromLatin1(look.name)));
    }
}

TEST(VaultDetails, AFailureStaysUntilAChangeWorksAndControlsWaitWhileOneRuns)
{
    DetailsWorld w(true);
    const auto ref = *w.data.vaultOf(QStringLiteral("s"));
    auto *details = new teams::VaultDetails(w.team, w.vault, ref, w.overview);
    w.show(details, QSize(900, 360));
    ASSERT_TRUE(spinUntil([&] { return w.find(QStringLiteral("vault-role-ana@x.io")) != nullptr; }));
    teams::VaultDetailsModel &model = details->model();

    w.vaultCore.refusals = {"403|team_owner_required|"};
    EXPECT_FALSE(awaitTask(model.setRole(QStringLiteral("u-ana"), QStringLiteral("Member"))));
    settleDetails();
    EXPECT_EQ(model.error(), QStringLiteral("Only the team owner can do this."));
    ASSERT_TRUE(w.find(QStringLiteral("vault-error")));

    // The next change is held: every control is disabled until it ends, and its success
    // clears the earlier error.
    QTimer gate;
    gate.setSingleShot(true);
    w.vaultCore.gate = &gate;
    auto running = model.setRole(QStringLiteral("u-ana"), QStringLiteral("Member"));
    settleDetails();
    EXPECT_TRUE(model.busy());
    EXPECT_FALSE(w.find<kit::ButtonFrame>(QStringLiteral("vault-remove-ana@x.io"))->isEnabled());
    EXPECT_FALSE(w.find<kit::ButtonFrame>(QStringLiteral("vault-delete"))->isEnabled());
    EXPECT_FALSE(w.find(QStringLiteral("vault-role-ana@x.io"))->isEnabled());
    EXPECT_FALSE(awaitTask(model.deleteVault())) << "a second change waits for the first";
    gate.start(0);
    EXPECT_TRUE(awaitTask(std::move(running)));
    settleDetails();
    EXPECT_FALSE(model.busy());
    EXPECT_FALSE(model.error());
    EXPECT_FALSE(w.find(QStringLiteral("vault-error")));
    EXPECT_TRUE(w.find<kit::ButtonFrame>(QStringLiteral("vault-delete"))->isEnabled());
    const std::vector<std::string> calls{"role u-ana Member", "role u-ana Member"};
    EXPECT_EQ(w.vaultCore.calls, calls);
    EXPECT_EQ(w.core->syncs, 1) << "only the change that worked is followed by a sync";
}

namespace {

// A new list of members, on the desktop's view or the phone's page.
void newMembersKeepRows(bool phone)
{
    DetailsWorld w(true);
    const auto ref = *w.data.vaultOf(QStringLiteral("s"));
    teams::VaultDetailsModel *model = nullptr;
    if (phone) {
        auto *page = new teams::VaultDetailPhonePage(w.team, w.vault, ref.id, w.overview, {});
        model = &page->model();
        w.show(page, QSize(390, 760));
    } else {
        auto *details = new teams::VaultDetails(w.team, w.vault, ref, w.overview);
        model = &details->model();
        w.show(details, QSize(900, 360));
    }
    ASSERT_TRUE(spinUntil([&] { return w.find(QStringLiteral("vault-member-ana@x.io")) != nullptr; }));
    QWidget *owner = w.find(QStringLiteral("vault-member-owner@example.com"));
    QWidget *ana = w.find(QStringLiteral("vault-member-ana@x.io"));
    ASSERT_TRUE(owner && ana);

    struct Case {
        const char *what;
        std::vector<wire::VaultMemberItem> members;
        bool anaKept;
    };
    const Case cases[] = {
        {"bo is added",
         {inVault("u-owner", "owner@example.com", "Owner"), inVault("u-ana", "ana@x.io", "Editor"),
          inVault("u-bo", "bo@x.io", "Member")},
         true},
        {"ana becomes a viewer",
         {inVault("u-owner", "owner@example.com", "Owner"), inVault("u-ana", "ana@x.io", "Member"),
          inVault("u-bo", "bo@x.io", "Member")},
         false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        QWidget *bo = w.find(QStringLiteral("vault-member-bo@x.io"));
        w.vaultCore.members = k.members;
        awaitTask(model->load());
        settleDetails();
        EXPECT_EQ(w.find(QStringLiteral("vault-member-owner@example.com")), owner) << "the owner's row stays";
        EXPECT_EQ(w.find(QStringLiteral("vault-member-ana@x.io")) == ana, k.anaKept);
        ASSERT_TRUE(w.find(QStringLiteral("vault-member-bo@x.io")));
        if (bo) {
            EXPECT_EQ(w.find(QStringLiteral("vault-member-bo@x.io")), bo) << "bo's row stays";
        }
        if (!phone) {
            auto *choice = w.find<kit::Choice>(QStringLiteral("vault-role-ana@x.io"));
            ASSERT_TRUE(choice);
            EXPECT_EQ(choice->value().toString(), QString::fromStdString(k.members[1].role));
        }
        ana = w.find(QStringLiteral("vault-member-ana@x.io"));
    }
}

} // namespace

TEST(VaultDetails, ANewListOfMembersKeepsTheRowsOfThoseWhoStayed)
{
    for (const bool phone : {false, true}) {
        SCOPED_TRACE(phone ? "phone" : "desktop");
        newMembersKeepRows(phone);
    }
}

TEST(VaultDetails, ARemovalWaitsForTheKeyCheckOfThePersonTheCoreNames)
{
    struct Case {
        const char *name;
        std::vector<std::string> refusals;
        bool verifies;
        std::vector<std::string> asked;
        int removals;
        std::optional<QString> error;
    };
    const Case cases[] = {
        {"verified, then removed",
         {"0|member_key_unverified|Compare the key of bo first|subject=u-bo", ""},
         true,
         {"u-bo"},
         2,
         std::nullopt},
        {"the check declined ends quietly",
         {"0|member_key_unverified|Compare the key of bo first|subject=u-bo"},
         false,
         {"u-bo"},
         1,
         std::nullopt},
        {"the same person twice is refused",
         {"0|member_key_unverified|Compare the key of bo first|subject=u-bo",
          "0|member_key_unverified|Compare the key of bo first|subject=u-bo"},
         true,
         {"u-bo"},
         2,
         QStringLiteral("This device has not verified the key of someone in this vault. Verify it, then try again.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DetailsWorld w(true);
        teams::VaultDetailsModel model(w.team, QStringLiteral("s"), QStringLiteral("en"));
        awaitTask(model.load());
        w.vaultCore.refusals = c.refusals;
        std::vector<std::string> asked;
        teams::VaultDetailsModel::Verify verify = [&](QString id) -> QCoro::Task<bool> {
            asked.push_back(id.toStdString());
            co_return c.verifies;
        };
        awaitTask(model.removeMember(QStringLiteral("u-ana"), verify));
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(int(w.vaultCore.calls.size()), c.removals);
        EXPECT_EQ(model.error(), c.error);
        EXPECT_EQ(model.nameOf(QStringLiteral("u-ana")), QStringLiteral("ana@x.io"));
        EXPECT_EQ(model.nameOf(QStringLiteral("u-zz")), QStringLiteral("u-zz"));
    }
}

TEST(VaultDetails, APhoneDeletionThatFailsKeepsThePageWithItsError)
{
    DetailsWorld w(true);
    auto *navigator = new mobile::PhoneNavigator;
    w.show(navigator, QSize(390, 760));
    navigator->push(new QWidget);
    auto *page = new teams::VaultDetailPhonePage(w.team, w.vault, QStringLiteral("s"), w.overview, {});
    navigator->push(page);
    settleDetails();
    ASSERT_TRUE(spinUntil([&] { return w.find(QStringLiteral("vault-member-ana@x.io")) != nullptr; }));
    QPointer<QWidget> alive(page);
    // Through the page as the user goes: "Delete vault", then the confirmation.
    const auto deleteConfirmed = [&] {
        QWidget *remove = w.find(QStringLiteral("vault-delete"));
        ASSERT_TRUE(remove);
        QTest::mouseClick(remove, Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return w.find(QStringLiteral("confirm-remove")) != nullptr; }));
        QTest::mouseClick(w.find(QStringLiteral("confirm-remove")), Qt::LeftButton);
    };
    w.vaultCore.refusals = {"0|network|Could not connect to the server"};
    deleteConfirmed();
    ASSERT_TRUE(spinUntil([&] { return !alive || page->model().error().has_value(); }));
    settleDetails();
    ASSERT_TRUE(alive);
    EXPECT_EQ(navigator->top(), page) << "the page stays open";
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(page->model().error(), QStringLiteral("The server cannot be reached."));
    EXPECT_TRUE(w.find(QStringLiteral("vault-delete"))) << "the vault is still there to delete";

    // A deletion that works closes the page.
    deleteConfirmed();
    EXPECT_TRUE(spinUntil([&] { return navigator->depth() == 1; }));
}

TEST(VaultDetails, AddingAPersonOffersActiveMembersNotInTheVaultAndComparesTheirKey)
{
    DetailsWorld w(true);
    auto members = std::optional(w.vaultCore.members);
    const auto candidates = teams::addCandidates(w.overview, members);
    ASSERT_EQ(candidates.size(), 1u) << "ana is in, cy waits for access";
    EXPECT_EQ(candidates[0].email, "bo@x.io");
    EXPECT_EQ(teams::addCandidates(w.overview, std::nullopt).size(), 2u);

    // Everyone is in already: the desktop says so in the panel.
    w.vaultCore.members.push_back(inVault("u-bo", "bo@x.io", "Member"));
    const auto ref = *w.data.vaultOf(QStringLiteral("s"));
    auto *details = new teams::VaultDetails(w.team, w.vault, ref, w.overview);
    w.show(details, QSize(900, 360));
    ASSERT_TRUE(spinUntil([&] { return w.find(QStringLiteral("vault-member-bo@x.io")) != nullptr; }));
    awaitTask(details->addMember());
    EXPECT_EQ(details->model().error(), QStringLiteral("Everyone with access to the team is already in this vault."));

    // The form adds only after the groups match, with the compared fingerprint.
    for (const bool phone : {false, true}) {
        SCOPED_TRACE(phone ? "phone sheet" : "desktop form");
        DetailsWorld f(true);
        const auto shared = *f.data.vaultOf(QStringLiteral("s"));
        const std::vector<wire::TeamMemberItem> two{member("u-bo", "bo@x.io", true), member("u-dee", "dee@x.io", true)};
        teams::AddMemberForm *form = nullptr;
        teams::AddMemberSheet *sheet = nullptr;
        if (phone) sheet = new teams::AddMemberSheet(f.team, shared, two, QStringLiteral("en"));
        else form = new teams::AddMemberForm(f.team, shared, two, QStringLiteral("en"));
        f.show(phone ? static_cast<QWidget *>(sheet) : form, phone ? QSize(390, 700) : QSize(600, 520));
        const auto ask = [&] { return phone ? sheet->ask() : form->ask(); };
        const auto ready = [&] { return phone ? sheet->confirmable() : form->confirmable(); };
        ASSERT_TRUE(spinUntil([&] { return ask() != nullptr; }));
        EXPECT_EQ(ask()->objectName(), QStringLiteral("add-member-ask-u-bo"));
        EXPECT_FALSE(ready());
        const QStringList groups = teams::fingerprintGroups(QString::fromLatin1(kPrint));
        for (int n : ask()->asked()) QTest::keyClicks(ask()->box(n), groups[n - 1]);
        settleDetails();
        EXPECT_TRUE(ready());
        f.shoot(phone ? QStringLiteral("vault-add-member-phone") : QStringLiteral("vault-add-member"));
        // Another person starts a fresh comparison.
        if (phone) sheet->choose(QStringLiteral("u-dee"));
        else form->choose(QStringLiteral("u-dee"));
        settleDetails();
        EXPECT_FALSE(ready());
        ASSERT_TRUE(spinUntil([&] { return ask() != nullptr; }));
        EXPECT_EQ(ask()->objectName(), QStringLiteral("add-member-ask-u-dee"));
        for (int n : ask()->asked()) QTest::keyClicks(ask()->box(n), groups[n - 1]);
        settleDetails();
        ASSERT_TRUE(ready());
        f.vaultCore.refusals = {"0|member_key_changed|"};
        if (phone) awaitTask(sheet->submit());
        else awaitTask(form->submit());
        EXPECT_EQ(phone ? sheet->error() : form->error(),
                  QStringLiteral("This person's key is not the one you verified before."));
        EXPECT_TRUE(ready()) << "a failed add can be tried again";
        const std::vector<std::string> calls{std::string("add u-dee Editor ") + kPrint};
        EXPECT_EQ(f.vaultCore.calls, calls);
    }
}

TEST(VaultDetails, ThePhoneRolesAndOptionPages)
{
    const auto roles = teams::phoneRoles(teams::TeamTexts(QStringLiteral("en")));
    ASSERT_EQ(roles.size(), 2u);
    EXPECT_EQ(roles[0], std::make_pair(QStringLiteral("Editor"), QStringLiteral("Can edit")));
    EXPECT_EQ(roles[1], std::make_pair(QStringLiteral("Member"), QStringLiteral("Can view")));
}

TEST(AddServers, ListsThePersonalVaultsTopLevelServersAndHandsOnWhatWasTicked)
{
    DetailsWorld w(true);
    const auto host = [&](const char *id, const char *label, const char *address, std::optional<QString> group,
                          std::optional<QString> vaultId) {
        auto made = std::make_shared<vault::Host>();
        made->id = QString::fromLatin1(id);
        made->label = QString::fromLatin1(label);
        made->address = QString::fromLatin1(address);
        made->groupId = std::move(group);
        made->vaultId = std::move(vaultId);
        w.data.hosts.push_back(made);
    };
    const auto group = [&](const char *id, const char *label, std::optional<QString> parent,
                           std::optional<QString> vaultId) {
        auto made = std::make_shared<vault::HostGroup>();
        made->id = QString::fromLatin1(id);
        made->label = QString::fromLatin1(label);
        made->parentId = std::move(parent);
        made->vaultId = std::move(vaultId);
        w.data.groups.push_back(made);
    };
    group("g1", "Web", std::nullopt, std::nullopt);
    group("g2", "Inner", QStringLiteral("g1"), std::nullopt);
    group("g3", "Theirs", std::nullopt, QStringLiteral("s"));
    host("h1", "db", "db.example.com", std::nullopt, std::nullopt);
    host("h2", "", "10.0.0.9", std::nullopt, std::nullopt);
    host("h3", "in-group", "web1", QStringLiteral("g1"), std::nullopt);
    host("h4", "shared", "ops1", std::nullopt, QStringLiteral("s"));
    const auto listed = teams::personalServers(w.data);
    ASSERT_EQ(listed.groups.size(), 1u);
    EXPECT_EQ(listed.groups[0]->id, QStringLiteral("g1"));
    ASSERT_EQ(listed.hosts.size(), 2u);
    EXPECT_EQ(listed.hosts[1]->id, QStringLiteral("h2"));

    for (const bool phone : {false, true}) {
        SCOPED_TRACE(phone ? "phone" : "desktop");
        std::optional<vault::TransferSelection> handed;
        teams::AddServersForm *form = nullptr;
        teams::AddServersSheet *sheet = nullptr;
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        if (phone) {
            sheet = new teams::AddServersSheet(w.vault, [&](vault::TransferSelection s) { handed = s; });
            column->addWidget(sheet);
        } else {
            form = new teams::AddServersForm(w.vault);
            form->setOnNext([&](vault::TransferSelection s) { handed = s; });
            column->addWidget(form);
        }
        w.show(holder, phone ? QSize(390, 600) : QSize(520, 520));
        EXPECT_FALSE(w.find(QStringLiteral("add-group-g2")));
        EXPECT_FALSE(w.find(QStringLiteral("add-group-g3")));
        EXPECT_FALSE(w.find(QStringLiteral("add-host-h3")));
        EXPECT_FALSE(w.find(QStringLiteral("add-host-h4")));
        const auto nextable = [&] { return phone ? sheet->nextable() : form->nextable(); };
        const auto tick = [&](const QString &key) {
            if (phone) {
                sheet->flip(key);
            } else {
                auto *box = w.find<QCheckBox>(key + QStringLiteral("-tick"));
                ASSERT_TRUE(box);
                box->click();
            }
            settleDetails();
        };
        EXPECT_FALSE(nextable());
        tick(QStringLiteral("add-host-h2"));
        tick(QStringLiteral("add-host-h2"));
        EXPECT_FALSE(nextable()) << "ticked and unticked again";
        tick(QStringLiteral("add-group-g1"));
        EXPECT_TRUE(nextable()) << "a group alone is enough";
        tick(QStringLiteral("add-host-h1"));
        w.shoot(phone ? QStringLiteral("add-servers-phone") : QStringLiteral("add-servers"));
        if (phone) {
            auto *next = w.find<QWidget>(QStringLiteral("add-servers-next"));
            ASSERT_TRUE(next);
            QTest::mouseClick(next, Qt::LeftButton);
        } else {
            // The dialog card holds the actions; here the form's own Next is pressed.
            auto *next = static_cast<kit::ButtonFrame *>(form->actions().back());
            EXPECT_EQ(next->objectName(), QStringLiteral("add-servers-next"));
            next->click();
        }
        settleDetails();
        ASSERT_TRUE(handed);
        EXPECT_EQ(handed->groupIds, QStringList{QStringLiteral("g1")});
        EXPECT_EQ(handed->hostIds, QStringList{QStringLiteral("h1")});
        EXPECT_TRUE(handed->identityIds.isEmpty() && handed->keyIds.isEmpty() && handed->snippetIds.isEmpty());
        delete holder;
    }

    // Nothing personal: the chooser says so and offers no Next.
    w.data.hosts.clear();
    w.data.groups.clear();
    auto *empty = new teams::AddServersForm(w.vault);
    w.show(empty, QSize(520, 520));
    EXPECT_TRUE(w.find(QStringLiteral("add-servers-none")));
    EXPECT_FALSE(empty->nextable());
}

TEST(PhoneTeamSheets, GrantWaitsForAMatchAndAPasswordAndTheyAreDifferentEndsIt)
{
    DetailsWorld w(true);
    auto *sheet = new teams::GrantSheet(w.team, w.data, member("u-cy", "cy@x.io", false), QStringLiteral("en"));
    w.show(sheet, QSize(390, 900));
    ASSERT_TRUE(spinUntil([&] { return sheet->ask() != nullptr; }));
    EXPECT_TRUE(w.find(QStringLiteral("grant-vault-s"))) << "the shared vault the owner may write in";
    EXPECT_FALSE(w.find(QStringLiteral("grant-vault-t"))) << "the Team vault is the permission above";
    EXPECT_FALSE(sheet->confirmable());
    const QStringList groups = teams::fingerprintGroups(QString::fromLatin1(kPrint));
    for (int n : sheet->ask()->asked()) QTest::keyClicks(sheet->ask()->box(n), groups[n - 1]);
    settleDetails();
    EXPECT_FALSE(sheet->confirmable()) << "no password typed and none proved lately";
    auto *password = w.find<mobile::FieldRow>(QStringLiteral("grant-password"));
    ASSERT_TRUE(password);
    QTest::keyClicks(password->field(), QStringLiteral("secret"));
    settleDetails();
    EXPECT_TRUE(sheet->confirmable());
    EXPECT_EQ(password->field()->text(), QStringLiteral("secret")) << "the typed password survives the redraw";
    sheet->setVaultRole(QStringLiteral("s"), QStringLiteral("Member"));
    settleDetails();
    w.shoot(QStringLiteral("team-grant-phone"));
    sheet->sayDifferent();
    settleDetails();
    EXPECT_FALSE(sheet->confirmable());
    EXPECT_FALSE(w.find(QStringLiteral("grant-not-same"))) << "only cancelling is left";
}

// As a person types: the groups bring the password row into view with the caret in it, and every
// key typed after that lands there, through the redraw that turns Grant on.
TEST(PhoneTeamSheets, GrantPasswordTakesEveryKeyTypedAfterTheGroupsMatch)
{
    DetailsWorld w(true);
    auto *sheet = new teams::GrantSheet(w.team, w.data, member("u-cy", "cy@x.io", false), QStringLiteral("en"));
    w.show(sheet, QSize(390, 560));
    w.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    ASSERT_TRUE(spinUntil([&] { return sheet->ask() != nullptr; }));
    const QStringList groups = teams::fingerprintGroups(QString::fromLatin1(kPrint));
    for (int n : sheet->ask()->asked()) QTest::keyClicks(sheet->ask()->box(n), groups[n - 1]);
    auto *password = w.find<mobile::FieldRow>(QStringLiteral("grant-password"));
    ASSERT_TRUE(password);
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == password->field(); }))
        << "the password takes the typing once the groups match";
    settleDetails();
    const QRect shown(password->field()->mapTo(w.window.get(), QPoint(0, 0)), password->field()->size());
    EXPECT_TRUE(w.window->rect().contains(shown)) << "the field holding Grant back is in view: " << shown.y() << "+"
                                                  << shown.height() << " in " << w.window->height();
    // Clicked into, as a person would anyway, then typed key by key.
    QTest::mouseClick(password->field(), Qt::LeftButton);
    for (const QChar key : QStringLiteral("Granite 4")) {
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        QTest::keyClicks(focused, QString(key));
        settleDetails();
    }
    EXPECT_EQ(password->field()->text(), QStringLiteral("Granite 4"));
    EXPECT_TRUE(sheet->confirmable());
}

TEST(PhoneTeamSheets, InviteVerifyAndHandOverSheets)
{
    DetailsWorld w(true);
    auto *invite = new teams::InviteSheet(w.team, QStringLiteral("en"));
    w.show(invite, QSize(390, 700));
    QTest::keyClicks(w.find<mobile::FieldRow>(QStringLiteral("invite-email"))->field(), QStringLiteral("   "));
    awaitTask(invite->send());
    EXPECT_EQ(invite->error(), QStringLiteral("Enter an email address."));
    EXPECT_FALSE(invite->busy());
    EXPECT_EQ(w.core->syncs, 0);
    w.shoot(QStringLiteral("team-invite-phone"));
    delete invite;

    std::optional<bool> verified;
    auto *verify = new teams::VerifyKeySheet(QStringLiteral("u-bo"), QStringLiteral("bo@x.io"), QStringLiteral("en"),
                                             [&](bool yes) { verified = yes; });
    w.show(verify, QSize(390, 700));
    ASSERT_TRUE(spinUntil([&] { return verify->ask() != nullptr; }));
    EXPECT_FALSE(verify->confirmable());
    const QStringList groups = teams::fingerprintGroups(QString::fromLatin1(kPrint));
    for (int n : verify->ask()->asked()) QTest::keyClicks(verify->ask()->box(n), groups[n - 1]);
    settleDetails();
    ASSERT_TRUE(verify->confirmable());
    w.shoot(QStringLiteral("team-verify-phone"));
    std::vector<std::string> recorded;
    teams::teamActionHooks().verifyMemberKey = [&](QString id, QString print) -> QCoro::Task<void> {
        recorded.push_back(id.toStdString() + " " + print.toStdString());
        co_return;
    };
    awaitTask(verify->submit());
    EXPECT_EQ(verified, true);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0], std::string("u-bo ") + kPrint);
    delete verify;

    auto *handOver = new teams::HandOverSheet(w.team, member("u-bo", "bo@x.io", true), QStringLiteral("en"));
    w.show(handOver, QSize(390, 700));
    EXPECT_FALSE(handOver->sendable());
    QTest::keyClicks(w.find<mobile::FieldRow>(QStringLiteral("handover-password"))->field(), QStringLiteral("x"));
    settleDetails();
    EXPECT_TRUE(handOver->sendable());
    w.shoot(QStringLiteral("team-handover-phone"));
}

TEST(PhoneTeamSheets, ThePhoneVaultQuestionNamesWritableVaultsByTheirLabels)
{
    DetailsWorld w(true);
    w.data.setVaults({vaultRef("p", "personal", "", "Owner"), vaultRef("t", "team_default", "", "Editor"),
                      vaultRef("s", "shared", "Ops", "Owner"), vaultRef("v", "shared", "Viewed", "Member")});
    auto *page = new QWidget;
    w.show(page, QSize(390, 700));
    std::optional<std::optional<mobile::hosts::VaultChoice>> chosen;
    auto asking = [](QWidget *context, app::OpenVault *vault, auto *out) -> QCoro::Task<void> {
        const QString title = QStringLiteral("New server");
        auto picking = mobile::hosts::pickVaultPhone(context, *vault, title);
        *out = co_await std::move(picking);
    }(page, &w.vault, &chosen);
    settleDetails();
    QStringList keys;
    mobile::ActionSheetRow *team = nullptr;
    for (auto *sheet : w.window->findChildren<mobile::ActionSheet *>())
        for (auto *row : sheet->rows()) {
            keys << row->action().key;
            if (row->action().key == QLatin1String("pick-vault-team_default-Team")) team = row;
        }
    EXPECT_EQ(keys,
              (QStringList{QStringLiteral("pick-vault-personal-Personal"),
                           QStringLiteral("pick-vault-team_default-Team"), QStringLiteral("pick-vault-shared-Ops")}))
        << "the view-only vault takes nothing";
    ASSERT_TRUE(team);
    QTest::mouseClick(team, Qt::LeftButton);
    awaitTask(std::move(asking));
    ASSERT_TRUE(chosen && *chosen);
    EXPECT_EQ((*chosen)->vaultId, QStringLiteral("t"));
}
