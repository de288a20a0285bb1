// The desktop and phone send screens over a send service whose core calls the test answers: the
// send form (address check, refusals, the key prompt after a held send, the done view), the sends
// lists (rows by state, focus, empty state), the accept dialog (vaults, groups, what an import
// turns off), the key prompt, the people page and the phone sheet and pages, with screenshots
// dark and light.
#include "FakeStore.h"
#include "TeamFakes.h"

#include "app/keys/views/FingerprintAsk.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sending/SendPeople.h"
#include "app/sending/SendViews.h"
#include "app/sending/views/SendVerify.h"
#include "data/sending/SendService.h"
#include "data/sending/SendTexts.h"
#include "data/teams/TeamService.h"
#include "data/teams/TeamShared.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Ws.h"
#include "mobile/sending/PhoneSend.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/CoreFailures.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using sending::SendCore;
using sending::SendService;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

QString sendShot(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

const char *const kFingerprint = "A1F0 7C2B 9D33 0E41 55AA 12CD 8F00 3B7E";

// What a label shows, without the markup of its line height.
QString plain(const QString &text)
{
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

void settle()
{
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

wire::IncomingSendItem incoming(std::string id, std::string status, bool ready, bool held = false)
{
    wire::IncomingSendItem item;
    item.id = std::move(id);
    item.senderRef = "u-ana";
    item.email = "ana@example.com";
    item.senderName = "Ana \"Ops\"";
    item.serverCount = 3;
    item.status = std::move(status);
    item.ready = ready;
    item.heldIn = held;
    item.expiresAt = 1800000000000;
    return item;
}

wire::OutgoingSendItem outgoing(std::string id, std::string status, std::optional<wire::SendKeyChange> change = {},
                                std::optional<std::string> note = std::nullopt)
{
    wire::OutgoingSendItem item;
    item.id = std::move(id);
    item.email = "bo@example.com";
    item.serverCount = 2;
    item.status = std::move(status);
    item.expiresAt = 1800000000000;
    item.held = change.has_value();
    item.keyChange = std::move(change);
    item.note = std::move(note);
    return item;
}

struct World {
    SendCore saved = SendService::core();
    FakeStore store;
    vault::AppData data{&store};
    std::shared_ptr<team_fakes::TeamSyncCore> syncCore = std::make_shared<team_fakes::TeamSyncCore>();
    vault::SyncService sync{data, syncCore};
    teams::TeamService team{sync};
    std::vector<wire::IncomingSendItem> in;
    std::vector<wire::OutgoingSendItem> out;
    std::vector<wire::BlockedSenderItem> blocked;
    std::vector<wire::SendContactItem> contacts;
    std::string createFailure;
    std::optional<wire::SendKeyChange> createChange;
    std::string openPackage =
        R"({"v":1,"secrets":false,"hosts":[{"id":"h","address":"a.example","ssh":{"agentForwarding":true}}]})";
    QStringList calls;
    std::unique_ptr<QWidget> window;

    World()
    {
        kit::T::usePalette(kit::Brightness::dark);
        kit::buildTheme();
        kit::Motion::setReduced(true);
        SendCore &core = SendService::core();
        core.isLinked = [](const vault::SyncService &) { return true; };
        core.readIncoming = [this]() -> QCoro::Task<std::vector<wire::IncomingSendItem>> {
            const std::vector<wire::IncomingSendItem> copy = in;
            co_return copy;
        };
        core.readOutgoing = [this]() -> QCoro::Task<std::vector<wire::OutgoingSendItem>> {
            const std::vector<wire::OutgoingSendItem> copy = out;
            co_return copy;
        };
        core.readBlocked = [this]() -> QCoro::Task<std::vector<wire::BlockedSenderItem>> {
            const std::vector<wire::BlockedSenderItem> copy = blocked;
            co_return copy;
        };
        core.readContacts = [this]() -> QCoro::Task<std::vector<wire::SendContactItem>> {
            const std::vector<wire::SendContactItem> copy = contacts;
            co_return copy;
        };
        core.create = [this](QString email, std::string, QString, quint32 hosts) -> QCoro::Task<wire::SendCreatedInfo> {
            calls << QStringLiteral("create %1 %2").arg(email).arg(hosts);
            if (!createFailure.empty()) testing_support::throwReply(createFailure);
            co_return wire::SendCreatedInfo{"s-new", 1800000000000, createChange};
        };
        core.open = [this](QString id, QString) -> QCoro::Task<wire::OpenedSendItem> {
            calls << QStringLiteral("open ") + id;
            co_return wire::OpenedSendItem{"", openPackage, ""};
        };
        core.accept = [this](QString id) -> QCoro::Task<void> {
            calls << QStringLiteral("accept ") + id;
            co_return;
        };
        core.markGet = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        core.markSet = [](QString, QString) -> QCoro::Task<void> { co_return; };
        core.checkKey = [](QString) -> QCoro::Task<wire::SendKeyCheckItem> {
            co_return wire::SendKeyCheckItem{"key-bo", kFingerprint, "new"};
        };
        core.trustKey = [this](QString email, QString key) -> QCoro::Task<void> {
            calls << QStringLiteral("trust %1 %2").arg(email, key);
            co_return;
        };
        core.decline = [this](QString id, bool block) -> QCoro::Task<void> {
            calls << QStringLiteral("decline %1 %2").arg(id).arg(block);
            co_return;
        };
        core.unblock = [this](QString id) -> QCoro::Task<void> {
            calls << QStringLiteral("unblock ") + id;
            co_return;
        };
        core.withdrawSend = [this](QString id) -> QCoro::Task<void> {
            calls << QStringLiteral("withdraw ") + id;
            co_return;
        };
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        window->resize(900, 720);
        window->show();
        auto host = std::make_shared<vault::Host>();
        host->label = QStringLiteral("web");
        host->address = QStringLiteral("web.example");
        data.hosts.push_back(host);
    }
    ~World() { SendService::core() = saved; }

    SendService &service() { return SendService::of(sync, data); }
    template<class T = QWidget> T *find(const QString &key) const { return window->findChild<T *>(key); }
    void shoot(const QString &name)
    {
        for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::T::usePalette(brightness);
            kit::buildTheme();
            mobile::Ws::setBrightness(window.get(), brightness);
            settle();
            EXPECT_TRUE(window->grab().save(sendShot(
                name +
                (brightness == kit::Brightness::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")))));
        }
        kit::T::usePalette(kit::Brightness::dark);
        kit::buildTheme();
    }
    void press(const QString &key)
    {
        auto *button = find<kit::ButtonFrame>(key);
        ASSERT_TRUE(button) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    vault::TransferSelection oneHost() const { return {.hostIds = {data.hosts[0]->id}}; }
};

TEST(SendDialog, ChecksTheAddressAndShowsTheDoneView)
{
    World w;
    sending::showSendToPerson(w.window.get(), w.service(), w.oneHost(), QStringLiteral("en"));
    settle();
    auto *form = w.find<sending::SendForm>(QStringLiteral("send-dialog"));
    ASSERT_TRUE(form);
    EXPECT_TRUE(
        w.find<kit::KitLabel>(QStringLiteral("send-what"))->text().contains(QStringLiteral("a copy of a server")));
    EXPECT_FALSE(w.find<kit::ButtonFrame>(QStringLiteral("send-go"))->hasAction()) << "an empty address cannot be sent";
    form->setEmail(QStringLiteral("bo@example"));
    EXPECT_FALSE(w.find(QStringLiteral("send-compare"))->isVisible());
    awaitTask(form->send());
    EXPECT_EQ(form->error(), QStringLiteral("Write a full email address."));
    EXPECT_TRUE(w.calls.isEmpty());
    form->setEmail(QStringLiteral("  bo@example.com "));
    EXPECT_TRUE(w.find(QStringLiteral("send-compare"))->isVisible());
    form->setMove(true);
    form->setSecrets(true);
    settle();
    EXPECT_TRUE(w.find(QStringLiteral("send-move-note"))->isVisible());
    w.shoot(QStringLiteral("send-form"));
    w.createFailure = "429|send_daily_limit|";
    awaitTask(form->send());
    EXPECT_EQ(form->error(), QStringLiteral("Too many copies sent today. Try again tomorrow."));
    w.createFailure.clear();
    awaitTask(form->send());
    EXPECT_TRUE(form->done());
    EXPECT_EQ(w.calls.last(), QStringLiteral("create bo@example.com 1"));
    EXPECT_TRUE(w.find<kit::KitLabel>(QStringLiteral("send-done-text"))
                    ->text()
                    .startsWith(QStringLiteral("bo@example.com sees it")));
    w.shoot(QStringLiteral("send-done"));
}

TEST(SendDialog, AHeldFirstCopyRaisesTheKeyPromptAndLaterClosesTheDialog)
{
    World w;
    w.createChange = wire::SendKeyChange{"key-bo", kFingerprint, false};
    sending::showSendToPerson(w.window.get(), w.service(), w.oneHost(), QStringLiteral("en"));
    settle();
    auto *form = w.find<sending::SendForm>(QStringLiteral("send-dialog"));
    form->setEmail(QStringLiteral("bo@example.com"));
    auto sending = form->send();
    ASSERT_TRUE(spinUntil([&] { return w.find(QStringLiteral("verify-dialog")) != nullptr; }));
    auto *prompt = w.find<sending::VerifyForm>(QStringLiteral("verify-dialog"));
    EXPECT_FALSE(prompt->confirmButton()->hasAction()) << "no confirming before the groups match";
    const QStringList groups = teams::fingerprintGroups(QString::fromLatin1(kFingerprint));
    for (int n : prompt->ask()->asked()) QTest::keyClicks(prompt->ask()->box(n), groups[n - 1]);
    settle();
    EXPECT_TRUE(prompt->matched());
    w.shoot(QStringLiteral("send-key-prompt"));
    w.press(QStringLiteral("verify-cancel"));
    awaitTask(std::move(sending));
    settle();
    EXPECT_FALSE(w.find(QStringLiteral("send-dialog"))) << "Later closes the send dialog without the done view";
    EXPECT_FALSE(w.calls.contains(QStringLiteral("withdraw s-new"))) << "a first key's copy waits";
}

TEST(SendsDialog, RowsByStateFocusAndTheEmptyState)
{
    World w;
    sending::SendsList empty(w.service(), w.data, QStringLiteral("en"));
    EXPECT_TRUE(empty.findChild<QWidget *>(QStringLiteral("sends-empty")));
    w.in = {incoming("i1", "pending", true, true), incoming("i2", "pending", false), incoming("i3", "accepted", true)};
    w.out = {outgoing("o1", "pending", wire::SendKeyChange{"k", kFingerprint, true}),
             outgoing("o2", "accepted", std::nullopt, R"({"move":true,"labels":["web","db"]})"),
             outgoing("o3", "pending")};
    w.blocked = {{"b1", "spam@example.com", 0}};
    w.contacts = {{"bo@example.com", true, std::nullopt, true, ""}};
    awaitTask(w.service().refresh(true));
    awaitTask(w.service().refreshContacts());
    sending::showSendsPage(w.window.get(), w.service(), w.data, QStringLiteral("en"), QStringLiteral("o2"));
    ASSERT_TRUE(spinUntil([&] { return w.find(QStringLiteral("send-in-i1")) != nullptr; }));
    settle();
    struct Row {
        const char *key;
        bool present;
    };
    const Row rows[] = {{"send-decline-i1", true},
                        {"send-accept-i1", true},
                        {"send-decline-i2", true},
                        {"send-accept-i2", false},
                        {"send-decline-i3", false},
                        {"send-check-o1", true},
                        {"send-withdraw-o1", true},
                        {"send-withdraw-o2", false},
                        {"send-verified-o3", true},
                        {"send-verified-o1", false},
                        {"send-unblock-spam@example.com", true},
                        {"send-focused", true},
                        {"send-unverified-i1", true}};
    for (const Row &row : rows) EXPECT_EQ(w.find(QString::fromLatin1(row.key)) != nullptr, row.present) << row.key;
    auto subtitle = [&](const char *key) {
        auto *label = w.find<kit::KitLabel>(QString::fromLatin1(key) + QStringLiteral("-subtitle"));
        return label ? plain(label->text()) : QString();
    };
    EXPECT_TRUE(subtitle("send-in-i1").contains(QStringLiteral("has to check your fingerprint first")));
    EXPECT_TRUE(subtitle("send-in-i2").startsWith(QStringLiteral("Arrives when")));
    EXPECT_EQ(subtitle("send-in-i3"), QStringLiteral("Accepted"));
    EXPECT_EQ(subtitle("send-out-o1"), QStringLiteral("Key changed. Check the fingerprint to send."));
    EXPECT_EQ(subtitle("send-out-o2"), QStringLiteral("Moved"));
    // The sender's chosen name comes cleaned, in quotes, with the address the server vouches for.
    EXPECT_TRUE(w.find(QStringLiteral("send-in-i1"))
                    ->findChildren<kit::KitLabel *>()
                    .first()
                    ->text()
                    .startsWith(QStringLiteral("“Ana 'Ops'” <ana@example.com> sent you a copy of 3 servers")));
    w.shoot(QStringLiteral("sends"));
    // Each action is one service call that reads the lists again.
    auto *list = w.find<sending::SendsList>(QStringLiteral("sends-page"));
    ASSERT_TRUE(list);
    awaitTask(list->declineIncoming(w.in[1], QStringLiteral("decline")));
    w.press(QStringLiteral("send-withdraw-o3"));
    w.press(QStringLiteral("send-unblock-spam@example.com"));
    EXPECT_TRUE(spinUntil([&] { return w.calls.contains(QStringLiteral("unblock b1")); }));
    EXPECT_TRUE(w.calls.contains(QStringLiteral("decline i2 0")));
    EXPECT_TRUE(w.calls.contains(QStringLiteral("withdraw o3")));
}

// Each case changes another copy than o3, on the desktop's dialog and on the phone's page, while
// o3's Withdraw button has keyboard focus: o3's row and the focus stay, and every copy has its row.
TEST(SendsDialog, AChangeToAnotherCopyKeepsARow)
{
    const struct {
        const char *name;
        std::function<void(World &)> change;
    } cases[] = {
        {"another copy arrives", [](World &w) { w.in.push_back(incoming("i4", "pending", true)); }},
        {"another copy is accepted", [](World &w) { w.in[0] = incoming("i1", "accepted", true); }},
        {"another sent copy goes", [](World &w) { w.out.erase(w.out.begin()); }},
        {"a sender is blocked",
         [](World &w) {
             w.blocked = {{"b1", "spam@example.com", 0}};
         }},
    };
    const struct {
        const char *name;
        std::function<void(World &)> open;
    } forms[] = {
        {"desktop",
         [](World &w) {
             sending::showSendsPage(w.window.get(), w.service(), w.data, QStringLiteral("en"), QString());
         }},
        {"phone",
         [](World &w) {
             auto *navigator = new mobile::PhoneNavigator;
             w.window->resize(390, 800);
             w.window->layout()->addWidget(navigator);
             mobile::sending::openSendsPhone(navigator, w.service(), w.data, QStringLiteral("en"), std::nullopt);
         }},
    };
    for (const auto &form : forms)
        for (const auto &c : cases) {
            World w;
            w.in = {incoming("i1", "pending", true)};
            w.out = {outgoing("o1", "accepted"), outgoing("o3", "pending")};
            awaitTask(w.service().refresh(true));
            form.open(w);
            ASSERT_TRUE(spinUntil([&] { return w.find(QStringLiteral("send-out-o3")) != nullptr; })) << form.name;
            settle();
            QApplication::setActiveWindow(w.window.get());
            QPointer<QWidget> row = w.find(QStringLiteral("send-out-o3"));
            QPointer<QWidget> withdraw = w.find(QStringLiteral("send-withdraw-o3"));
            ASSERT_TRUE(row && withdraw) << form.name << ": " << c.name;
            withdraw->setFocusPolicy(Qt::StrongFocus);
            withdraw->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), withdraw.data()) << form.name;

            c.change(w);
            awaitTask(w.service().refresh(true));
            settle();
            EXPECT_EQ(w.find(QStringLiteral("send-out-o3")), row.data())
                << form.name << ": " << c.name << ": the row was made again";
            EXPECT_EQ(QApplication::focusWidget(), withdraw.data()) << form.name << ": " << c.name;
            for (const auto &item : w.in)
                EXPECT_TRUE(w.find(QStringLiteral("send-in-") + QString::fromStdString(item.id)))
                    << form.name << ": " << c.name;
            for (const auto &item : w.out)
                EXPECT_TRUE(w.find(QStringLiteral("send-out-") + QString::fromStdString(item.id)))
                    << form.name << ": " << c.name;
            for (const auto &item : w.blocked)
                EXPECT_TRUE(w.find(QStringLiteral("send-blocked-") + QString::fromStdString(item.email)))
                    << form.name << ": " << c.name;
        }
}

TEST(SendsDialog, TheListStandsOnTheCard)
{
    World w;
    w.in = {incoming("i1", "pending", true)};
    awaitTask(w.service().refresh(true));
    sending::showSendsPage(w.window.get(), w.service(), w.data, QStringLiteral("en"), QString());
    ASSERT_TRUE(spinUntil([&] { return w.find(QStringLiteral("send-in-i1")) != nullptr; }));
    settle();
    auto *list = w.find<sending::SendsList>(QStringLiteral("sends-page"));
    ASSERT_TRUE(list);
    QWidget *card = list;
    while (card && !qobject_cast<kit::DialogCard *>(card)) card = card->parentWidget();
    ASSERT_TRUE(card);
    const QImage shown = w.window->grab().toImage();
    // Below the one row the list is empty: it shows the card it stands on, not a fill of its own.
    const QColor underList = shown.pixelColor(
        list->mapTo(w.window.get(), QPoint(list->width() / 2, list->height() - 12)));
    const QColor cardItself = shown.pixelColor(card->mapTo(w.window.get(), QPoint(card->width() / 2, 6)));
    EXPECT_EQ(underList.name().toStdString(), cardItself.name().toStdString());
}

TEST(AcceptDialog, VaultsGroupsAndWhatTheImportTurnsOff)
{
    World w;
    vault::VaultRef personal;
    personal.id = QStringLiteral("p");
    personal.kind = QStringLiteral("personal");
    personal.role = QStringLiteral("Owner");
    vault::VaultRef shared;
    shared.id = QStringLiteral("s1");
    shared.kind = QStringLiteral("shared");
    shared.name = QStringLiteral("Ops");
    shared.role = QStringLiteral("Editor");
    w.data.setVaults({personal, shared});
    auto mine = std::make_shared<vault::HostGroup>();
    mine->label = QStringLiteral("Mine");
    w.data.groups.push_back(mine);
    auto package = sending::ReceivedPackage::parse(w.openPackage);
    sending::showAcceptDialog(w.window.get(), w.service(), w.data, incoming("i1", "pending", true), *package,
                              QStringLiteral("en"));
    settle();
    auto *form = w.find<sending::AcceptForm>(QStringLiteral("send-accept-dialog"));
    ASSERT_TRUE(form);
    EXPECT_TRUE(w.find(QStringLiteral("send-accept-vault")));
    EXPECT_TRUE(
        w.find<kit::KitLabel>(QStringLiteral("send-accept-off"))->text().contains(QStringLiteral("agent forwarding")));
    form->chooseGroup(mine->id);
    form->chooseVault(QStringLiteral("s1"));
    EXPECT_EQ(form->groupChoice(), QStringLiteral("+")) << "a group of the other vault is dropped";
    w.shoot(QStringLiteral("send-accept"));
    awaitTask(form->accept());
    EXPECT_TRUE(w.calls.contains(QStringLiteral("accept i1")));
    ASSERT_EQ(w.data.hosts.size(), 2u);
    EXPECT_EQ(w.data.hosts[1]->vaultId, QStringLiteral("s1"));
    EXPECT_EQ(w.data.hosts[1]->ssh.agentForwarding, false);
}

TEST(PeoplePage, StatesOfPeopleAndTheEmptyPage)
{
    World w;
    auto *navigator = new mobile::PhoneNavigator;
    w.window->layout()->addWidget(navigator);
    w.service();
    navigator->push(new sending::SendPeoplePage(w.service(), QStringLiteral("en")));
    settle();
    EXPECT_TRUE(w.find(QStringLiteral("send-people-empty")));
    w.contacts = {{"ana@example.com", true, std::nullopt, true, ""},
                  {"bo@example.com", true, std::nullopt, false, ""},
                  {"cy@example.com", true, std::nullopt, true, ""},
                  {"hidden@example.com", false, std::nullopt, true, ""}};
    w.out = {outgoing("o1", "pending", wire::SendKeyChange{"k", kFingerprint, true})};
    w.out[0].email = "CY@example.com";
    awaitTask(w.service().refresh());
    awaitTask(w.service().refreshContacts());
    settle();
    auto state = [&](const char *email) {
        QWidget *shown = w.find(QStringLiteral("send-person-state-") + QString::fromLatin1(email));
        if (!shown) return QString();
        if (auto *label = qobject_cast<kit::KitLabel *>(shown)) return label->text();
        return shown->findChildren<kit::KitLabel *>().last()->text();
    };
    EXPECT_EQ(state("ana@example.com"), QStringLiteral("Verified"));
    EXPECT_EQ(state("bo@example.com"), QStringLiteral("Not verified"));
    EXPECT_EQ(state("cy@example.com"), QStringLiteral("Key changed"));
    EXPECT_FALSE(w.find(QStringLiteral("send-person-hidden@example.com")));
    w.shoot(QStringLiteral("send-people"));
}

// The people's lists are read again with another person changed than bo (one more remembered,
// one forgotten, one's key changed) while bo's Forget has keyboard focus: bo's row and the focus
// stay.
TEST(PeoplePage, AChangeToAnotherPersonKeepsARow)
{
    World w;
    auto *navigator = new mobile::PhoneNavigator;
    w.window->layout()->addWidget(navigator);
    w.contacts = {{"ana@example.com", true, std::nullopt, true, ""}, {"bo@example.com", true, std::nullopt, false, ""}};
    awaitTask(w.service().refreshContacts());
    navigator->push(new sending::SendPeoplePage(w.service(), QStringLiteral("en")));
    ASSERT_TRUE(spinUntil([&] { return w.find(QStringLiteral("send-person-bo@example.com")) != nullptr; }));
    settle();
    QApplication::setActiveWindow(w.window.get());
    const QPointer<QWidget> row = w.find(QStringLiteral("send-person-bo@example.com"));
    const QPointer<QWidget> forget = w.find(QStringLiteral("send-forget-bo@example.com"));
    ASSERT_TRUE(row && forget);
    forget->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), forget.data());
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"another person is remembered",
         [&] {
             w.contacts.push_back({"cy@example.com", true, std::nullopt, true, ""});
         }},
        {"another person's key changed",
         [&] {
             w.out = {outgoing("o1", "pending", wire::SendKeyChange{"k", kFingerprint, true})};
             w.out[0].email = "cy@example.com";
         }},
        {"another person is forgotten", [&] { w.contacts.erase(w.contacts.begin()); }},
    };
    for (const auto &c : cases) {
        c.change();
        awaitTask(w.service().refresh());
        awaitTask(w.service().refreshContacts());
        settle();
        EXPECT_EQ(w.find(QStringLiteral("send-person-bo@example.com")), row.data()) << c.name;
        EXPECT_EQ(QApplication::focusWidget(), forget.data()) << c.name;
    }
}

TEST(SendKeys, TheRowsOpenTheirPagesWithoutAPhoneNavigator)
{
    // The desktop's settings window: the section alone, no page stack around it.
    World w;
    w.window->layout()->addWidget(new sending::SendKeysSection(w.service(), w.team, QStringLiteral("en")));
    settle();
    for (const auto &[row, page] :
         {std::pair{"send-my-code", "MyVerifyCodesPage"}, {"send-people", "SendPeoplePage"}}) {
        SCOPED_TRACE(row);
        auto *tapped = w.find(QString::fromLatin1(row));
        ASSERT_TRUE(tapped);
        // Where a finger lands: the row's tile, or a text on it.
        const QPoint at = tapped->rect().center();
        QWidget *hit = tapped->childAt(at);
        ASSERT_TRUE(hit);
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(tapped, at));
        settle();
        QWidget *opened = nullptr;
        for (QWidget *widget : w.window->findChildren<QWidget *>())
            if (QString::fromLatin1(widget->metaObject()->className()).endsWith(QString::fromLatin1(page)) &&
                widget->isVisible())
                opened = widget;
        ASSERT_TRUE(opened) << "nothing opened";
        QTest::keyClick(opened, Qt::Key_Escape);
        settle();
    }
}

