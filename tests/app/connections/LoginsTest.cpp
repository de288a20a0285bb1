// Nearby hosts: checking what the network announced, one scan through the real channel to the
// host's Avahi browser, the scan state both screens share, and the dialog that lists what it
// found. Repeated sign-ins: which hosts repeat a login, their names, dismissals and linking, and
// the offer after a save through a real vault and the real core library.
#include "app/channels/BinaryMessenger.h"
#include "app/connections/NearbyDialog.h"
#include "app/connections/RepeatedLogins.h"
#include "app/connections/RepeatedSignIns.h"
#include "app/connections/service/LoginsTexts.h"
#include "app/connections/service/NearbyDevice.h"
#include "app/connections/service/NearbySearch.h"
#include "app/connections/views/NearbySheet.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "data/DevicePrefs.h"
#include "data/vault/HostSettings.h"
#include "host/HostTimers.h"
#include "host/NearbyBridge.h"
#include "tests/data/RealVaultFixture.h"
#include "tests/host/MockService.h"

#include <QDBusConnection>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <QTimer>
#include <qcoro/qcorosignal.h>

using namespace connections;
using namespace std::chrono_literals;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

void settle()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

void useLook(kit::Brightness brightness)
{
    kit::Motion::setReduced(true);
    kit::T::usePalette(brightness);
    kit::buildTheme();
}

QString outputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

template<class W> W *visibleKeyed(QWidget *root, const QString &key)
{
    for (W *w : root->findChildren<W *>(key))
        if (w->isVisible()) return w;
    return nullptr;
}

void press(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    settle();
}

// --- nearby devices ---

QVariantMap entry(const QVariant &name, const QVariant &host, const QVariant &port, const QVariant &types = {})
{
    QVariantMap map;
    if (name.isValid()) map.insert("name", name);
    if (host.isValid()) map.insert("host", host);
    if (port.isValid()) map.insert("port", port);
    if (types.isValid()) map.insert("types", types);
    return map;
}

TEST(NearbyDevices, DropMalformedEntriesCleanAndCutNames)
{
    const struct {
        const char *what;
        QVariant value;
        bool kept;
    } cases[] = {
        {"a good entry", entry("web", "web.local", 22, QVariantList{"ssh"}), true},
        {"port 0", entry("web", "web.local", 0), false},
        {"port 65536", entry("web", "web.local", 65536), false},
        {"an empty host", entry("web", "", 22), false},
        {"a name that is no text", entry(5, "web.local", 22), false},
        {"a missing port", entry("web", "web.local", QVariant()), false},
        {"a port given as text", entry("web", "web.local", "22"), false},
        {"not a map", QVariant(QStringLiteral("web.local:22")), false},
    };
    for (const auto &c : cases) EXPECT_EQ(NearbyDevice::fromMap(c.value).has_value(), c.kept) << c.what;

    const auto longName = NearbyDevice::fromMap(entry(QString(300, 'a'), "h.local", 22));
    ASSERT_TRUE(longName);
    EXPECT_EQ(longName->name, QString(255, 'a'));
    // Invisible and bidi characters go, controls become blanks, the ends are trimmed.
    const auto hidden = NearbyDevice::fromMap(entry(QString::fromUtf8("\u200b\u202e\ufeff"), "h.local", 22));
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->name, "");
    const auto spoofed = NearbyDevice::fromMap(
        entry(QString::fromUtf8("ok\u202eevil\nnext"), "h.local", 2200, QVariantList{"sftp", 7}));
    ASSERT_TRUE(spoofed);
    EXPECT_EQ(spoofed->name, "okevil next");
    EXPECT_EQ(spoofed->types, QStringList{"sftp"});

    const auto sorted = Nearby::devicesOf(
        QVariantList{entry("beta", "b.local", 22), entry("Alpha", "a.local", 22), entry("bad", "x", 0)});
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0].name, "Alpha");
    EXPECT_EQ(sorted[1].name, "beta");
    EXPECT_TRUE(Nearby::devicesOf(QVariant()).empty());
}

// The app's end of the host's channels, with the host's Avahi browser on the other end and a
// clock that moves only when told.
class NearbyScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        channels::BinaryMessenger::pair(hostEnd, appEnd);
        Nearby::setMessenger(&appEnd);
    }
    void TearDown() override { Nearby::setMessenger(nullptr); }

    channels::BinaryMessenger hostEnd;
    channels::BinaryMessenger appEnd;
    host::ManualTimers timers;
};

