// The phone's keys page, key page, generation sheet and login page over a real controller, the
// keys made and read by the real core library; screenshots in the build tree, dark and light.

#include "app/keys/views/RevealGate.h"
#include "app/sessions/AppController.h"
#include "core_api/Zelvik.h"
#include "data/DevicePrefs.h"
#include "data/keys/KeyActions.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Identity.h"
#include "data/vault/ListChoices.h"
#include "data/vault/SshKey.h"
#include "data/vault/VaultRef.h"
#include "mobile/hosts/ServerCards.h"
#include "mobile/keys/GenerateKeySheet.h"
#include "mobile/keys/KeyDetailPage.h"
#include "mobile/keys/KeysPage.h"
#include "mobile/keys/LoginDetailPage.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/TextAreaRow.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/KeptPoint.h"
#include "tests/support/OwnerAnswers.h"
#include "tests/support/Picture.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace mobile::keys {
namespace {

using ::keys::KeyActions::NewKeyPair;

void settle()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QString outputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

struct Pairs {
    NewKeyPair ed, edLocked;
};

class PhoneKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
        pairs = new Pairs;
        pairs->ed = testing_support::awaitTask(
            ::keys::KeyActions::generateKeyPair(QStringLiteral("ed25519"), std::nullopt, QStringLiteral("laptop")));
        pairs->edLocked = testing_support::awaitTask(
            ::keys::KeyActions::generateKeyPair(QStringLiteral("ed25519"), QStringLiteral("secret phrase"), QString()));
    }
    void SetUp() override
    {
        ASSERT_TRUE(support.isValid());
        qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
        appdata::DevicePrefs::shared().listViews2.clear();
        appdata::DevicePrefs::shared().autoSave = false;
        controller = std::make_unique<app::AppController>(data);
        ::keys::RevealGate::lockIsSet() = [](const app::AppLock *) { return false; };
    }
    void TearDown() override
    {
        window.reset();
        settle();
        controller.reset();
        appdata::DevicePrefs::shared().listViews2.clear();
        appdata::DevicePrefs::shared().autoSave = true;
    }

    std::shared_ptr<vault::SshKey> addKey(const QString &label, const NewKeyPair &pair,
                                          std::optional<QString> vaultId = std::nullopt)
    {
        auto key = std::make_shared<vault::SshKey>();
        key->label = label;
        key->privateKey = pair.privateKey;
        key->publicKey = pair.publicKey;
        key->vaultId = std::move(vaultId);
        data.keys.push_back(key);
        return key;
    }
    std::shared_ptr<vault::Identity> addLogin(const QString &label, const QString &user,
                                              std::optional<QString> keyId = std::nullopt,
                                              std::optional<QString> vaultId = std::nullopt)
    {
        auto login = std::make_shared<vault::Identity>();
        login->label = label;
        login->username = user;
        login->keyId = std::move(keyId);
        login->isVisible = true;
        login->vaultId = std::move(vaultId);
        data.identities.push_back(login);
        return login;
    }
    std::shared_ptr<vault::Host> addHost(const QString &label, std::optional<QString> loginId,
                                         std::optional<QString> groupId = std::nullopt)
    {
        auto host = std::make_shared<vault::Host>();
        host->label = label;
        host->address = label + QStringLiteral(".example");
        host->ssh.identityId = std::move(loginId);
        host->groupId = std::move(groupId);
        data.hosts.push_back(host);
        return host;
    }
    void show(QWidget *first, kit::Brightness brightness = kit::Brightness::light)
    {
        window = std::make_unique<QWidget>();
        window->resize(390, 760);
        Ws::setBrightness(window.get(), brightness);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new PhoneNavigator;
        column->addWidget(navigator);
        navigator->push(first);
        window->show();
        settle();
    }
    KeysPage &showKeys(kit::Brightness brightness = kit::Brightness::light)
    {
        show(keysPage(*controller), brightness);
        page = static_cast<KeysPage *>(navigator->top());
        return *page;
    }
    template<class W> W *find(const QString &name) const { return window->findChild<W *>(name); }
    QStringList sectionTitles() const
    {
        QStringList out;
        for (auto *header : window->findChildren<hosts::VaultSectionHeader *>())
            if (header->isVisible()) out << header->title() + QLatin1Char('/') + QString::number(header->count());
        return out;
    }
    hosts::VaultCard *card(const QString &name) const { return find<hosts::VaultCard>(name); }
    void search(const QString &text)
    {
        page->searchField()->setText(text);
        page->rebuildNow();
        settle();
    }
    void tap(const QString &name)
    {
        auto *press = find<PhonePress>(name);
        if (auto *row = find<ValueRow>(name)) press = row->tile();
        ASSERT_TRUE(press) << name.toStdString();
        press->click();
        settle();
    }

    static inline Pairs *pairs = nullptr;
    QTemporaryDir support;
    testing_support::KeptPoint<::keys::OwnerConfirmation> keptOwner{::keys::ownerConfirmation()};
    vault::AppData data;
    std::unique_ptr<app::AppController> controller;
    std::unique_ptr<QWidget> window;
    PhoneNavigator *navigator = nullptr;
    KeysPage *page = nullptr;
};

