// The account's Vaults page over a model of the test's (the choices, the scope checked, a tap
// choosing it or opening the team page), and "Secure my account" over a core seam of the test's:
// the refusals before anything is sent, a cancelled owner check, a refused run, the done page's
// lines, its retry of shared vaults still waiting, its next steps, and "Done" as the only way
// out; the texts of a run and of the servers' step in a table. Screenshots phone and desktop,
// dark and light.
#include "app/kit/SystemAppearance.h"
#include "core_api/Refusal.h"
#include "data/account/AccountErrors.h"
#include "data/enrolment/SecureAccount.h"
#include "data/vault/Host.h"
#include "mobile/account/AccountVaultsPage.h"
#include "mobile/enrolment/SecureAccountPage.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "tests/mobile/account/StillSync.h"
#include "tests/mobile/kit/PhoneAndDesktopShots.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/CoreFailures.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace secure_vaults_test {

using account_fakes::FakeVault;
using account_fakes::StillCore;
using testing_support::spinUntil;

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

void shoot(QWidget &window, const QString &name)
{
    qv::test::shootPhoneAndDesktop(window, QStringLiteral(QV_TEST_OUTPUT_DIR "/secure-and-vaults"), name, nullptr,
                                   settle);
}

bool shows(const QWidget &root, const QString &text)
{
    settle();
    for (const auto *block : root.findChildren<mobile::TextBlock *>())
        if (block->isVisibleTo(&root) && block->text() == text) return true;
    return false;
}

QWidget *shown(const QWidget &root, const QString &key)
{
    settle();
    QWidget *found = nullptr;
    for (QWidget *candidate : root.findChildren<QWidget *>(key))
        if (candidate->isVisibleTo(&root)) found = candidate;
    return found;
}

void tap(const QWidget &root, const QString &key)
{
    // A rebuild's views show at the turn of the loop after they were made.
    QWidget *target = nullptr;
    spinUntil([&] { return (target = shown(root, key)) != nullptr; });
    ASSERT_NE(target, nullptr) << key.toStdString();
    if (auto *row = qobject_cast<mobile::ValueRow *>(target)) {
        ASSERT_TRUE(row->tile() && row->tile()->tappable()) << key.toStdString();
        row->tile()->click();
    } else if (auto *button = qobject_cast<QAbstractButton *>(target)) {
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
    } else {
        FAIL() << "not tappable: " << key.toStdString();
    }
    settle();
}

void type(const QWidget &root, const QString &key, const QString &text)
{
    auto *row = qobject_cast<mobile::FieldRow *>(shown(root, key));
    ASSERT_NE(row, nullptr) << key.toStdString();
    row->field()->clear();
    QTest::keyClicks(row->field(), text);
}

vault::VaultRef vaultRef(const char *id, const char *kind, const char *name = "")
{
    return vault::VaultRef{
        QString::fromUtf8(id), QString::fromUtf8(kind), QString::fromUtf8(name), QStringLiteral("Owner"), 0,
        std::nullopt};
}

// A page on a navigator in a window, as the account page pushes it.
struct Window {
    Window()
    {
        auto *layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new mobile::PhoneNavigator;
        layout->addWidget(navigator);
        navigator->push(new QWidget);
        root.resize(390, 844);
        root.show();
    }
    QWidget root;
    mobile::PhoneNavigator *navigator;
};