TEST_F(NearbyScan, FindsAvahiServicesThroughTheHostAndPicksOneInTheDialog)
{
    const QString services = R"({"services": [
        ["web-1", "_ssh._tcp", "web-1.local", 2200],
        ["files box", "_sftp-ssh._tcp", "files.local", 22],
        ["Archive", "_ssh._tcp", "archive.local", 22]]})";
    host_test::MockService avahi("org.freedesktop.Avahi", QStringLiteral(QV_HOST_MOCKS) + "/avahi.py", services);
    ASSERT_TRUE(avahi.ready());
    host::NearbyBridge bridge(QDBusConnection::sessionBus(), timers);
    bridge.setUp(&hostEnd);
    int resolved = 0;
    QObject::connect(&bridge, &host::NearbyBridge::resolutionDone, [&] { ++resolved; });

    useLook(kit::Brightness::dark);
    QWidget window;
    window.resize(900, 600);
    window.show();
    settle();
    std::optional<std::optional<NearbyDevice>> picked;
    auto pick = [&]() -> QCoro::Task<void> { picked = co_await pickNearbyMac(&window); };
    pick();
    ASSERT_TRUE(spinUntil([&] { return visibleKeyed<QWidget>(&window, "nearby-looking") != nullptr; }));
    auto *again = visibleKeyed<kit::ButtonFrame>(&window, "nearby-again");
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->isEnabled()) << "no second scan while one runs";
    // The host answers when the four seconds of the scan are up.
    ASSERT_TRUE(spinUntil([&] { return resolved == 3; }));
    timers.advance(3999ms);
    settle();
    EXPECT_NE(visibleKeyed<QWidget>(&window, "nearby-looking"), nullptr);
    timers.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return visibleKeyed<QWidget>(&window, "nearby-row-2") != nullptr; }));
    auto *dialog = window.findChild<NearbyDialog *>("nearby-dialog");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->search().devices());
    QStringList names;
    for (const auto &d : *dialog->search().devices()) names << d.name;
    EXPECT_EQ(names, (QStringList{"Archive", "files box", "web-1"}));
    EXPECT_EQ(visibleKeyed<kit::ElidedText>(&window, "nearby-detail-1")->text(), "files.local:22  SFTP");
    EXPECT_EQ(visibleKeyed<kit::ElidedText>(&window, "nearby-detail-2")->text(), "web-1.local:2200");
    EXPECT_TRUE(again->isEnabled());
    window.grab().save(outputPath("nearby-dialog-dark.png"));

    press(visibleKeyed<QWidget>(&window, "nearby-row-2"));
    ASSERT_TRUE(spinUntil([&] { return picked.has_value(); }));
    ASSERT_TRUE(*picked);
    EXPECT_EQ((*picked)->host, "web-1.local");
    EXPECT_EQ((*picked)->port, 2200);
}

TEST_F(NearbyScan, AHostWithoutTheChannelFindsNothing)
{
    // No handler on the host's end: the scan answers an empty list, the dialog says so.
    EXPECT_TRUE(awaitTask(Nearby::scan()).empty());
    useLook(kit::Brightness::light);
    QWidget window;
    window.resize(900, 600);
    window.show();
    std::optional<std::optional<NearbyDevice>> picked;
    auto pick = [&]() -> QCoro::Task<void> { picked = co_await pickNearbyMac(&window); };
    pick();
    ASSERT_TRUE(spinUntil([&] { return visibleKeyed<QWidget>(&window, "nearby-none") != nullptr; }));
    window.grab().save(outputPath("nearby-dialog-none-light.png"));
    press(visibleKeyed<QWidget>(&window, "nearby-cancel"));
    ASSERT_TRUE(spinUntil([&] { return picked.has_value(); }));
    EXPECT_FALSE(*picked);
}