TEST_F(PhoneKeys, ListsKeysAndLoginsWithTheirUsesAndTitles)
{
    const auto laptop = addKey(QStringLiteral("laptop"), pairs->ed);
    const auto spare = addKey(QStringLiteral("spare"), pairs->edLocked);
    const auto admin = addLogin(QStringLiteral("admin"), QStringLiteral("root"), laptop->id);
    addLogin(QStringLiteral("idle"), QStringLiteral("nobody"), spare->id); // no host uses it
    auto blank = addLogin(QString(), QString());
    blank->password = QStringLiteral("pw");
    addLogin(QString(), QStringLiteral("deploy"));
    auto away = addLogin(QStringLiteral("away"), QStringLiteral("ops"));
    away->elsewhere = true;
    auto hidden = addLogin(QStringLiteral("hidden"), QStringLiteral("x"));
    hidden->isVisible = false;
    auto group = std::make_shared<vault::HostGroup>();
    group->label = QStringLiteral("web");
    group->ssh.identityId = admin->id;
    data.groups.push_back(group);
    for (const char *name : {"a", "b", "c"}) addHost(QString::fromLatin1(name), admin->id);
    addHost(QStringLiteral("d"), std::nullopt, group->id); // through its group's login
    showKeys();

    EXPECT_EQ(sectionTitles(), (QStringList{QStringLiteral("Keys/2"), QStringLiteral("Saved logins/5")}));
    // Tiles: the use count at the end, announced by its label.
    const auto countOf = [this](const QString &name) {
        auto *tile = card(name);
        if (!tile) return QString();
        for (auto *text : tile->findChildren<TextBlock *>())
            if (!text->accessibleName().isEmpty()) return text->accessibleName();
        return QString();
    };
    EXPECT_EQ(countOf(QStringLiteral("keyrow-laptop")), QStringLiteral("Used on 4 servers"));
    EXPECT_EQ(countOf(QStringLiteral("keyrow-spare")), QStringLiteral("Not used"));
    EXPECT_EQ(countOf(QStringLiteral("loginrow-admin")), QStringLiteral("4 servers"));
    EXPECT_FALSE(card(QStringLiteral("loginrow-hidden")));

    // Rows: titles and what each login signs in with.
    vault::ListChoices::set(vault::ListKind::keys(), vault::ItemView::list, std::nullopt, std::nullopt);
    page->rebuildNow();
    settle();
    struct Case {
        QString key, title, subtitle;
    };
    QStringList seen;
    for (auto *c : window->findChildren<hosts::VaultCard *>())
        seen << c->objectName() + QLatin1Char('|') + c->parts().title + QLatin1Char('|') + c->parts().subtitle;
    for (const Case &c : std::vector<Case>{
             {QStringLiteral("loginrow-admin"), QStringLiteral("admin"), QStringLiteral("root · laptop")},
             {QStringLiteral("loginrow-"), QStringLiteral("New login"), QStringLiteral("Password")},
             {QStringLiteral("loginrow-"), QStringLiteral("deploy"), QStringLiteral("None")},
             {QStringLiteral("loginrow-away"), QStringLiteral("away"), QStringLiteral("ops · Password")},
         }) {
        EXPECT_TRUE(seen.contains(c.key + QLatin1Char('|') + c.title + QLatin1Char('|') + c.subtitle))
            << c.title.toStdString() << "\n"
            << seen.join(QLatin1Char('\n')).toStdString();
    }
    auto *laptopRow = card(QStringLiteral("keyrow-laptop"));
    ASSERT_TRUE(laptopRow);
    EXPECT_TRUE(laptopRow->parts().subtitle.startsWith(QStringLiteral("Ed25519  SHA256:")));
    EXPECT_TRUE(laptopRow->parts().subtitle.endsWith(QChar(0x2026)));
    EXPECT_EQ(laptopRow->parts().subtitle.size(), QStringLiteral("Ed25519  SHA256:").size() + 12 + 1);
}