TEST(AccountVaultsPage, ListsTheAccountsVaultsAndChoosesTheScope)
{
    vault::AppData data;
    data.setVaults(
        {vaultRef("p", "personal"), vaultRef("b", "shared", "beta"), vaultRef("a", "shared", "Alpha\x1b[31m")});
    vault::SyncService sync(data, std::make_shared<StillCore>());
    FakeVault vault(data, sync);
    Window window;
    int teamAsked = 0;
    auto *page = new mobile::accountpage::AccountVaultsPage(vault, QStringLiteral("en"),
                                                            [&](QWidget *) { ++teamAsked; });
    window.navigator->push(page);
    settle();
    QStringList keys;
    for (auto *row : page->findChildren<mobile::ValueRow *>())
        if (row->objectName().startsWith(QStringLiteral("account-vault-"))) keys << row->objectName();
    EXPECT_EQ(keys,
              QStringList(
                  {"account-vault-personal", "account-vault-team", "account-vault-shared-a", "account-vault-shared-b"}))
        << "every choice but all vaults, in the selector's order";
    EXPECT_TRUE(shows(window.root, "Vaults of this account"));
    EXPECT_TRUE(shows(window.root, "Alpha")) << "a name from the server without its controls";
    EXPECT_EQ(shown(window.root, QStringLiteral("account-vault-personal-checked")), nullptr) << "all vaults in scope";

    tap(window.root, QStringLiteral("account-vault-shared-a"));
    EXPECT_EQ(data.scopeKey(), std::optional<QString>(QStringLiteral("a")));
    ASSERT_TRUE(spinUntil([&] { return shown(window.root, QStringLiteral("account-vault-shared-a-checked")); }));
    EXPECT_EQ(shown(window.root, QStringLiteral("account-vault-personal-checked")), nullptr);
    shoot(window.root, "vaults-page");

    // The team line without a team vault opens the team page and leaves the scope; with one it
    // is chosen like the others.
    tap(window.root, QStringLiteral("account-vault-team"));
    EXPECT_EQ(teamAsked, 1);
    EXPECT_EQ(data.scopeKey(), std::optional<QString>(QStringLiteral("a")));
    EXPECT_EQ(shown(window.root, QStringLiteral("account-vault-team-checked")), nullptr);
    data.setVaults({vaultRef("p", "personal"), vaultRef("t", "team_default", "Acme")});
    Q_EMIT data.updated();
    tap(window.root, QStringLiteral("account-vault-team"));
    EXPECT_EQ(teamAsked, 1);
    EXPECT_EQ(data.scopeKey(), std::optional<QString>(QStringLiteral("t")));
    EXPECT_TRUE(spinUntil([&] { return shown(window.root, QStringLiteral("account-vault-team-checked")); }));

    // A row held down keeps its release through a save and a sync pass, and the tap lands.
    QPointer<mobile::ValueRow> personal = qobject_cast<mobile::ValueRow *>(
        shown(window.root, QStringLiteral("account-vault-personal")));
    ASSERT_TRUE(personal && personal->tile());
    QWidget *press = personal->tile();
    QTest::mousePress(press, Qt::LeftButton, {}, press->rect().center());
    Q_EMIT data.updated();
    Q_EMIT sync.changed();
    settle();
    settle();
    ASSERT_EQ(shown(window.root, QStringLiteral("account-vault-personal")), personal.data())
        << "the row was made again";
    QTest::mouseRelease(press, Qt::LeftButton, {}, press->rect().center());
    settle();
    EXPECT_EQ(data.scopeKey(), std::optional<QString>(QStringLiteral("personal")));
}

// The core's run as the test wants it, with the calls it got.
class ScriptedSecure final : public enrolment::SecureAccountApi {
public:
    int pendingNow = 0;
    std::optional<wire::SecureAccountResult> answer;
    QString refusal;
    std::optional<uint32_t> finishAnswer;
    QStringList calls;

    int pending() override { return pendingNow; }
    QCoro::Task<wire::SecureAccountResult> secure(QString current, QString replacement) override
    {
        calls << current + QLatin1Char('>') + replacement;
        if (!answer) testing_support::throwReply(refusal.toStdString());
        const wire::SecureAccountResult result = *answer;
        co_return result;
    }
    QCoro::Task<uint32_t> finish() override
    {
        calls << QStringLiteral("finish");
        if (!finishAnswer) throw core::Refusal(0, "network", "offline");
        const uint32_t left = *finishAnswer;
        co_return left;
    }
};