TEST_F(NearbyScan, ThePhoneSheetRebuildsItsBarAndShowsNoSftpMark)
{
    useLook(kit::Brightness::light);
    std::vector<NearbyDevice> answer{{"files box", "files.local", 22, {"sftp"}}};
    // The scan answers when the test lets it.
    QTimer gate;
    gate.setSingleShot(true);
    auto scanner = [&]() -> QCoro::Task<std::vector<NearbyDevice>> {
        co_await qCoro(&gate, &QTimer::timeout);
        co_return answer;
    };
    QList<bool> bars; // whether each bar was given the scan-again action
    NearbySheet sheet(
        "en",
        [&](QWidget *, std::function<void()> again, bool scanning) -> QWidget * {
            bars << bool(again);
            EXPECT_EQ(scanning, !again);
            return new QWidget;
        },
        scanner);
    sheet.resize(390, 700);
    sheet.show();
    settle();
    EXPECT_FALSE(sheet.search().devices());
    gate.start(0);
    ASSERT_TRUE(spinUntil([&] { return sheet.search().devices().has_value(); }));
    settle();
    EXPECT_EQ(bars, (QList<bool>{false, true}));
    auto *detail = visibleKeyed<kit::ElidedText>(&sheet, "nearby-detail-0");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->text(), "files.local:22");
    std::optional<NearbyDevice> picked;
    QObject::connect(&sheet, &NearbySheet::picked, [&](const NearbyDevice &d) { picked = d; });
    press(visibleKeyed<QWidget>(&sheet, "nearby-row-0"));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->name, "files box");
}