TEST_F(PhoneKeys, SearchGroupingAndTheEmptyPage)
{
    showKeys();
    EXPECT_TRUE(find<QWidget>(QStringLiteral("keys-empty")));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("keys-empty-generate")));
    EXPECT_FALSE(page->searchField()->isVisibleTo(window.get()));

    addKey(QStringLiteral("laptop"), pairs->ed);
    auto bare = std::make_shared<vault::SshKey>();
    bare->label = QStringLiteral("bare");
    bare->privateKey = pairs->ed.privateKey;
    data.keys.push_back(bare);
    addLogin(QStringLiteral("admin"), QStringLiteral("root"));
    data.changed();
    settle();
    EXPECT_FALSE(find<QWidget>(QStringLiteral("keys-empty")));
    struct Case {
        QString query;
        QStringList sections;
    };
    for (const Case &c : std::vector<Case>{
             {QString(), {QStringLiteral("Keys/2"), QStringLiteral("Saved logins/1")}},
             {QStringLiteral("ED25519"), {QStringLiteral("Keys/1")}},
             {QStringLiteral("root"), {QStringLiteral("Saved logins/1")}},
             {QStringLiteral("nothing here"), {}},
         }) {
        search(c.query);
        EXPECT_EQ(sectionTitles(), c.sections) << c.query.toStdString();
    }
    EXPECT_TRUE(find<QWidget>(QStringLiteral("keys-no-match")));
    EXPECT_TRUE(page->searchField()->isVisibleTo(window.get()));

    // By type: a key without a public key stands under "Key"; logins are never grouped.
    search(QString());
    vault::ListChoices::set(vault::ListKind::keys(), std::nullopt, std::nullopt, vault::ItemGroupBy::type);
    page->rebuildNow();
    settle();
    EXPECT_EQ(sectionTitles(),
              (QStringList{QStringLiteral("Ed25519/1"), QStringLiteral("Key/1"), QStringLiteral("Saved logins/1")}));
}

TEST_F(PhoneKeys, ReadOnlyItemsOpenNeitherByTapNorSwipe)
{
    vault::VaultRef mine;
    mine.id = QStringLiteral("p");
    mine.kind = QStringLiteral("personal");
    mine.role = QStringLiteral("Owner");
    vault::VaultRef theirs;
    theirs.id = QStringLiteral("ro");
    theirs.kind = QStringLiteral("shared");
    theirs.name = QStringLiteral("Ops");
    theirs.role = QStringLiteral("Member");
    data.setVaults({mine, theirs});
    addKey(QStringLiteral("theirs"), pairs->ed, QStringLiteral("ro"));
    addKey(QStringLiteral("mine"), pairs->ed, QStringLiteral("p"));
    ASSERT_FALSE(data.canWriteIn(QStringLiteral("ro")));
    showKeys();
    auto *theirsCard = card(QStringLiteral("keyrow-theirs"));
    ASSERT_TRUE(theirsCard);
    EXPECT_FALSE(theirsCard->parts().onTap);
    EXPECT_FALSE(find<QWidget>(QStringLiteral("key-swipe-theirs")));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("key-swipe-mine")));
    theirsCard->click();
    settle();
    EXPECT_EQ(navigator->depth(), 1);
    tap(QStringLiteral("keyrow-mine"));
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_TRUE(dynamic_cast<KeyDetailPage *>(navigator->top()));
}