TEST(SecureAccount, RefusalsBeforeTheRunThenTheDonePage)
{
    vault::AppData data;
    for (const char *name : {"web", "Db", "bastion"}) {
        auto host = std::make_shared<vault::Host>();
        host->address = QString::fromLatin1(name) + QStringLiteral(".example.net");
        host->label = QString::fromLatin1(name);
        data.hosts.push_back(host);
    }
    data.hosts.push_back(std::make_shared<vault::Host>()); // no address: not named
    vault::SyncService sync(data, std::make_shared<StillCore>());
    FakeVault vault(data, sync);
    auto api = std::make_shared<ScriptedSecure>();
    api->pendingNow = 1;
    std::vector<enrolment::OwnerCheck> owner{enrolment::OwnerCheck::cancelled, enrolment::OwnerCheck::unavailable,
                                             enrolment::OwnerCheck::ok};
    QStringList reasons;
    enrolment::SecureAccountServices services;
    services.api = api;
    services.owner = [&](QString reason, QString) -> QCoro::Task<enrolment::OwnerCheck> {
        reasons << reason;
        const enrolment::OwnerCheck answer = owner.front();
        owner.erase(owner.begin());
        co_return answer;
    };
    int keysPages = 0;
    services.keysPage = [&]() -> QWidget * {
        ++keysPages;
        return new QWidget;
    };
    Window window;
    enrolment::openSecureAccount(window.navigator->top(), vault, QStringLiteral("en"), services);
    auto *page = qobject_cast<enrolment::SecureAccountPage *>(window.navigator->top());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(shows(window.root,
                      "Securing your account did not finish. Run it again: type the password that "
                      "opens your vault now."));
    EXPECT_TRUE(shows(window.root, "Every session on the website is closed.")) << "the four effects still listed";

    // Refused here, nothing sent: a field empty, then two new passwords differing in case.
    type(window.root, QStringLiteral("secure-old"), QStringLiteral("old password 1"));
    tap(window.root, QStringLiteral("secure-account-go"));
    EXPECT_EQ(page->error().value_or(QString()), "Required");
    type(window.root, QStringLiteral("secure-new"), QStringLiteral("New password 2"));
    type(window.root, QStringLiteral("secure-repeat"), QStringLiteral("new password 2"));
    tap(window.root, QStringLiteral("secure-account-go"));
    EXPECT_EQ(page->error().value_or(QString()), "The passwords do not match.");
    EXPECT_TRUE(shows(window.root, "The passwords do not match."));
    shoot(window.root, "secure-differ");
    EXPECT_TRUE(api->calls.isEmpty());

    // A cancelled owner check ends it without a word; a refused run is told under the fields,
    // the typed texts kept.
    type(window.root, QStringLiteral("secure-repeat"), QStringLiteral("New password 2"));
    tap(window.root, QStringLiteral("secure-account-go"));
    ASSERT_TRUE(spinUntil([&] { return !page->busy(); }));
    EXPECT_FALSE(page->error());
    EXPECT_TRUE(api->calls.isEmpty());
    const QString wrong = QStringLiteral("401|wrong_vault_password|the password does not open the vault");
    api->refusal = wrong;
    tap(window.root, QStringLiteral("secure-account-go"));
    ASSERT_TRUE(spinUntil([&] { return !page->busy() && page->error(); }));
    EXPECT_EQ(*page->error(),
              account::errorText(QStringLiteral("en"), testing_support::replyFailure(wrong.toStdString())));
    EXPECT_EQ(api->calls, QStringList({"old password 1>New password 2"})) << "no owner check counts as passed";
    EXPECT_EQ(qobject_cast<mobile::FieldRow *>(shown(window.root, QStringLiteral("secure-new")))->field()->text(),
              "New password 2");
    shoot(window.root, "secure-refused");

    // The run: the done page takes the page's place.
    api->answer = wire::SecureAccountResult{1, 0, 0, 0, 2};
    tap(window.root, QStringLiteral("secure-account-go"));
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<enrolment::SecureAccountDonePage *>(window.navigator->top()); }));
    EXPECT_EQ(reasons, QStringList({"Secure your account", "Secure your account", "Secure your account"}));
    EXPECT_EQ(window.navigator->depth(), 2) << "the page was replaced, not covered";
    auto *done = qobject_cast<enrolment::SecureAccountDonePage *>(window.navigator->top());
    EXPECT_TRUE(shows(window.root, "1 other device signed out. Its data is deleted the next time it connects."));
    EXPECT_TRUE(shows(window.root, "Your vault now opens with the new password."));
    EXPECT_FALSE(shows(window.root, "1 shared vault has a new key."));
    EXPECT_TRUE(shows(window.root,
                      "Make a new key and add it to each server, then remove the old one.\nbastion, "
                      "Db, web"));
    EXPECT_TRUE(shown(window.root, QStringLiteral("secure-next-2fa"))) << "two-factor is off";
    EXPECT_EQ(shown(window.root, QStringLiteral("secure-next-kit")), nullptr) << "no kit can be made here";
    EXPECT_EQ(done->findChildren<mobile::SheetBackButton *>().size(), 0) << "no way back but Done";
    shoot(window.root, "secure-done");

    // The retry: a failure changes nothing, an answer of none left takes the section away.
    tap(window.root, QStringLiteral("secure-vaults-retry"));
    ASSERT_TRUE(spinUntil([&] { return !done->retrying(); }));
    EXPECT_EQ(done->pending(), 2);
    EXPECT_TRUE(shown(window.root, QStringLiteral("secure-vaults-retry")));
    api->finishAnswer = 0;
    tap(window.root, QStringLiteral("secure-vaults-retry"));
    ASSERT_TRUE(spinUntil([&] { return done->pending() == 0; }));
    EXPECT_EQ(shown(window.root, QStringLiteral("secure-vaults-retry")), nullptr);

    tap(window.root, QStringLiteral("secure-next-servers"));
    EXPECT_EQ(keysPages, 1);
    window.navigator->pop();
    settle();
    tap(window.root, QStringLiteral("secure-done-close"));
    EXPECT_EQ(window.navigator->depth(), 1);
}