// The scan state both screens show: no second scan while one runs, and a scan started over a
// running one leaves the older answer unheard.
TEST(NearbySearchState, OneScanAtATimeAndTheNewestAnswerCounts)
{
    std::vector<std::unique_ptr<QTimer>> gates; // one per scan, fired when the test lets it answer
    const std::vector<NearbyDevice> older{{"old", "old.local", 22, {"ssh"}}};
    const std::vector<NearbyDevice> newer{{"new", "new.local", 2200, {"ssh"}}};
    const std::vector<std::vector<NearbyDevice>> answers{older, newer, {}};
    auto scanner = [&]() -> QCoro::Task<std::vector<NearbyDevice>> {
        const size_t at = gates.size();
        gates.push_back(std::make_unique<QTimer>());
        gates.back()->setSingleShot(true);
        QTimer *gate = gates.back().get();
        co_await qCoro(gate, &QTimer::timeout);
        co_return answers.at(at);
    };
    NearbySearch search(scanner);
    int changes = 0, scans = 0;
    QObject::connect(&search, &NearbySearch::changed, [&] { ++changes; });
    QObject::connect(&search, &NearbySearch::scanned, [&] { ++scans; });
    search.start();
    EXPECT_TRUE(search.scanning());
    EXPECT_EQ(changes, 1);
    search.scanAgain();
    EXPECT_EQ(gates.size(), 1u) << "no second scan while one runs";
    search.start();
    ASSERT_EQ(gates.size(), 2u);
    gates[0]->start(0);
    ASSERT_TRUE(spinUntil([&] { return !gates[0]->isActive(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(search.scanning()) << "the older answer is not heard";
    EXPECT_EQ(scans, 0);
    gates[1]->start(0);
    ASSERT_TRUE(spinUntil([&] { return scans == 1; }));
    ASSERT_TRUE(search.devices());
    EXPECT_EQ(*search.devices(), newer);
    EXPECT_EQ(changes, 3);
    search.scanAgain();
    EXPECT_TRUE(search.scanning());
    ASSERT_EQ(gates.size(), 3u);
    gates[2]->start(0);
    ASSERT_TRUE(spinUntil([&] { return scans == 2; }));
    EXPECT_TRUE(search.devices() && search.devices()->empty());
}

// --- repeated sign-ins ---

struct Vault {
    vault::AppData data;

    std::shared_ptr<vault::Identity> login(const QString &user, std::optional<QString> password,
                                           std::optional<QString> keyId = {}, bool visible = false,
                                           std::optional<QString> vaultId = {})
    {
        auto identity = std::make_shared<vault::Identity>();
        identity->username = user;
        identity->password = std::move(password);
        identity->keyId = std::move(keyId);
        identity->isVisible = visible;
        identity->vaultId = std::move(vaultId);
        if (visible) identity->label = user;
        data.identities.push_back(identity);
        return identity;
    }
    std::shared_ptr<vault::Host> host(const QString &label, const std::shared_ptr<vault::Identity> &login,
                                      std::optional<QString> vaultId = {})
    {
        auto h = std::make_shared<vault::Host>();
        h->label = label;
        h->address = label + QStringLiteral(".example");
        h->vaultId = std::move(vaultId);
        if (login) h->ssh.identityId = login->id;
        data.hosts.push_back(h);
        return h;
    }
};

QStringList labelsOf(const std::vector<std::shared_ptr<vault::Host>> &hosts)
{
    QStringList out;
    for (const auto &h : hosts) out << h->label;
    return out;
}

TEST(RepeatedSignIns, GroupsHostsThatRepeatAHiddenLogin)
{
    Vault v;
    v.host("a", v.login("root", "pw"));
    v.host("b", v.login(" root ", "pw"));
    v.host("c", v.login("root", std::nullopt, "key-1"));
    v.host("d", v.login("root", std::nullopt, "key-2"));
    v.host("blank", v.login("   ", "pw"));
    v.host("nothing", v.login("root", QString()));
    v.host("nothing2", v.login("root", QString()));
    auto serial = v.host("serial", v.login("root", "pw"));
    serial->protocol = vault::HostProtocol::serial;
    // One host whose own login equals a visible saved login is reported with it.
    v.login("deploy", "s3cret", std::nullopt, true);
    v.host("e", v.login("deploy", "s3cret"));

    const auto found = repeatedSignIns(v.data, {});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(labelsOf(found[0].hosts), (QStringList{"a", "b"}));
    EXPECT_FALSE(found[0].saved);
    EXPECT_EQ(found[0].signIn.toString(), "SignIn(root, key: null, password: true)");
    EXPECT_EQ(labelsOf(found[1].hosts), QStringList{"e"});
    ASSERT_TRUE(found[1].saved);
    EXPECT_EQ(found[1].saved->username, "deploy");
}

TEST(RepeatedSignIns, MembersOfSharedVaultsAreNeverListedOrLinked)
{
    Vault v;
    vault::VaultRef personal{"p", "personal", "Personal", "Owner"};
    vault::VaultRef team{"t", "shared", "Team", "Member"};
    v.data.setVaults({personal, team});
    v.host("x", v.login("ops", "pw", std::nullopt, false, "t"), "t");
    v.host("y", v.login("ops", "pw", std::nullopt, false, "t"), "t");
    EXPECT_TRUE(repeatedSignIns(v.data, {}).empty());
    RepeatedSignIn forced{*signInOf(*v.data.identities[0]), v.data.hosts, nullptr};
    EXPECT_EQ(linkSignIn(v.data, forced, "ops"), nullptr) << "a vault the user may not write";
    EXPECT_EQ(v.data.identities.size(), 2u);
}

TEST(RepeatedSignIns, DismissalsNamesAndServerLists)
{
    Vault v;
    const auto first = v.login("admin", "pw");
    for (int i = 1; i <= 6; ++i) v.host(QStringLiteral("node%1").arg(i), i == 1 ? first : v.login("admin", "pw"));
    const LoginsTexts en("en");
    auto found = repeatedSignIns(v.data, {});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(signInServers(en, found[0]), "node1, node2, node3 and 3 more");
    EXPECT_EQ(suggestedSignInName(v.data, found[0].signIn, en), "admin (password)");
    EXPECT_EQ(signInRowDetail(en, SignInRow{found[0], "x", "", std::nullopt}), "6 servers");
    EXPECT_EQ(signInRowDetail(LoginsTexts("fr"), SignInRow{found[0], "x", "", std::nullopt}), "6 serveurs");

    // Taken names, in any letter case, push the suggestion to " 2", then " 3".
    auto taken = v.login("x", "other", std::nullopt, true);
    taken->label = "ADMIN (password)";
    QSet<QString> handedOut;
    EXPECT_EQ(freeSignInName(v.data, found[0].signIn, "admin (password)", handedOut), "admin (password) 2");
    EXPECT_EQ(freeSignInName(v.data, found[0].signIn, "admin (password)", handedOut), "admin (password) 3");

    // The mark covers the login's id, key and whether it has a password.
    const auto marks = dismissMarks(v.data, found[0]);
    EXPECT_EQ(marks.size(), 6);
    EXPECT_EQ(dismissMark(*first).size(), 32);
    EXPECT_TRUE(repeatedSignIns(v.data, marks).empty());
    const QSet<QString> one{dismissMark(*first)};
    EXPECT_TRUE(repeatedSignIns(v.data, one).empty()) << "one dismissed host dismisses its group";
    const QString before = dismissMark(*first);
    first->keyId = "k";
    EXPECT_NE(dismissMark(*first), before);

    // Key names: the key's label, or "Unnamed key" when it has none or is gone.
    auto key = std::make_shared<vault::SshKey>();
    key->label = "  laptop ";
    v.data.keys.push_back(key);
    SignIn withKey{std::nullopt, "root", std::nullopt, std::nullopt, key->id, false};
    EXPECT_EQ(suggestedSignInName(v.data, withKey, en), "root with key laptop");
    withKey.keyId = "gone";
    EXPECT_EQ(suggestedSignInName(v.data, withKey, LoginsTexts("es")), "root con la clave Clave sin nombre");
}

TEST(RepeatedSignIns, LinkingKeepsLoginsATrashedGroupStillNames)
{
    Vault v;
    const auto shared = v.login("web", "pw");
    v.host("a", shared);
    v.host("b", v.login("web", "pw"));
    auto trashed = std::make_shared<vault::HostGroup>();
    trashed->ssh.identityId = shared->id;
    v.data.trashedGroups.push_back(trashed);
    const auto found = repeatedSignIns(v.data, {});
    ASSERT_EQ(found.size(), 1u);
    appdata::DevicePrefs prefs;
    const auto message = answerSignInOffer(v.data, prefs, found[0], SignInAnswer::link, "Web login", LoginsTexts("it"));
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, "Web login è ora usato da 2 server");
    const auto saved = v.data.identity(v.data.hosts[0]->ssh.identityId);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->isVisible);
    EXPECT_EQ(v.data.hosts[1]->ssh.identityId, saved->id);
    EXPECT_TRUE(v.data.identity(shared->id)) << "the trashed group still names it";
    EXPECT_EQ(v.data.identities.size(), 2u) << "b's own login went";

    // "Never" keeps the marks on this device.
    Vault w;
    w.host("c", w.login("u", "p"));
    w.host("d", w.login("u", "p"));
    const auto again = repeatedSignIns(w.data, {});
    EXPECT_FALSE(answerSignInOffer(w.data, prefs, again[0], SignInAnswer::never, "", LoginsTexts("en")));
    EXPECT_EQ(prefs.repeatedSignInsDismissed.size(), 2);
    const QSet<QString> dismissed(prefs.repeatedSignInsDismissed.begin(), prefs.repeatedSignInsDismissed.end());
    EXPECT_FALSE(signInOffer(w.data, *w.data.hosts[0], dismissed));
    EXPECT_EQ(repeatedSignIns(w.data, {}).size(), 1u) << "the settings list still shows it";
}

// The offer after a save, through a real vault: passwords are secret references there, matched
// by the core's tags.
class RealOffer : public real_vault_test::RealVault {
protected:
    void TearDown() override
    {
        window.reset();
        controller.reset();
        model.reset();
        RealVault::TearDown();
    }
    // Two stored hosts with their own hidden logins of one user and one password, and a window.
    vault::AppData &twoHostsOneSignIn()
    {
        appdata::DevicePrefs::shared().repeatedSignInsDismissed.clear();
        model = open();
        auto &data = model->data;
        for (const char *name : {"alpha", "beta"}) {
            auto login = std::make_shared<vault::Identity>();
            login->username = "deploy";
            login->password = "same password";
            data.identities.push_back(login);
            auto host = std::make_shared<vault::Host>();
            host->label = QString::fromLatin1(name);
            host->address = QString::fromLatin1(name) + ".example";
            host->ssh.identityId = login->id;
            data.hosts.push_back(host);
        }
        data.changed();
        EXPECT_TRUE(write(data));
        controller = std::make_unique<app::AppController>(data);
        useLook(kit::Brightness::light);
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        window->show();
        settle();
        return data;
    }
    // After the offer: one visible login named `label` with the password, used by both hosts.
    void expectOneSavedLogin(vault::AppData &data, const QString &label)
    {
        ASSERT_TRUE(write(data));
        auto again = open();
        std::shared_ptr<vault::Identity> saved;
        for (const auto &identity : again->data.identities)
            if (identity->isVisible) saved = identity;
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->label, label);
        EXPECT_EQ(real_vault_test::reveal(saved->password), "same password");
        EXPECT_EQ(again->data.identities.size(), 1u) << "both hidden logins went";
        for (const auto &host : again->data.hosts) EXPECT_EQ(host->ssh.identityId, saved->id);
    }
    std::unique_ptr<real_vault_test::Model> model;
    std::unique_ptr<app::AppController> controller;
    std::unique_ptr<QWidget> window;
};

TEST_F(RealOffer, ThePhoneOffersItInASheetAndAsksForTheName)
{
    auto &data = twoHostsOneSignIn();
    bool done = false;
    auto offer = [&]() -> QCoro::Task<void> {
        co_await offerSavedLoginOnPhone(window.get(), *controller, data.hosts[0]);
        done = true;
    };
    offer();
    ASSERT_TRUE(spinUntil([&] { return visibleKeyed<QWidget>(window.get(), "offer-link") != nullptr; }));
    for (const char *key : {"offer-not-now", "offer-never"}) EXPECT_TRUE(visibleKeyed<QWidget>(window.get(), key));
    QTest::mouseClick(visibleKeyed<QWidget>(window.get(), "offer-link"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return visibleKeyed<QLineEdit>(window.get(), "alert-field") != nullptr; }));
    auto *name = visibleKeyed<QLineEdit>(window.get(), "alert-field");
    EXPECT_EQ(name->text(), "deploy (password)");
    name->selectAll();
    QTest::keyClicks(name, "Phone login");
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return done; }));
    expectOneSavedLogin(data, "Phone login");
}