TEST_F(PhoneKeys, KeyPageChecksThePrivateKeyThroughTheCore)
{
    auto key = std::make_shared<vault::SshKey>();
    data.keys.push_back(key);
    auto *detail = new KeyDetailPage(*controller, key);
    show(detail);
    auto *privateField = find<TextAreaRow>(QStringLiteral("key-private"));
    ASSERT_TRUE(privateField); // a new key shows its empty field
    const auto typePrivate = [&](const QString &text) {
        privateField->setPlainText(text);
        settle();
        // The inspection runs on a worker: its answer comes as an event, after a bcrypt derivation
        // that takes seconds on a busy machine.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return detail->privateNote() != QStringLiteral("Checking the key…"); }, 60000));
    };
    auto *note = find<TextBlock>(QStringLiteral("key-private-note"));
    ASSERT_TRUE(note);

    typePrivate(pairs->edLocked.privateKey);
    EXPECT_EQ(detail->privateNote(), QStringLiteral("This key needs its passphrase"));
    // The derived public key fills the empty public key, from the key's own header.
    EXPECT_EQ(key->publicKey.section(QLatin1Char(' '), 0, 1),
              pairs->edLocked.publicKey.section(QLatin1Char(' '), 0, 1));
    auto *pass = find<FieldRow>(QStringLiteral("key-passphrase"));
    ASSERT_TRUE(pass);
    QTest::keyClicks(pass->field(), QStringLiteral("secret phrase"));
    settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return detail->privateNote().isEmpty(); }, 60000));
    EXPECT_EQ(detail->privateNote(), QString());
    EXPECT_EQ(key->passphrase, QStringLiteral("secret phrase"));

    typePrivate(QStringLiteral("not a key at all"));
    EXPECT_EQ(detail->privateNote(), QStringLiteral("Incorrect format"));
    // A name with no key material reads "Required".
    typePrivate(QString());
    key->publicKey.clear();
    QTest::keyClicks(find<FieldRow>(QStringLiteral("key-name"))->field(), QStringLiteral("named"));
    settle();
    EXPECT_EQ(detail->privateNote(), QStringLiteral("Required"));
    EXPECT_EQ(key->label, QStringLiteral("named"));
}

TEST_F(PhoneKeys, StoredPrivateKeyShowsOnlyWhenTheAppLockAgrees)
{
    const auto key = addKey(QStringLiteral("laptop"), pairs->ed);
    struct Case {
        bool lockSet;
        bool lockAnswers;
        bool shown;
    };
    for (const Case &c : std::vector<Case>{{false, false, true}, {true, false, false}, {true, true, true}}) {
        int asked = 0;
        ::keys::RevealGate::lockIsSet() = [set = c.lockSet](const app::AppLock *) { return set; };
        ::keys::ownerConfirmation().provide<testing_support::OwnerAnswers>(
            [&asked, answer = c.lockAnswers](QString) -> QCoro::Task<bool> {
                ++asked;
                co_return answer;
            });
        auto *detail = new KeyDetailPage(*controller, key);
        show(detail);
        // A stored key is hidden at first.
        EXPECT_FALSE(find<TextAreaRow>(QStringLiteral("key-private")));
        tap(QStringLiteral("key-reveal"));
        EXPECT_EQ(asked, c.lockSet ? 1 : 0);
        EXPECT_EQ(detail->revealed(), c.shown);
        auto *field = find<TextAreaRow>(QStringLiteral("key-private"));
        EXPECT_EQ(field != nullptr, c.shown);
        if (field) {
            EXPECT_EQ(field->toPlainText(), key->privateKey);
        }
        window.reset();
        settle();
    }
}