TEST(SecureAccount, TheTextsOfARun)
{
    struct Case {
        const char *language;
        wire::SecureAccountResult result;
        QStringList expected;
    };
    const QString closed = QStringLiteral("Website sessions closed.");
    const QString opens = QStringLiteral("Your vault now opens with the new password.");
    const std::vector<Case> cases = {
        {"en", {0, 0, 0, 0, 0}, {"No other device was signed in.", closed, opens}},
        {"en",
         {1, 9, 9, 1, 0},
         {"1 other device signed out. Its data is deleted the next time it connects.", closed, opens,
          "1 shared vault has a new key."}},
        {"en",
         {4, 0, 0, 3, 0},
         {"4 other devices signed out. Their data is deleted the next time they connect.", closed, opens,
          "3 shared vaults have a new key."}},
        {"fr",
         {1, 0, 0, 0, 0},
         {"1 autre appareil déconnecté. Ses données sont supprimées à sa prochaine connexion.",
          "Sessions du site web fermées.", "Votre coffre s’ouvre désormais avec le nouveau mot de passe."}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(enrolment::SecureAccountTexts(QString::fromLatin1(c.language)).doneLines(c.result), c.expected)
            << c.language << " " << c.result.signedOut;

    // The servers' step: titles of servers with an address, sorted whatever the case, eight at most.
    const enrolment::SecureAccountTexts en(QStringLiteral("en"));
    const QString sentence = QStringLiteral("Make a new key and add it to each server, then remove the old one.");
    vault::AppData data;
    EXPECT_EQ(en.serversDetail(data), sentence);
    const auto add = [&](const QString &label, const QString &address) {
        auto host = std::make_shared<vault::Host>();
        host->label = label;
        host->address = address;
        data.hosts.push_back(host);
    };
    add(QStringLiteral("serial"), QString());
    for (int i = 8; i >= 1; --i) add(QString(), QStringLiteral("h%1.example.net").arg(i));
    EXPECT_EQ(en.serversDetail(data),
              sentence +
                  QStringLiteral("\nh1.example.net, h2.example.net, h3.example.net, "
                                 "h4.example.net, h5.example.net, h6.example.net, "
                                 "h7.example.net, h8.example.net"));
    add(QStringLiteral("Zed"), QStringLiteral("z.example.net"));
    EXPECT_TRUE(en.serversDetail(data).endsWith(QStringLiteral("h8.example.net, ...")));
    EXPECT_EQ(en.pendingNote(0), QString());
    EXPECT_EQ(en.pendingNote(1), "Did not finish. Run it again.");
    EXPECT_EQ(en.pendingNote(2), "Some shared vaults did not get their new key yet.");
}

} // namespace secure_vaults_test