TEST_F(RealOffer, ThePhoneListAfterAnImportSavesEveryRepeatedSignIn)
{
    auto &data = twoHostsOneSignIn();
    bool done = false;
    auto list = [&]() -> QCoro::Task<void> {
        co_await showRepeatedSignInsOnPhone(window.get(), *controller);
        done = true;
    };
    list();
    ASSERT_TRUE(spinUntil([&] { return visibleKeyed<QWidget>(window.get(), "repeated-save") != nullptr; }));
    QTest::mouseClick(visibleKeyed<QWidget>(window.get(), "repeated-save"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return done; }));
    expectOneSavedLogin(data, "deploy (password)");
}

TEST_F(RealOffer, CreatesTheSavedLoginAndKeepsItInTheVault)
{
    auto &data = twoHostsOneSignIn();
    ASSERT_TRUE(vault::SecretRefs::isSecretRef(data.identities[0]->password));
    ASSERT_NE(data.identities[0]->password, data.identities[1]->password) << "one reference per entity";
    bool done = false;
    auto offer = [&]() -> QCoro::Task<void> {
        co_await offerSavedLogin(window.get(), *controller, data.hosts[0]);
        done = true;
    };
    offer();
    ASSERT_TRUE(spinUntil([&] { return visibleKeyed<QWidget>(window.get(), "offer-link") != nullptr; }));
    EXPECT_EQ(visibleKeyed<kit::KitLabel>(window.get(), "offer-title")->text(), "Same sign-in on 2 servers");
    EXPECT_EQ(visibleKeyed<kit::KitLabel>(window.get(), "offer-servers")->text(), "alpha, beta");
    auto *name = visibleKeyed<kit::Field>(window.get(), "offer-name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "deploy (password)");
    window->grab().save(outputPath("repeated-offer-light.png"));
    name->editor()->selectAll();
    QTest::keyClicks(name->editor(), "Deploy login");
    QTest::keyClick(name->editor(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return done; }));
    expectOneSavedLogin(data, "Deploy login");
}