TEST_F(PhoneKeys, AddedItemsLeftBlankAreDroppedOnClose)
{
    addKey(QStringLiteral("laptop"), pairs->ed);
    showKeys();
    const size_t keys = data.keys.size(), logins = data.identities.size();
    // What "Add existing key" and "New login" make, opened and left at once.
    auto key = std::make_shared<vault::SshKey>();
    data.keys.push_back(key);
    page->openKey(key);
    settle();
    ASSERT_EQ(navigator->depth(), 2);
    auto *title = find<QWidget>(QStringLiteral("key-page"));
    ASSERT_TRUE(title);
    navigator->pop();
    settle();
    EXPECT_EQ(data.keys.size(), keys);
    auto login = std::make_shared<vault::Identity>();
    login->isVisible = true;
    data.identities.push_back(login);
    page->openLogin(login);
    settle();
    navigator->pop();
    settle();
    EXPECT_EQ(data.identities.size(), logins);
}

TEST_F(PhoneKeys, GenerationStoresTheCoresKeyInTheVaultGiven)
{
    show(new QWidget);
    FittedSheet *sheet = GenerateKeySheet::open(navigator->top(), *controller, QStringLiteral("ops"));
    settle();
    auto *generate = window->findChild<GenerateKeySheet *>();
    ASSERT_TRUE(sheet && generate);
    // The type page lists the seven kinds; choosing one goes back with it.
    tap(QStringLiteral("generate-type"));
    auto *options = window->findChild<OptionsPage *>();
    ASSERT_TRUE(options);
    EXPECT_EQ(options->tiles().size(), 7u);
    tap(QStringLiteral("generate-kind-ecdsa256"));
    EXPECT_EQ(generate->kind(), QStringLiteral("ecdsa256"));
    QTest::keyClicks(find<FieldRow>(QStringLiteral("generate-name"))->field(), QStringLiteral("ci"));
    testing_support::awaitTask(generate->generate());
    settle();
    ASSERT_EQ(data.keys.size(), 1u);
    const auto &key = data.keys.front();
    EXPECT_EQ(key->label, QStringLiteral("ci"));
    EXPECT_EQ(key->vaultId, QStringLiteral("ops"));
    EXPECT_FALSE(key->passphrase);
    EXPECT_TRUE(key->publicKey.startsWith(QStringLiteral("ecdsa-sha2-nistp256 "))) << key->publicKey.toStdString();
    EXPECT_TRUE(key->privateKey.contains(QStringLiteral("BEGIN OPENSSH PRIVATE KEY")));
    EXPECT_FALSE(window->findChild<GenerateKeySheet *>() && window->findChild<GenerateKeySheet *>()->isVisible());
}

TEST_F(PhoneKeys, LoginPageChoosesAKeyOfItsOwnVault)
{
    vault::VaultRef mine;
    mine.id = QStringLiteral("p");
    mine.kind = QStringLiteral("personal");
    mine.role = QStringLiteral("Owner");
    vault::VaultRef ops;
    ops.id = QStringLiteral("ops");
    ops.kind = QStringLiteral("shared");
    ops.name = QStringLiteral("Ops");
    ops.role = QStringLiteral("Owner");
    data.setVaults({mine, ops});
    const auto personal = addKey(QStringLiteral("personal"), pairs->ed, QStringLiteral("p"));
    const auto shared = addKey(QStringLiteral("shared"), pairs->ed, QStringLiteral("ops"));
    auto login = addLogin(QStringLiteral("admin"), QStringLiteral("root"), QStringLiteral("gone"), QStringLiteral("p"));
    login->elsewhere = true;
    auto *detail = new LoginDetailPage(*controller, login);
    show(detail);
    EXPECT_EQ(detail->keyText(), QStringLiteral("Unnamed key")); // a key id naming no key
    auto *password = find<FieldRow>(QStringLiteral("login-password"));
    ASSERT_TRUE(password);
    EXPECT_TRUE(password->field()->placeholderText().startsWith(QStringLiteral("On another device")));
    QTest::keyClicks(password->field(), QStringLiteral("pw"));
    settle();
    EXPECT_FALSE(login->elsewhere);
    EXPECT_EQ(login->password, QStringLiteral("pw"));
    password->field()->selectAll();
    QTest::keyClick(password->field(), Qt::Key_Backspace);
    settle();
    EXPECT_FALSE(login->password);
    EXPECT_FALSE(login->elsewhere);

    tap(QStringLiteral("login-key"));
    auto *options = window->findChild<OptionsPage *>();
    ASSERT_TRUE(options);
    QStringList keys;
    for (QWidget *tile : options->tiles()) keys << tile->objectName();
    EXPECT_EQ(
        keys,
        (QStringList{QStringLiteral("login-key-choice-none"), QStringLiteral("login-key-choice-") + personal->id}));
    tap(QStringLiteral("login-key-choice-") + personal->id);
    EXPECT_EQ(login->keyId, personal->id);
    EXPECT_NE(login->keyId, shared->id);
    EXPECT_EQ(find<LoginDetailPage>(QStringLiteral("login-page"))->keyText(), QStringLiteral("personal"));
}

