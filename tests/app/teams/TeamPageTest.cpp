// The desktop and phone team pages over a team service whose overview the test gives: the states
// as a table (no account, no team, waiting for access, blocked by two-factor, owner, member),
// the owner's and the member's controls, the action runner's busy state and failures, with
// screenshots dark and light; a new overview keeps the rows of the people who stayed, and the scroll.

#include "FakeStore.h"
#include "TeamFakes.h"

#include "app/keys/views/FingerprintAsk.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/kit/Toast.h"
#include "app/sessions/OpenVault.h"
#include "app/teams/HandOverForms.h"
#include "app/teams/TeamForms.h"
#include "app/teams/TeamPage.h"
#include "app/teams/TeamWaitingBar.h"
#include "app/teams/views/FingerprintGrid.h"
#include "data/teams/TeamActions.h"
#include "data/teams/TeamService.h"
#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"
#include "mobile/teams/TeamPhonePage.h"

#include "tests/app/sessions/StandInVault.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/CoreFailures.h"

#include <qcoro/qcorosignal.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace team_fakes;
using teams::TeamService;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

QString teamShot(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void settle()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct World {
    FakeStore store;
    vault::AppData data{&store};
    std::shared_ptr<TeamSyncCore> core = std::make_shared<TeamSyncCore>();
    vault::SyncService sync{data, core};
    TeamService team{sync};
    qv::test::StandInVault vault{data, sync};
    std::optional<wire::TeamOverview> answer;
    std::string failure;
    std::unique_ptr<QWidget> window;

    World()
    {
        kit::T::usePalette(kit::Brightness::dark);
        kit::buildTheme();
        kit::Motion::setReduced(true);
        team.setReader([this]() -> QCoro::Task<wire::TeamOverview> {
            if (!failure.empty()) testing_support::throwReply(failure);
            const wire::TeamOverview copy = answer.value_or(wire::TeamOverview{});
            co_return copy;
        });
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    void show(QWidget *page, QSize size)
    {
        window->layout()->addWidget(page);
        window->resize(size);
        window->show();
        settle();
    }
    template<class T = QWidget> T *find(const QString &key) const { return window->findChild<T *>(key); }
};

struct State {
    const char *name;
    bool linked;
    std::function<std::optional<wire::TeamOverview>()> overview;
    std::vector<const char *> shown;
    std::vector<const char *> hidden;
};

std::vector<State> states()
{
    const auto owner = [] {
        auto o = teamOverview(true, {member("m1", "ana@x.io", false, true), member("m2", "bo@x.io", true)},
                              {invite("i1", "cy@x.io")});
        o.team->requireTwoFactor = true;
        o.team->members[1].twoFactor = false;
        return std::optional(o);
    };
    const auto memberView = [] {
        return std::optional(teamOverview(false, {member("m1", "ana@x.io", true), member("m2", "bo@x.io", true)},
                                          {invite("i1", "cy@x.io")}));
    };
    const auto waiting = [] {
        auto o = teamOverview(false);
        o.hasAccess = false;
        return std::optional(o);
    };
    const auto blocked = [] {
        auto o = teamOverview(false, {member("m1", "ana@x.io", true)});
        o.twoFactorMissing = true;
        o.team->requireTwoFactor = true;
        return std::optional(o);
    };
    const auto none = [] {
        wire::TeamOverview o;
        o.userId = "u-1";
        o.invites = {invite("i9", "me@x.io", "Globex"), invite("i8", "me@x.io", "Initech")};
        return std::optional(o);
    };
    return {
        {"no-account", false, owner, {"team-needs-account", "team-to-account"}, {"team-name", "team-leave"}},
        {"no-team",
         true,
         none,
         {"invitation-accept-i9", "invitation-accept-i8", "team-create", "team-create-name"},
         {"team-needs-account", "team-leave"}},
        {"waiting",
         true,
         waiting,
         {"team-pending", "print-group-1", "print-group-8", "team-own-fingerprint", "team-leave"},
         {"team-guide", "invite-open", "team-rename"}},
        {"two-factor",
         true,
         blocked,
         {"team-2fa-blocked", "team-leave"},
         {"team-members", "team-guide", "team-vaults"}},
        {"owner",
         true,
         owner,
         {"team-guide", "invite-open", "member-owner", "member-ana@x.io", "invite-cy@x.io", "team-2fa",
          "guide-ana@x.io"},
         {"team-leave", "team-pending"}},
        {"member",
         true,
         memberView,
         {"member-owner", "member-bo@x.io", "team-leave", "team-members"},
         {"team-guide", "invite-open", "team-rename", "team-2fa", "grant-ana@x.io", "member-more-bo@x.io",
          "invite-resend-cy@x.io", "invite-cancel-cy@x.io"}},
    };
}

QString brightnessName(kit::Brightness b)
{
    return b == kit::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

} // namespace

TEST(TeamPages, EachStateShowsWhatItShouldOnDesktopAndPhone)
{
    for (const State &state : states()) {
        for (const bool phone : {false, true}) {
            SCOPED_TRACE(std::string(state.name) + (phone ? " phone" : " desktop"));
            World w;
            w.core->linked = state.linked;
            w.answer = state.overview();
            w.core->linked = true;
            awaitTask(w.team.refresh());
            w.core->linked = state.linked;
            QWidget *page = phone ? static_cast<QWidget *>(new teams::TeamPhonePage(w.team, w.vault, {}))
                                  : new teams::TeamPage(w.team, w.vault, {});
            w.show(page, phone ? QSize(390, 900) : QSize(1000, 820));
            for (const char *key : state.shown) EXPECT_TRUE(w.find(QString::fromLatin1(key))) << key;
            for (const char *key : state.hidden) EXPECT_FALSE(w.find(QString::fromLatin1(key))) << key;
            if (phone && std::string(state.name) == "owner") {
                // The row that opens a person's next step reads as a button named by whom and where.
                QWidget *row = w.find(QStringLiteral("guide-ana@x.io"));
                QAccessibleInterface *read = row ? QAccessible::queryAccessibleInterface(row) : nullptr;
                ASSERT_TRUE(read);
                EXPECT_EQ(read->role(), QAccessible::Button);
                EXPECT_TRUE(read->text(QAccessible::Name).startsWith(QStringLiteral("ana@x.io, 3/4")))
                    << read->text(QAccessible::Name).toStdString();
                // The progress reads in 13 pt semibold: accent while a step is due, success once active.
                for (const auto &[who, colour] :
                     {std::pair{"ana@x.io", mobile::Ws::accent}, std::pair{"bo@x.io", mobile::Ws::success}}) {
                    auto *progress = w.find<mobile::TextBlock>(QStringLiteral("guide-%1-progress").arg(who));
                    ASSERT_TRUE(progress) << who;
                    EXPECT_EQ(progress->style().size, 13);
                    EXPECT_EQ(progress->weight(), 600);
                    EXPECT_EQ(progress->colour(), colour.resolve(progress)) << who;
                }
            }
            if (phone && std::string(state.name) == "waiting") {
                // The own fingerprint is copied exactly as shown, white space and all.
                auto *print = w.find<mobile::TextBlock>(QStringLiteral("team-own-fingerprint"));
                ASSERT_TRUE(print);
                EXPECT_EQ(print->text().toStdString(), w.team.overview()->fingerprint);
                EXPECT_TRUE(print->style().mono);
                EXPECT_DOUBLE_EQ(print->style().lineHeight, 1.45);
                EXPECT_EQ(print->colour(), mobile::Ws::label.resolve(print));
                QApplication::clipboard()->clear();
                auto *copy = w.find(QStringLiteral("team-copy-fingerprint"));
                ASSERT_TRUE(copy);
                QTest::mouseClick(copy, Qt::LeftButton, {}, copy->rect().center());
                EXPECT_EQ(QApplication::clipboard()->text(), print->text());
            }
            if (!phone && std::string(state.name) == "member") {
                // An active member's status is written out, not left a blank cell.
                auto *status = w.find<kit::ElidedText>(QStringLiteral("member-status-bo@x.io"));
                ASSERT_TRUE(status);
                EXPECT_EQ(status->text(), QStringLiteral("Active"));
                EXPECT_GT(status->width(), 20);
            }
            for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
                kit::T::usePalette(brightness);
                kit::buildTheme();
                mobile::Ws::setBrightness(w.window.get(), brightness);
                settle();
                EXPECT_TRUE(w.window->grab().save(
                    teamShot(QStringLiteral("team-%1-%2-%3.png")
                                 .arg(phone ? QStringLiteral("phone") : QStringLiteral("desktop"),
                                      QString::fromLatin1(state.name), brightnessName(brightness)))));
            }
        }
    }
}

// The phone page follows every change of the team, the sync or the vault: one that comes while the
// person types the new team's name leaves the keyboard in that field, where a space once pressed
// the settings list's first row instead.
TEST(TeamPages, ARebuildLeavesTheKeyboardInTheFieldBeingTypedIn)
{
    World w;
    w.core->linked = true;
    wire::TeamOverview none;
    none.userId = "u-1";
    w.answer = none;
    awaitTask(w.team.refresh());
    // Somewhere else the keyboard may go, as the settings list beside the page.
    w.window->layout()->addWidget(new QPushButton(QStringLiteral("Before")));
    w.show(new teams::TeamPhonePage(w.team, w.vault, {}), QSize(390, 900));
    w.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    QWidget *row = w.find(QStringLiteral("team-create-name"));
    ASSERT_TRUE(row);
    QPointer<QLineEdit> typed(qobject_cast<QLineEdit *>(row) ? qobject_cast<QLineEdit *>(row)
                                                             : row->findChild<QLineEdit *>());
    ASSERT_TRUE(typed);
    typed->setFocus();
    QTest::keyClicks(typed, QStringLiteral("Ops"));
    Q_EMIT w.team.changed();
    settle();
    auto *now = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(now) << "the keyboard left the field";
    EXPECT_TRUE(w.window->isAncestorOf(now));
    EXPECT_EQ(now->text(), QStringLiteral("Ops"));
    EXPECT_EQ(now->cursorPosition(), 3);
    QTest::keyClicks(now, QStringLiteral(" Crew"));
    EXPECT_EQ(now->text(), QStringLiteral("Ops Crew"));
}

TEST(TeamPages, OwnerActionsAreOnlyTheOwnersAndAHandOverHidesMakeOwner)
{
    World w;
    auto overview = teamOverview(true, {member("m1", "ana@x.io", false), member("m2", "bo@x.io", true)});
    w.answer = overview;
    awaitTask(w.team.refresh());
    w.show(new teams::TeamPage(w.team, w.vault, {}), QSize(1000, 820));
    EXPECT_TRUE(w.find(QStringLiteral("grant-ana@x.io")));
    EXPECT_TRUE(w.find(QStringLiteral("team-waiting-note")));
    EXPECT_FALSE(w.find(QStringLiteral("grant-bo@x.io"))) << "a member with access is not granted again";
    EXPECT_TRUE(w.find(QStringLiteral("member-more-bo@x.io")));
    EXPECT_FALSE(w.find(QStringLiteral("handover-waiting")));

    overview.team->transfer = wire::TeamTransferItem{"u-bo", "bo@x.io", "owner@example.com",
                                                     QDateTime(QDate(2026, 12, 27), QTime(12, 0)).toMSecsSinceEpoch()};
    w.answer = overview;
    awaitTask(w.team.refresh());
    settle();
    auto *note = w.find(QStringLiteral("handover-waiting"));
    ASSERT_TRUE(note);
    auto *text = w.find<QLabel>(QStringLiteral("handover-waiting-text"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->text().contains(QStringLiteral("Waiting for bo@x.io to accept, until Dec 27, 2026.")));

    // A member sees the hand-over to somebody else as nothing at all.
    auto memberSide = teamOverview(false, {member("m2", "bo@x.io", true)});
    memberSide.team->transfer = overview.team->transfer;
    w.answer = memberSide;
    awaitTask(w.team.refresh());
    settle();
    EXPECT_FALSE(w.find(QStringLiteral("handover-waiting")));
    EXPECT_FALSE(w.find(QStringLiteral("handover-offer")));
}

TEST(TeamPages, TheRunnerDisablesWhileBusyAndShowsAFailureOnce)
{
    World w;
    w.answer = teamOverview(true, {member("m1", "ana@x.io", false)}, {invite("i1", "cy@x.io")});
    awaitTask(w.team.refresh());
    auto *page = new teams::TeamPage(w.team, w.vault, {});
    w.show(page, QSize(1000, 820));
    QTimer gate;
    gate.setSingleShot(true);
    bool ran = false;
    auto running = page->run([&]() -> QCoro::Task<void> {
        co_await qCoro(&gate, &QTimer::timeout);
        ran = true;
        testing_support::throwReply("403|team_owner_required|");
    });
    settle();
    EXPECT_TRUE(page->busy());
    auto *cancel = w.find<kit::ButtonFrame>(QStringLiteral("invite-cancel-cy@x.io"));
    ASSERT_TRUE(cancel);
    EXPECT_FALSE(cancel->isEnabled()) << "controls are disabled while a change runs";
    gate.start(0);
    awaitTask(std::move(running));
    settle();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(page->busy());
    auto *toast = w.window->findChild<kit::Toast *>();
    ASSERT_TRUE(toast);
    EXPECT_TRUE(w.find<kit::ButtonFrame>(QStringLiteral("invite-cancel-cy@x.io"))->isEnabled());
}

namespace {

// A new overview on the desktop's page or the phone's: the rows of the people who stayed keep
// their widgets, the changed one is made again, and the page stays where it was scrolled.
void newOverviewKeepsRows(bool phone)
{
    World w;
    w.core->linked = true;
    std::vector<wire::TeamMemberItem> people{member("m1", "ana@x.io", false), member("m2", "bo@x.io", true)};
    w.answer = teamOverview(true, people);
    awaitTask(w.team.refresh());
    QWidget *page = phone ? static_cast<QWidget *>(new teams::TeamPhonePage(w.team, w.vault, {}))
                          : new teams::TeamPage(w.team, w.vault, {});
    w.show(page, phone ? QSize(390, 420) : QSize(1000, 360));
    w.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    auto *scroll = phone ? page->findChild<QScrollArea *>() : w.find<QScrollArea>(QStringLiteral("team-scroll"));
    ASSERT_TRUE(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 40);
    bar->setValue(40);
    QWidget *owner = w.find(QStringLiteral("member-owner"));
    QWidget *ana = w.find(QStringLiteral("member-ana@x.io"));
    QWidget *bo = w.find(QStringLiteral("member-bo@x.io"));
    ASSERT_TRUE(owner && ana && bo);
    QWidget *name = w.find(QStringLiteral("team-name-row"));
    if (phone) {
        // The person clicked bo's row: it has the keyboard.
        bo->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(bo->hasFocus());
    }
    const auto statusOf = [&](const QString &email) -> QString {
        if (!phone) {
            auto *status = w.find<kit::ElidedText>(QStringLiteral("member-status-") + email);
            return status ? status->text() : QString();
        }
        QWidget *row = w.find(QStringLiteral("member-") + email);
        for (auto *block : row ? row->findChildren<mobile::TextBlock *>() : QList<mobile::TextBlock *>())
            if (block->text() != email) return block->text();
        return {};
    };

    struct Case {
        const char *what;
        std::function<void()> change;
        bool anaKept;
        const char *anaStatus;
    };
    const Case cases[] = {
        {"cy joins", [&] { people.push_back(member("m3", "cy@x.io", false)); }, true, "statusWaiting"},
        {"ana is given access", [&] { people[0].hasAccess = true; }, false, "statusActive"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        k.change();
        w.answer = teamOverview(true, people);
        awaitTask(w.team.refresh());
        settle();
        EXPECT_EQ(w.find(QStringLiteral("member-owner")), owner);
        EXPECT_EQ(w.find(QStringLiteral("member-bo@x.io")), bo) << "an unchanged row keeps its widget";
        EXPECT_EQ(w.find(QStringLiteral("member-ana@x.io")) == ana, k.anaKept);
        EXPECT_TRUE(w.find(QStringLiteral("member-cy@x.io")));
        EXPECT_TRUE(
            statusOf(QStringLiteral("ana@x.io")).contains(teams::TeamTexts(QStringLiteral("en")).t(k.anaStatus)))
            << statusOf(QStringLiteral("ana@x.io")).toStdString();
        EXPECT_EQ(bar->value(), 40) << "the page stays where it was scrolled";
        if (phone) {
            // The members' footer counts those waiting, in place (their rows stayed).
            auto *members = w.find(QStringLiteral("team-members"));
            auto *footer = members ? members->findChild<mobile::TextBlock *>(QStringLiteral("section-footer"))
                                   : nullptr;
            ASSERT_TRUE(footer);
            EXPECT_EQ(footer->text(),
                      teams::TeamTexts(QStringLiteral("en")).count("peopleWaiting", int(w.team.waiting().size())));
            EXPECT_TRUE(footer->isVisibleTo(members));
            EXPECT_EQ(page->findChild<QScrollArea *>(), scroll);
            EXPECT_EQ(w.find(QStringLiteral("team-name-row")), name) << "a row of another section stays too";
            EXPECT_EQ(QApplication::focusWidget(), bo) << "the row that had the keyboard keeps it";
        } else {
            EXPECT_EQ(w.find<QScrollArea>(QStringLiteral("team-scroll")), scroll);
        }
    }
}

} // namespace

// On the phone a change that runs disables the two-factor switch in place: the same switch, its
// value and its slide kept, is enabled again when the change is done.
TEST(TeamPages, ThePhoneRunnerDisablesTheSwitchInPlaceWhileBusy)
{
    World w;
    w.core->linked = true;
    w.answer = teamOverview(true, {member("m1", "ana@x.io", false)});
    awaitTask(w.team.refresh());
    auto *page = new teams::TeamPhonePage(w.team, w.vault, {});
    w.show(page, QSize(390, 900));
    QPointer<QWidget> toggle = w.find(QStringLiteral("team-2fa"));
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isEnabled());
    QPointer<QWidget> ana = w.find(QStringLiteral("member-ana@x.io"));
    QTimer gate;
    gate.setSingleShot(true);
    auto running = page->run([&]() -> QCoro::Task<void> { co_await qCoro(&gate, &QTimer::timeout); });
    settle();
    EXPECT_TRUE(page->busy());
    EXPECT_EQ(w.find(QStringLiteral("team-2fa")), toggle.data()) << "the switch stays";
    EXPECT_FALSE(toggle->isEnabled()) << "controls are disabled while a change runs";
    gate.start(0);
    awaitTask(std::move(running));
    settle();
    EXPECT_FALSE(page->busy());
    EXPECT_EQ(w.find(QStringLiteral("team-2fa")), toggle.data());
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_EQ(w.find(QStringLiteral("member-ana@x.io")), ana.data()) << "the rows a change does not touch stay";
}

TEST(TeamPages, ANewOverviewKeepsTheMembersRowsAndTheScroll)
{
    for (const bool phone : {false, true}) {
        SCOPED_TRACE(phone ? "phone" : "desktop");
        newOverviewKeepsRows(phone);
    }
}

TEST(TeamPages, CreateTeamWithBlanksStartsNothing)
{
    World w;
    w.answer = wire::TeamOverview{};
    awaitTask(w.team.refresh());
    w.show(new teams::TeamPage(w.team, w.vault, {}), QSize(1000, 820));
    auto *create = w.find<kit::ButtonFrame>(QStringLiteral("team-create"));
    ASSERT_TRUE(create);
    create->click();
    settle();
    EXPECT_EQ(w.core->syncs, 0);
    EXPECT_FALSE(w.find<teams::TeamPage>(QStringLiteral("team-page"))->busy());
}

TEST(TeamPages, TheFingerprintGridSizesItsPhoneBoxes)
{
    teams::FingerprintGrid grid(QStringLiteral("A1F0 7C"), QStringLiteral("en"), teams::FingerprintGrid::Form::phone);
    EXPECT_EQ(grid.boxWidth(200), 56);
    EXPECT_EQ(grid.boxWidth(600), 120);
    EXPECT_EQ(grid.boxWidth(344), 80);
    ASSERT_EQ(grid.boxes().size(), 2u);
    EXPECT_EQ(grid.boxes()[1]->accessibleName(), QStringLiteral("Group 2: 7 C"));
    EXPECT_EQ(grid.boxes()[1]->objectName(), QStringLiteral("print-group-2"));
    teams::FingerprintGrid empty(QStringLiteral("   "), QStringLiteral("en"));
    EXPECT_TRUE(empty.boxes().empty());
}

TEST(TeamForms, GrantWaitsForMatchingGroupsAndAFreshOrTypedPassword)
{
    World w;
    w.answer = teamOverview(true, {member("m1", "ana@x.io", false)});
    awaitTask(w.team.refresh());
    vault::VaultRef shared;
    shared.id = QStringLiteral("s1");
    shared.kind = QStringLiteral("shared");
    shared.name = QStringLiteral("Ops");
    shared.role = QStringLiteral("Owner");
    vault::VaultRef viewOnly = shared;
    viewOnly.id = QStringLiteral("s2");
    viewOnly.role = QStringLiteral("Member");
    vault::VaultRef personal;
    personal.id = QStringLiteral("p");
    personal.kind = QStringLiteral("personal");
    w.data.setVaults({personal, shared, viewOnly});
    const teams::TeamActionHooks saved = teams::teamActionHooks();
    teams::teamActionHooks().memberFingerprint = [](QString) -> QCoro::Task<QString> {
        co_return QStringLiteral("A1F0 7C2B 9D33 0E41 55AA 12CD 8F00 3B7E");
    };
    auto *form = new teams::GrantForm(w.team, w.data, member("m1", "ana@x.io", false), QStringLiteral("en"));
    w.show(form, QSize(700, 700));
    ASSERT_TRUE(spinUntil([&] { return form->ask() != nullptr; }));
    EXPECT_TRUE(w.find(QStringLiteral("grant-vault-s1")));
    EXPECT_FALSE(w.find(QStringLiteral("grant-vault-s2"))) << "a view-only vault cannot be granted";
    EXPECT_FALSE(form->confirmable());
    const QStringList groups = teams::fingerprintGroups(QStringLiteral("A1F0 7C2B 9D33 0E41 55AA 12CD 8F00 3B7E"));
    for (int n : form->ask()->asked()) QTest::keyClicks(form->ask()->box(n), groups[n - 1]);
    settle();
    EXPECT_FALSE(form->confirmable()) << "no password typed and none proved lately";
    auto *password = w.find<kit::Field>(QStringLiteral("grant-password"));
    ASSERT_TRUE(password);
    QTest::keyClicks(password->editor(), QStringLiteral("secret"));
    EXPECT_TRUE(form->confirmable());
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        settle();
        EXPECT_TRUE(
            w.window->grab().save(teamShot(QStringLiteral("team-grant-%1.png").arg(brightnessName(brightness)))));
    }
    form->sayDifferent();
    EXPECT_FALSE(form->confirmable()) << "after they are different only cancelling is left";
    EXPECT_TRUE(w.find(QStringLiteral("grant-different"))->isVisible());
    teams::teamActionHooks() = saved;
}

TEST(TeamForms, InviteRefusesAnAddressWithoutAnAtSign)
{
    World w;
    w.answer = teamOverview(true);
    awaitTask(w.team.refresh());
    auto *form = new teams::InviteForm(w.team, QStringLiteral("en"));
    w.show(form, QSize(500, 300));
    QTest::keyClicks(w.find<kit::Field>(QStringLiteral("invite-email"))->editor(), QStringLiteral("   "));
    awaitTask(form->send());
    EXPECT_EQ(form->error(), QStringLiteral("Enter an email address."));
    EXPECT_FALSE(form->busy());
    EXPECT_EQ(w.core->syncs, 0);
}

TEST(TeamForms, TheWaitingBarCountsWaitingPeopleBeforeInvitations)
{
    struct Case {
        const char *name;
        std::function<wire::TeamOverview()> overview;
        QString text;
    };
    const Case cases[] = {
        {"owner with one waiting and an invitation to them",
         [] {
             auto o = teamOverview(true, {member("m1", "ana@x.io", false), member("m2", "bo@x.io", true)});
             o.invites = {invite("i1", "me@x.io", "Other")};
             return o;
         },
         QStringLiteral("One person is waiting for access")},
        {"member with an invitation",
         [] {
             auto o = teamOverview(false, {member("m1", "ana@x.io", false)});
             o.invites = {invite("i1", "me@x.io", "Other")};
             return o;
         },
         QStringLiteral("You have a team invitation")},
        {"member without one", [] { return teamOverview(false, {member("m1", "ana@x.io", false)}); }, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.answer = c.overview();
        awaitTask(w.team.refresh());
        int shown = 0;
        auto *bar = new teams::TeamWaitingBar(w.team, QStringLiteral("en"), [&shown] { ++shown; });
        w.show(bar, QSize(600, 60));
        EXPECT_EQ(bar->text(), c.text);
        EXPECT_EQ(bar->isVisible(), !c.text.isEmpty());
        if (!c.text.isEmpty()) {
            QTest::mouseClick(bar, Qt::LeftButton);
            EXPECT_EQ(shown, 1);
        }
    }
}

// Someone else takes this account out of its team: the next read tells the person, once, where
// the shared servers were; a click puts the line away, and a team joined later clears it.
TEST(TeamWaitingBar, TellsOfARemovalFromTheTeamUntilDismissed)
{
    World w;
    w.answer = teamOverview(false, {member("m1", "ana@x.io", true)});
    awaitTask(w.team.refresh());
    int shown = 0;
    auto *bar = new teams::TeamWaitingBar(w.team, QStringLiteral("en"), [&shown] { ++shown; });
    w.show(bar, QSize(700, 60));
    EXPECT_TRUE(bar->text().isEmpty());
    wire::TeamOverview alone = *w.answer;
    alone.team.reset();
    w.answer = alone;
    awaitTask(w.team.refresh());
    settle();
    EXPECT_EQ(bar->text(),
              QStringLiteral("You are no longer in \u201cAcme\u201d. Its shared vaults left this device."));
    EXPECT_TRUE(bar->isVisible());
    QTest::mouseClick(bar, Qt::LeftButton);
    settle();
    EXPECT_EQ(shown, 0) << "nothing to open";
    EXPECT_TRUE(bar->text().isEmpty());
    awaitTask(w.team.refresh());
    EXPECT_TRUE(bar->text().isEmpty()) << "told once";
}

TEST(TeamForms, HandOverSendsOnlyWithAPassword)
{
    World w;
    w.answer = teamOverview(true, {member("m2", "bo@x.io", true)});
    awaitTask(w.team.refresh());
    auto *form = new teams::HandOverForm(w.team, member("m2", "bo@x.io", true), QStringLiteral("en"));
    w.show(form, QSize(480, 260));
    EXPECT_FALSE(form->sendable());
    QTest::keyClicks(w.find<kit::Field>(QStringLiteral("handover-password"))->editor(), QStringLiteral("x"));
    EXPECT_TRUE(form->sendable());
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        settle();
        EXPECT_TRUE(
            w.window->grab().save(teamShot(QStringLiteral("team-handover-%1.png").arg(brightnessName(brightness)))));
    }
}

TEST(TeamPages, ARebuildKeepsWhereThePhonePageIsScrolledToAndWhatHasTheKeyboard)
{
    World w;
    w.core->linked = true;
    w.answer = teamOverview(true, {member("m1", "ana@x.io", true), member("m2", "bo@x.io", false, true)},
                            {invite("i1", "cy@x.io")});
    awaitTask(w.team.refresh());
    auto *page = new teams::TeamPhonePage(w.team, w.vault, {});
    // A low window: the page runs below its end.
    w.show(page, QSize(390, 420));
    w.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    auto *scroll = page->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the page fits its window; nothing to scroll";
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    // The person clicked a row down there (a row takes the keyboard when clicked).
    auto *row = w.find(QStringLiteral("member-ana@x.io"));
    ASSERT_TRUE(row);
    row->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(row->hasFocus());
    // Every sync pass and team read notifies; the page follows each time.
    for (int pass = 0; pass < 3; ++pass) {
        Q_EMIT w.team.changed();
        settle();
        settle();
        EXPECT_EQ(bar->value(), scrolled) << "after change " << pass;
        QWidget *focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && focus->objectName() == QStringLiteral("member-ana@x.io"))
            << "the keyboard stays on the row after change " << pass;
    }
}

TEST(TeamPages, PullingThePhonePageDownReadsTheTeamAgainWhileLinked)
{
    World w;
    w.answer = teamOverview(true);
    int reads = 0;
    w.team.setReader([&]() -> QCoro::Task<wire::TeamOverview> {
        ++reads;
        const wire::TeamOverview copy = *w.answer;
        co_return copy;
    });
    auto *page = new teams::TeamPhonePage(w.team, w.vault, {});
    w.show(page, QSize(390, 900));
    ASSERT_TRUE(spinUntil([&] { return reads == 1 && !w.team.refreshing(); })) << "the page reads once as it opens";
    auto *scroll = page->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    QWidget *viewport = scroll->viewport();
    const auto pull = [&](int by) {
        const QPoint from(100, 40);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, by)),
                         viewport->mapToGlobal(QPointF(from + QPoint(0, by))), Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(0, by));
        settle();
    };
    pull(20);
    EXPECT_EQ(reads, 1) << "a short drag is no pull";
    pull(120);
    ASSERT_TRUE(spinUntil([&] { return reads == 2; }));
    w.core->linked = false;
    pull(120);
    EXPECT_EQ(reads, 2) << "without an account there is nothing to read";
}