TEST(RepeatedSignInsList, ChoosesRowsAndSavesTheChosen)
{
    appdata::DevicePrefs::shared().repeatedSignInsDismissed.clear();
    Vault v;
    v.host("a", v.login("one", "pw"));
    v.host("b", v.login("one", "pw"));
    v.host("c", v.login("two", "pw"));
    v.host("d", v.login("two", "pw"));
    app::AppController controller(v.data);
    useLook(kit::Brightness::dark);
    QWidget window;
    window.resize(900, 640);
    window.show();
    settle();
    bool done = false;
    auto show = [&]() -> QCoro::Task<void> {
        co_await showRepeatedSignIns(&window, controller, true);
        done = true;
    };
    show();
    ASSERT_TRUE(spinUntil([&] { return visibleKeyed<QWidget>(&window, "repeated-save") != nullptr; }));
    auto *save = visibleKeyed<kit::ButtonFrame>(&window, "repeated-save");
    window.grab().save(outputPath("repeated-list-dark.png"));
    press(visibleKeyed<QWidget>(&window, "repeated-row-0"));
    press(visibleKeyed<QWidget>(&window, "repeated-row-1"));
    EXPECT_FALSE(save->isEnabled()) << "nothing chosen";
    press(visibleKeyed<QWidget>(&window, "repeated-row-1"));
    EXPECT_TRUE(save->isEnabled());
    press(save);
    ASSERT_TRUE(spinUntil([&] { return done; }));
    ASSERT_EQ(repeatedSignIns(v.data, {}).size(), 1u) << "one was linked, the other stays repeated";
    EXPECT_EQ(repeatedSignIns(v.data, {})[0].signIn.user, "one");
}

} // namespace