TEST_F(PhoneKeys, Screenshots)
{
    const auto laptop = addKey(QStringLiteral("laptop"), pairs->ed);
    addKey(QStringLiteral("ci-deploy"), pairs->edLocked);
    const auto admin = addLogin(QStringLiteral("admin"), QStringLiteral("root"), laptop->id);
    addLogin(QStringLiteral("backup"), QStringLiteral("backup"));
    for (const char *name : {"a", "b"}) addHost(QString::fromLatin1(name), admin->id);
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        for (const auto view : {vault::ItemView::tiles, vault::ItemView::list}) {
            vault::ListChoices::set(vault::ListKind::keys(), view, std::nullopt, std::nullopt);
            showKeys(brightness);
            const QString name = (view == vault::ItemView::tiles ? QStringLiteral("phone-keys-tiles")
                                                                 : QStringLiteral("phone-keys-list")) +
                suffix;
            const QImage shot = window->grab().toImage();
            EXPECT_TRUE(shot.save(outputPath(name)));
            // A key's and a login's card: readable, apart, and as tiles set off from the page.
            auto *key = card(QStringLiteral("keyrow-laptop"));
            auto *login = card(QStringLiteral("loginrow-admin"));
            EXPECT_TRUE(qv::test::apart(window.get(), key, login)) << name.toStdString();
            for (QWidget *shown : {key, login}) {
                EXPECT_TRUE(qv::test::legible(shot, window.get(), shown)) << name.toStdString();
                if (view == vault::ItemView::tiles) {
                    EXPECT_TRUE(qv::test::standsOut(shot, window.get(), shown)) << name.toStdString();
                }
            }
            window.reset();
            settle();
        }
        show(new KeyDetailPage(*controller, laptop), brightness);
        const QImage keyShot = window->grab().toImage();
        EXPECT_TRUE(keyShot.save(outputPath(QStringLiteral("phone-key-page") + suffix)));
        EXPECT_TRUE(
            qv::test::legible(keyShot, window.get(), qv::test::withText(window.get(), QStringLiteral("laptop"))))
            << suffix.toStdString();
        window.reset();
        settle();
        show(new LoginDetailPage(*controller, admin), brightness);
        const QImage loginShot = window->grab().toImage();
        EXPECT_TRUE(loginShot.save(outputPath(QStringLiteral("phone-login-page") + suffix)));
        EXPECT_TRUE(
            qv::test::legible(loginShot, window.get(), qv::test::withText(window.get(), QStringLiteral("admin"))))
            << suffix.toStdString();
        window.reset();
        settle();
        show(new QWidget, brightness);
        GenerateKeySheet::open(navigator->top(), *controller, std::nullopt);
        settle();
        const QImage sheetShot = window->grab().toImage();
        EXPECT_TRUE(sheetShot.save(outputPath(QStringLiteral("phone-generate-key") + suffix)));
        EXPECT_TRUE(qv::test::everyTextLegible(sheetShot, window.get(), window->findChild<FittedSheet *>()))
            << suffix.toStdString();
        window.reset();
        settle();
    }
}

} // namespace
} // namespace mobile::keys