TEST(PhoneSend, SheetSendsPageAndAcceptPage)
{
    World w;
    auto *navigator = new mobile::PhoneNavigator;
    w.window->resize(390, 800);
    w.window->layout()->addWidget(navigator);
    bool closed = false;
    auto *sheet = new mobile::sending::SendSheet(w.service(), w.oneHost(), QStringLiteral("en"),
                                                 [&] { closed = true; });
    navigator->push(sheet);
    settle();
    sheet->setEmail(QStringLiteral("bo@example.com"));
    settle();
    EXPECT_TRUE(w.find(QStringLiteral("send-compare")));
    w.shoot(QStringLiteral("phone-send-sheet"));
    awaitTask(sheet->send());
    EXPECT_TRUE(sheet->done());
    EXPECT_TRUE(w.find(QStringLiteral("send-done-text")));

    w.in = {incoming("i1", "pending", true), incoming("i2", "declined", true)};
    w.out = {outgoing("o1", "pending")};
    mobile::sending::openSendsPhone(navigator, w.service(), w.data, QStringLiteral("en"), QStringLiteral("o1"));
    ASSERT_TRUE(spinUntil([&] { return w.find(QStringLiteral("send-in-i1")) != nullptr; }));
    settle();
    EXPECT_TRUE(w.find(QStringLiteral("send-focused")));
    EXPECT_TRUE(w.find(QStringLiteral("send-withdraw-o1")));
    w.shoot(QStringLiteral("phone-sends"));

    auto package = sending::ReceivedPackage::parse(w.openPackage);
    auto *accept = new mobile::sending::AcceptPage(w.service(), w.data, incoming("i1", "pending", true), *package,
                                                   QStringLiteral("en"));
    navigator->push(accept);
    settle();
    EXPECT_EQ(accept->name(), QStringLiteral("“Ana 'Ops'”"));
    EXPECT_FALSE(w.find(QStringLiteral("send-accept-vault"))) << "one writable vault: no vault row";
    w.shoot(QStringLiteral("phone-accept"));
    awaitTask(accept->accept());
    EXPECT_TRUE(w.calls.contains(QStringLiteral("accept i1")));
    EXPECT_EQ(w.data.groups.back()->label, QStringLiteral("“Ana 'Ops'”"));
    EXPECT_FALSE(closed);
}

} // namespace
