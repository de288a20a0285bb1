// The desktop keychain page over a real controller, its key texts read by the real core library.

#include "app/keys/KeychainPage.h"
#include "app/forms/DeskParts.h"
#include "app/hosts/ImportHosts.h"
#include "app/keys/GenerateKeyDialog.h"
#include "app/keys/KeyForms.h"
#include "app/keys/KeychainRequests.h"
#include "app/keys/SecurityKeyDialogs.h"
#include "app/keys/service/DeviceKeys.h"
#include "app/keys/views/KeyFileDialog.h"
#include "app/keys/views/RevealGate.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/DeskTiles.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/Inspector.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Motion.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sessions/AppController.h"
#include "app/workspace/DesktopMenu.h"
#include "core_api/Zelvik.h"
#include "data/DevicePrefs.h"
#include "data/keys/KeyActions.h"
#include "data/keys/KeyInspections.h"
#include "data/keys/KeyNotes.h"
#include "data/keys/KeyTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/ListChoices.h"
#include "data/vault/SecretRefs.h"
#include "data/vault/SshKey.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/KeptPoint.h"
#include "tests/support/OwnerAnswers.h"
#include "tests/support/Picture.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QtEndian>

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cstdlib>

namespace keys {
namespace {

// An Ed25519 and an RSA-3072 key pair made once by the core for all tests.
struct Pairs {
    KeyActions::NewKeyPair ed, rsa, edLocked;
};

void settle()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QString typeAndBlob(const QString &line) { return line.section(QLatin1Char(' '), 0, 1); }

// The OpenSSH key file with the bcrypt rounds of its header set as a crafted file would ask.
QString withRounds(const QString &armoured, quint32 rounds)
{
    const QString begin = QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----"),
                  end = QStringLiteral("-----END OPENSSH PRIVATE KEY-----");
    const qsizetype from = armoured.indexOf(begin) + begin.size(), to = armoured.indexOf(end);
    QByteArray bytes = QByteArray::fromBase64(armoured.mid(from, to - from).toLatin1());
    const auto length = [&bytes](qsizetype at) { return qFromBigEndian<quint32>(bytes.constData() + at); };
    qsizetype at = qsizetype(qstrlen("openssh-key-v1")) + 1;
    at += 4 + length(at); // cipher
    at += 4 + length(at); // kdf
    at += 4;              // the options' length, then the salt and the rounds
    at += 4 + length(at);
    qToBigEndian<quint32>(rounds, bytes.data() + at);
    return begin + QLatin1Char('\n') + QString::fromLatin1(bytes.toBase64()) + QLatin1Char('\n') + end +
        QLatin1Char('\n');
}

QString outputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

class Keychain : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
        pairs = new Pairs;
        pairs->ed = testing_support::awaitTask(
            KeyActions::generateKeyPair(QStringLiteral("ed25519"), std::nullopt, QStringLiteral("laptop")));
        pairs->rsa = testing_support::awaitTask(
            KeyActions::generateKeyPair(QStringLiteral("rsa3072"), std::nullopt, QStringLiteral("ci")));
        pairs->edLocked = testing_support::awaitTask(
            KeyActions::generateKeyPair(QStringLiteral("ed25519"), QStringLiteral("secret phrase"), QString()));
    }
    void SetUp() override
    {
        ASSERT_TRUE(support.isValid());
        qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
        appdata::DevicePrefs::shared().listViews2.clear();
        controller = std::make_unique<app::AppController>(data);
        RevealGate::lockIsSet() = [](const app::AppLock *) { return false; };
    }
    void TearDown() override
    {
        window.reset();
        settle();
        controller.reset();
        kit::parkedEditors().clear();
        appdata::DevicePrefs::shared().listViews2.clear();
    }

    std::shared_ptr<vault::SshKey> addKey(const QString &label, const KeyActions::NewKeyPair &pair)
    {
        auto key = std::make_shared<vault::SshKey>();
        key->label = label;
        key->privateKey = pair.privateKey;
        key->publicKey = pair.publicKey;
        data.keys.push_back(key);
        return key;
    }
    std::shared_ptr<vault::Identity> addLogin(const QString &label, const QString &user,
                                              std::optional<QString> password = std::nullopt,
                                              std::optional<QString> keyId = std::nullopt)
    {
        auto login = std::make_shared<vault::Identity>();
        login->label = label;
        login->username = user;
        login->password = std::move(password);
        login->keyId = std::move(keyId);
        login->isVisible = true;
        data.identities.push_back(login);
        return login;
    }
    void useRows()
    {
        vault::ListChoices::set(vault::ListKind::keys(), vault::ItemView::list, std::nullopt, std::nullopt);
    }

    KeychainPage &show(QSize size = QSize(1100, 640))
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        page = new KeychainPage(*controller);
        column->addWidget(page);
        window->show();
        settle();
        return *page;
    }
    QStringList shownIds() const
    {
        QStringList out;
        for (const auto &section : page->sections())
            for (const auto &item : section.items) out << item.id();
        return out;
    }
    template<class W> W *find(const QString &name) const { return window->findChild<W *>(name); }

    static inline Pairs *pairs = nullptr;
    QTemporaryDir support;
    testing_support::KeptPoint<keys::OwnerConfirmation> keptOwner{keys::ownerConfirmation()};
    vault::AppData data;
    std::unique_ptr<app::AppController> controller;
    std::unique_ptr<QWidget> window;
    KeychainPage *page = nullptr;
};

TEST_F(Keychain, ColumnsFollowTheWidth)
{
    struct Case {
        int width;
        bool anyNote;
        KeychainColumns expected;
    };
    for (const Case &c : std::vector<Case>{{479, true, {false, false, false}},
                                           {480, true, {true, false, false}},
                                           {679, true, {true, false, false}},
                                           {680, true, {true, true, false}},
                                           {860, false, {true, true, false}},
                                           {860, true, {true, true, true}}}) {
        EXPECT_EQ(KeychainColumns::forWidth(c.width, c.anyNote), c.expected) << c.width;
    }
    // The page's rows view at each width.
    addKey(QStringLiteral("laptop"), pairs->ed);
    useRows();
    show(QSize(470, 400));
    EXPECT_EQ(page->width(), 470) << window->minimumSizeHint().width();
    EXPECT_EQ(page->columns(), (KeychainColumns{false, false, false}));
    for (const auto &[width, expected] : std::vector<std::pair<int, KeychainColumns>>{
             {500, {true, false, false}}, {700, {true, true, false}}, {900, {true, true, page->view().anyNote()}}}) {
        window->resize(width, 400);
        settle();
        EXPECT_EQ(page->columns(), expected) << width;
    }
    EXPECT_TRUE(find<QWidget>(QStringLiteral("keys-header")));
}

TEST_F(Keychain, SearchMatchesEveryWordInLabelsTypesAndLogins)
{
    const auto prod = addKey(QStringLiteral("Prod"), pairs->rsa);
    const auto prodRsa = addKey(QStringLiteral("prod-rsa"), pairs->ed);
    const auto laptop = addKey(QStringLiteral("laptop"), pairs->ed);
    const auto deploy = addLogin(QStringLiteral("deploy"), QStringLiteral("ci"), QStringLiteral("pw"));
    const auto admin = addLogin(QStringLiteral("admin"), QStringLiteral("root"), std::nullopt, laptop->id);
    auto hidden = addLogin(QStringLiteral("hidden"), QStringLiteral("x"), QStringLiteral("pw"));
    hidden->isVisible = false;
    show();
    struct Case {
        QString query;
        QStringList ids;
    };
    for (const Case &c : std::vector<Case>{
             {QString(), {laptop->id, prod->id, prodRsa->id, admin->id, deploy->id}},
             {QStringLiteral("prod rsa"), {prod->id, prodRsa->id}},
             {QStringLiteral("  RSA   prod "), {prod->id, prodRsa->id}},
             {QStringLiteral("password"), {deploy->id}},
             {QStringLiteral("laptop"), {laptop->id, admin->id}}, // the login's key name
             {QStringLiteral("ed25519"), {laptop->id, prodRsa->id}},
             {QStringLiteral("nothing here"), {}},
         }) {
        page->setQuery(c.query);
        EXPECT_EQ(shownIds(), c.ids) << c.query.toStdString();
    }
    // No match: the page keeps its search field and shows the no-match view.
    EXPECT_TRUE(find<QWidget>(QStringLiteral("keys-search")));
    EXPECT_TRUE(page->sections().empty());
}

TEST_F(Keychain, LoginTilesEndWithTheirUseCountBesideAKeyOrPassword)
{
    const auto laptop = addKey(QStringLiteral("laptop"), pairs->ed);
    const auto withKey = addLogin(QStringLiteral("admin"), QStringLiteral("root"), std::nullopt, laptop->id);
    const auto withPassword = addLogin(QStringLiteral("deploy"), QStringLiteral("ci"), QStringLiteral("pw"));
    const auto plain = addLogin(QStringLiteral("plain"), QStringLiteral("me"));
    auto host = std::make_shared<vault::Host>();
    host->address = QStringLiteral("web.example");
    host->ssh.identityId = withKey->id;
    data.hosts.push_back(host);
    show();
    struct Case {
        std::shared_ptr<vault::Identity> login;
        std::optional<QString> count; // none: the footer itself tells the use count
    };
    for (const Case &c : std::vector<Case>{{withKey, QStringLiteral("1 server")},
                                           {withPassword, QStringLiteral("Not used")},
                                           {plain, std::nullopt}}) {
        ASSERT_TRUE(find<kit::DeskTile>(QStringLiteral("login-") + c.login->id)) << c.login->label.toStdString();
        auto *count = find<kit::ElidedText>(QStringLiteral("login-uses-") + c.login->id);
        if (!c.count) {
            EXPECT_FALSE(count) << c.login->label.toStdString();
            continue;
        }
        ASSERT_TRUE(count) << c.login->label.toStdString();
        EXPECT_EQ(count->text(), *c.count);
    }
}

TEST_F(Keychain, EmptyPageHasOnlyNewKey)
{
    show();
    EXPECT_TRUE(find<QWidget>(QStringLiteral("keys-empty")));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("keys-new")));
    EXPECT_FALSE(find<QWidget>(QStringLiteral("keys-search")));
}

TEST_F(Keychain, LabelsAndNotesComeOncePerChangeOfTheData)
{
    addKey(QStringLiteral("a"), pairs->rsa);
    EXPECT_EQ(keyTypeLabel(pairs->rsa.publicKey), QStringLiteral("RSA 3072"));
    EXPECT_EQ(keyTypeLabel(pairs->ed.publicKey), QStringLiteral("Ed25519"));
    EXPECT_EQ(shortFingerprint(pairs->ed.publicKey).size(), 23);
    EXPECT_EQ(keyFingerprint(pairs->ed.publicKey).size(), 50) << "SHA256: and all 43 characters";
    EXPECT_TRUE(keyFingerprint(pairs->ed.publicKey).startsWith(shortFingerprint(pairs->ed.publicKey)));
    EXPECT_EQ(shortFingerprint(QStringLiteral("ssh-ed25519")), QString());
    EXPECT_EQ(shortFingerprint(QStringLiteral("ssh-ed25519 not*base64")), QString());
    show();
    const int before = keyInspectionCalls();
    // Typing in the search field and drawing the list again never inspect a private key.
    for (const QString &q : {QStringLiteral("a"), QStringLiteral("ab"), QString()}) page->setQuery(q);
    EXPECT_EQ(keyInspectionCalls(), before);
}

TEST_F(Keychain, APageOpenedAgainShowsTheDataAsItIsNow)
{
    // The pages of one vault share what they work out; a change made while no page is open
    // must still reach the next one.
    const auto first = addKey(QStringLiteral("first"), pairs->ed);
    show();
    EXPECT_EQ(shownIds(), QStringList{first->id});
    window.reset();
    const auto second = addKey(QStringLiteral("second"), pairs->rsa);
    Q_EMIT data.updated();
    show();
    EXPECT_EQ(shownIds().size(), 2);
    EXPECT_TRUE(shownIds().contains(second->id));
    EXPECT_EQ(page->view().typeLabel({second, nullptr}), QStringLiteral("RSA 3072"));
}

TEST_F(Keychain, StoredPrivateKeyStaysHiddenUntilTheAppLockAgrees)
{
    const auto key = addKey(QStringLiteral("laptop"), pairs->ed);
    show();
    struct Case {
        bool lockSet;
        std::optional<bool> lockAnswers; // none: the lock's check is not available
        bool shown;
    };
    for (const Case &c : std::vector<Case>{
             {false, std::nullopt, true}, {true, true, true}, {true, false, false}, {true, std::nullopt, false}}) {
        SCOPED_TRACE(testing::Message() << "lock " << c.lockSet << " answers " << c.lockAnswers.value_or(-1));
        page->revealed().clear();
        int asked = 0;
        RevealGate::lockIsSet() = [set = c.lockSet](const app::AppLock *) { return set; };
        if (c.lockAnswers) {
            keys::ownerConfirmation().provide<testing_support::OwnerAnswers>(
                [&asked, answer = *c.lockAnswers](QString) -> QCoro::Task<bool> {
                    ++asked;
                    co_return answer;
                });
        } else {
            keys::ownerConfirmation().provide(nullptr);
        }
        page->rebuild();
        testing_support::awaitTask(page->openItem({key, nullptr}));
        settle();
        page->rebuild(true);
        settle();
        auto *showButton = find<kit::ButtonFrame>(QStringLiteral("key-private-show"));
        ASSERT_TRUE(showButton);
        EXPECT_FALSE(find<kit::Field>(QStringLiteral("key-private")));
        showButton->click();
        settle();
        EXPECT_EQ(bool(find<kit::Field>(QStringLiteral("key-private"))), c.shown);
        EXPECT_EQ(asked, c.lockSet && c.lockAnswers ? 1 : 0);
        testing_support::awaitTask(page->select({nullptr, nullptr}));
        page->revealed().clear();
    }
}

TEST_F(Keychain, KeyFormTellsTheInspectionAndFillsThePublicKey)
{
    vault::SshKey key;
    struct Case {
        QString privateKey;
        std::optional<QString> passphrase;
        QString problem;
        QString publicKey;
    };
    const QString edPublic = pairs->ed.publicKey.section(QLatin1Char(' '), 0, 1);
    const QString lockedPublic = pairs->edLocked.publicKey.section(QLatin1Char(' '), 0, 1);
    for (const Case &c : std::vector<Case>{
             {pairs->ed.privateKey, std::nullopt, QString(), edPublic},
             {pairs->edLocked.privateKey, std::nullopt, QStringLiteral("This key needs its passphrase"), lockedPublic},
             {pairs->edLocked.privateKey, QStringLiteral("wrong"), QStringLiteral("This key needs its passphrase"),
              lockedPublic},
             {pairs->edLocked.privateKey, QStringLiteral("secret phrase"), QString(), lockedPublic},
             {pairs->ed.publicKey, std::nullopt, QStringLiteral("Incorrect format"), QString()},
         }) {
        key.privateKey = c.privateKey;
        key.passphrase = c.passphrase;
        key.publicKey.clear();
        EXPECT_EQ(inspectForForm(key, QStringLiteral("en")), c.problem);
        EXPECT_EQ(key.publicKey, c.publicKey);
    }
    // A typed public key with a comment that agrees with the derived one stays as typed.
    key.privateKey = pairs->ed.privateKey;
    key.passphrase.reset();
    key.publicKey = edPublic + QStringLiteral("   my comment");
    inspectForForm(key, QStringLiteral("en"));
    EXPECT_EQ(key.publicKey, edPublic + QStringLiteral("   my comment"));
    key.publicKey = pairs->rsa.publicKey;
    inspectForForm(key, QStringLiteral("en"));
    EXPECT_EQ(key.publicKey, edPublic);
    // Asking again for the same text and passphrase does not ask the core again.
    const int calls = keyInspectionCalls();
    inspectForForm(key, QStringLiteral("en"));
    EXPECT_EQ(keyInspectionCalls(), calls);
    // Validity: a key with only a public key may be saved, an unreadable private key not.
    vault::SshKey onlyPublic;
    onlyPublic.publicKey = edPublic;
    EXPECT_TRUE(keyValid(onlyPublic, QStringLiteral("en")));
    vault::SshKey nothing;
    EXPECT_FALSE(keyValid(nothing, QStringLiteral("en")));
    vault::SshKey broken;
    broken.privateKey = QStringLiteral(
        "-----BEGIN OPENSSH PRIVATE KEY-----\nAAAA\n-----END OPENSSH PRIVATE KEY-----\n");
    EXPECT_FALSE(keyValid(broken, QStringLiteral("en")));
}

// The agent page's warning under a key that cannot sign without its passphrase: OpenSSH keys
// never say "ENCRYPTED" in their text, so the core's inspection decides.
TEST_F(Keychain, KeyNeedsPassphraseAsksTheCoreOfKeysWhoseTextDoesNotTell)
{
    ASSERT_FALSE(pairs->edLocked.privateKey.contains(QLatin1String("ENCRYPTED")));
    const std::pair<QString, bool> cases[] = {
        {pairs->ed.privateKey, false},
        {pairs->edLocked.privateKey, true},
        {QStringLiteral("-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\n\nAAAA\n"
                        "-----END RSA PRIVATE KEY-----\n"),
         true},
        {pairs->ed.publicKey, false},
        {QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----\nAAAA\n-----END OPENSSH PRIVATE KEY-----\n"), false},
    };
    for (const auto &[text, needs] : cases) EXPECT_EQ(keyNeedsPassphrase(text), needs) << text.left(60).toStdString();
}

TEST_F(Keychain, LoadingAKeyFile)
{
    auto key = std::make_shared<vault::SshKey>();
    data.keys.push_back(key);
    struct Case {
        QByteArray bytes;
        std::optional<QString> passphrase;
        KeyFileResult result;
    };
    const QByteArray big(KeyActions::maxKeyFileBytes + 1, 'a');
    for (const Case &c :
         std::vector<Case>{{pairs->ed.privateKey.toUtf8(), std::nullopt, KeyFileResult::loaded},
                           {pairs->edLocked.privateKey.toUtf8(), std::nullopt, KeyFileResult::needsPassphrase},
                           {QByteArray("\xff\xfe not text"), std::nullopt, KeyFileResult::notAKey},
                           {big, std::nullopt, KeyFileResult::notAKey},
                           {pairs->ed.publicKey.toUtf8(), std::nullopt, KeyFileResult::notAKey}}) {
        key->label.clear();
        key->privateKey.clear();
        key->publicKey.clear();
        EXPECT_EQ(testing_support::awaitTask(
                      KeyActions::loadKeyText(data, key, QStringLiteral("/home/me/.ssh/id_test"), c.bytes)),
                  c.result);
        if (c.result == KeyFileResult::notAKey) {
            EXPECT_TRUE(key->privateKey.isEmpty());
            EXPECT_TRUE(key->label.isEmpty());
        } else {
            EXPECT_EQ(key->label, QStringLiteral("id_test"));
            EXPECT_FALSE(key->publicKey.isEmpty());
        }
    }
    key->label = QStringLiteral("kept");
    EXPECT_EQ(testing_support::awaitTask(
                  KeyActions::loadKeyText(data, key, QStringLiteral("other"), pairs->ed.privateKey.toUtf8())),
              KeyFileResult::loaded);
    EXPECT_EQ(key->label, QStringLiteral("kept"));
    // A file asking for billions of derivation rounds is refused and leaves the key as it was.
    key->passphrase = QStringLiteral("secret phrase");
    EXPECT_EQ(testing_support::awaitTask(KeyActions::loadKeyText(
                  data, key, QStringLiteral("crafted"), withRounds(pairs->edLocked.privateKey, 0xFFFFFFFFu).toUtf8())),
              KeyFileResult::tooManyRounds);
    EXPECT_EQ(key->privateKey, pairs->ed.privateKey);
}

TEST_F(Keychain, PastedKeysAreInspectedOffTheScreensThread)
{
    const auto key = addKey(QStringLiteral("k"), pairs->ed);
    key->privateKey.clear();
    key->publicKey.clear();
    show();
    testing_support::awaitTask(page->edit({key, nullptr}));
    settle();
    auto *passphrase = find<kit::Field>(QStringLiteral("key-passphrase"));
    ASSERT_TRUE(find<kit::Field>(QStringLiteral("key-private")) && passphrase);
    // A typed passphrase (the one-line field tells only edits by the user).
    QTest::keyClicks(passphrase->findChild<QLineEdit *>(), QStringLiteral("secret phrase"));
    const QString crafted = withRounds(pairs->edLocked.privateKey, 0xFFFFFFFFu);
    settle();
    // Without the bound the worker would run for hours; the screen still only waits for its answer.
    find<kit::Field>(QStringLiteral("key-private"))->setText(crafted);
    const auto problem = [&] {
        auto *label = find<QLabel>(QStringLiteral("key-problem"));
        return label ? label->text() : QStringLiteral("(no line)");
    };
    ASSERT_TRUE(testing_support::spinUntil(
        [&] { return cachedInspection(crafted, QStringLiteral("secret phrase")).has_value(); }));
    settle();
    EXPECT_EQ(problem(), KeyTexts(QStringLiteral("en")).t("tooManyRounds"));
    // A key of the usual rounds opens once its passphrase is typed, its public key filled in.
    find<kit::Field>(QStringLiteral("key-private"))->setText(pairs->edLocked.privateKey);
    auto *edit = dynamic_cast<KeyEdit *>(page->entryEdit());
    ASSERT_TRUE(edit);
    EXPECT_TRUE(testing_support::spinUntil([&] {
        return typeAndBlob(edit->working()->publicKey) == typeAndBlob(pairs->edLocked.publicKey);
    })) << problem().toStdString();
    EXPECT_EQ(edit->working()->passphrase, QStringLiteral("secret phrase"));
}

// A saved passphrase or password held as a reference shows as the mask: the editor never holds
// the reference itself, so neither copy nor the eye can show it.
TEST_F(Keychain, SavedSecretsInTheFormsShowAsTheMaskNotTheirReference)
{
    const QString reference = vault::SecretRefs::marker() + QStringLiteral("not-known-here");
    const auto key = addKey(QStringLiteral("k"), pairs->edLocked);
    // A key without a stored private key opens straight into its fields.
    key->privateKey.clear();
    key->passphrase = reference;
    const auto login = addLogin(QStringLiteral("ops"), QStringLiteral("ops"), reference);
    show();
    struct Case {
        std::function<QCoro::Task<void>()> open;
        QString field;
    };
    for (const Case &c : std::vector<Case>{{[&] {
                                                return page->edit({key, nullptr});
                                            },
                                            QStringLiteral("key-passphrase")},
                                           {[&] {
                                                return page->edit({nullptr, login});
                                            },
                                            QStringLiteral("login-password")}}) {
        SCOPED_TRACE(c.field.toStdString());
        testing_support::awaitTask(c.open());
        settle();
        auto *field = find<kit::Field>(c.field);
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), vault::SecretRefs::mask());
        EXPECT_TRUE(field->keepsReference());
        // The core does not know this reference: revealing gives an empty field, never the text.
        field->toggleHidden();
        EXPECT_EQ(field->text(), QString());
    }
}

TEST_F(Keychain, UseKeyForMakesTheHostsOwnHiddenLogin)
{
    const auto key = addKey(QStringLiteral("k"), pairs->ed);
    auto group = std::make_shared<vault::HostGroup>();
    auto shared = addLogin(QStringLiteral("team"), QStringLiteral("deploy"));
    group->ssh.identityId = shared->id;
    data.groups.push_back(group);
    auto host = std::make_shared<vault::Host>();
    host->address = QStringLiteral("10.0.0.1");
    host->groupId = group->id;
    data.hosts.push_back(host);
    KeyActions::useKeyFor(data, *host, *key);
    const auto own = data.identity(host->ssh.identityId);
    ASSERT_TRUE(own);
    EXPECT_NE(own->id, shared->id);
    EXPECT_FALSE(own->isVisible);
    EXPECT_EQ(own->username, QStringLiteral("deploy"));
    EXPECT_EQ(own->keyId, key->id);
    EXPECT_FALSE(shared->keyId);
}

TEST_F(Keychain, GenerateMakesAKeyAndOpensIt)
{
    vault::ListChoices::set(vault::ListKind::keys(), vault::ItemView::tiles, std::nullopt, std::nullopt);
    show();
    auto flow = page->generate();
    QWidget *dialog = nullptr;
    for (int i = 0; i < 200 && !(dialog = find<QWidget>(QStringLiteral("generate-dialog"))); ++i) settle();
    ASSERT_TRUE(dialog);
    find<kit::Field>(QStringLiteral("generate-name"))->setText(QStringLiteral("new laptop"));
    auto *kind = find<QComboBox>(QStringLiteral("generate-kind"));
    ASSERT_EQ(kind->count(), 7);
    EXPECT_EQ(kind->currentText(), QStringLiteral("Ed25519"));
    kind->setCurrentIndex(1);
    find<kit::ButtonFrame>(QStringLiteral("generate-create"))->click();
    testing_support::awaitTask(std::move(flow));
    settle();
    ASSERT_EQ(data.keys.size(), 1u);
    const auto &made = data.keys.front();
    EXPECT_EQ(made->label, QStringLiteral("new laptop"));
    EXPECT_TRUE(made->publicKey.startsWith(QStringLiteral("ecdsa-sha2-nistp256 ")));
    EXPECT_TRUE(made->publicKey.endsWith(QStringLiteral(" new laptop")));
    EXPECT_FALSE(made->passphrase);
    ASSERT_TRUE(page->entryEdit());
    EXPECT_EQ(page->entryEdit()->stored(), made.get());
    // Its fingerprint whole, as ssh-keygen writes it.
    QTemporaryDir folder;
    QFile pub(folder.filePath(QStringLiteral("made.pub")));
    ASSERT_TRUE(pub.open(QIODevice::WriteOnly));
    pub.write(made->publicKey.toUtf8() + '\n');
    pub.close();
    QProcess keygen;
    keygen.start(QStringLiteral("ssh-keygen"), {QStringLiteral("-l"), QStringLiteral("-f"), pub.fileName()});
    ASSERT_TRUE(keygen.waitForFinished(10000));
    const QString expected = QString::fromUtf8(keygen.readAllStandardOutput()).section(QLatin1Char(' '), 1, 1);
    ASSERT_TRUE(expected.startsWith(QStringLiteral("SHA256:")));
    auto *print = find<kit::KitLabel>(QStringLiteral("key-fingerprint"));
    ASSERT_TRUE(print);
    EXPECT_EQ(print->text(), expected);
    // Its tile shows the shortened one, marked as shortened.
    settle();
    auto *tile = find<kit::DeskTile>(QStringLiteral("key-") + made->id);
    ASSERT_TRUE(tile);
    EXPECT_TRUE(tile->options().subtitle.endsWith(expected.left(23) + QChar(0x2026)))
        << tile->options().subtitle.toStdString();
    // Its private key shows hidden, and the check of it ends: nothing is left saying it checks.
    ASSERT_TRUE(find<QWidget>(QStringLiteral("key-private-hidden")));
    const auto problemShown = [&] {
        for (auto *label : window->findChildren<kit::KitLabel *>(QStringLiteral("key-problem")))
            if (label->isVisibleTo(window.get()) && !label->text().isEmpty()) return label->text();
        return QString();
    };
    EXPECT_TRUE(testing_support::spinUntil([&] { return problemShown().isEmpty(); }, 10000))
        << problemShown().toStdString();
}

TEST_F(Keychain, MenusAndReadOnlyItems)
{
    vault::VaultRef mine;
    mine.id = QStringLiteral("v-own");
    mine.role = QStringLiteral("Owner");
    vault::VaultRef theirs;
    theirs.id = QStringLiteral("v-team");
    theirs.role = QStringLiteral("Member");
    data.setVaults({mine, theirs});
    const auto own = addKey(QStringLiteral("own"), pairs->ed);
    own->vaultId = mine.id;
    const auto team = addKey(QStringLiteral("team"), pairs->rsa);
    team->vaultId = theirs.id;
    show();
    const auto names = [&](const KeychainItem &item) {
        QStringList out;
        for (const auto &[name, text] : page->itemMenuEntries(item))
            out << (name.isEmpty() ? QStringLiteral("|") : text);
        return out.join(QLatin1Char(' '));
    };
    EXPECT_EQ(names({own, nullptr}), QStringLiteral("Copy public key | Edit | Delete"));
    EXPECT_EQ(names({team, nullptr}), QStringLiteral("Copy public key")) << "a key of a vault not writable";
    // With the team's move or copy dialog joined, a writable item offers it, with its own vault.
    std::optional<vault::TransferSelection> asked;
    std::optional<QString> from;
    class NotedTransfer final : public keys::KeyTransfer {
    public:
        NotedTransfer(std::optional<vault::TransferSelection> &asked, std::optional<QString> &from)
            : _asked(asked), _from(from)
        { }
        void transfer(QWidget *, app::OpenVault &, vault::TransferSelection selection,
                      std::optional<QString> source) override
        {
            _asked = std::move(selection);
            _from = std::move(source);
        }

    private:
        std::optional<vault::TransferSelection> &_asked;
        std::optional<QString> &_from;
    };
    auto saved = keys::keyTransfer().provide(std::make_unique<NotedTransfer>(asked, from));
    EXPECT_EQ(names({own, nullptr}), QStringLiteral("Copy public key | Edit | Share with team… | Delete"));
    EXPECT_EQ(names({team, nullptr}), QStringLiteral("Copy public key"));
    testing_support::awaitTask(page->runItemAction({own, nullptr}, QStringLiteral("desk-menu-transfer")));
    keys::keyTransfer().provide(std::move(saved));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->keyIds, QStringList{own->id});
    EXPECT_TRUE(asked->identityIds.isEmpty());
    EXPECT_EQ(from, mine.id);
    // Editing a read-only item does nothing; opening it from elsewhere shows it read-only.
    testing_support::awaitTask(page->edit({team, nullptr}));
    EXPECT_FALSE(page->entryEdit());
    testing_support::awaitTask(page->openItem({team, nullptr}));
    settle();
    ASSERT_TRUE(page->entryEdit());
    auto *inspector = find<kit::Inspector>(QStringLiteral("inspector"));
    ASSERT_TRUE(inspector);
    EXPECT_FALSE(inspector->editing());
    EXPECT_FALSE(find<kit::Field>(QStringLiteral("key-name"))->isEnabled());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("inspector-remove")));
}

// A secondary click on a key of the list, while a form is open beside it, acts on that key: the
// row reads as the key's item to a screen reader, and its menu offers, in this order, copying the
// public key, editing and deleting, which asks first and moves the key to the trash.
TEST_F(Keychain, TheItemMenuOfTheRowUnderThePointer)
{
    const auto laptop = addKey(QStringLiteral("old laptop"), pairs->ed);
    const auto login = addLogin(QStringLiteral("deploy"), QStringLiteral("ci"));
    show();
    testing_support::awaitTask(page->edit({laptop, nullptr}));
    settle();
    auto *name = find<kit::Field>(QStringLiteral("key-name"));
    ASSERT_TRUE(name) << "the key's form is open";
    auto *tile = find<kit::DeskTile>(QStringLiteral("key-") + laptop->id);
    ASSERT_TRUE(tile);
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(tile);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->role(), QAccessible::ListItem);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("old laptop"));
    EXPECT_TRUE(read->state().selected);
    QAccessibleInterface *other = QAccessible::queryAccessibleInterface(
        find<QWidget>(QStringLiteral("login-") + login->id));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->text(QAccessible::Name), QStringLiteral("deploy"));
    EXPECT_FALSE(other->state().selected);

    QTest::mouseClick(tile, Qt::RightButton, Qt::NoModifier, tile->rect().center());
    QPointer<workspace::DeskMenuAt> menu;
    ASSERT_TRUE(
        testing_support::spinUntil([&] { return (menu = workspace::DeskMenuAt::current()) && menu->opened(); }, 3000));
    QStringList shown;
    for (QAction *a : menu->menu()->actions()) shown << (a->isSeparator() ? QStringLiteral("|") : a->text());
    EXPECT_EQ(shown.join(QLatin1Char(' ')), QStringLiteral("Copy public key | Edit | Delete"));
    QAction *remove = menu->menu()->entry(QStringLiteral("desk-menu-delete"));
    ASSERT_TRUE(remove);
    EXPECT_TRUE(remove->property("deskDanger").toBool()) << "drawn as destructive";
    remove->trigger();
    menu->close();
    ASSERT_TRUE(testing_support::spinUntil([&] { return !menu; }, 3000));
    const auto card = [&]() -> QWidget * {
        const auto *host = kit::ModalHost::of(window.get());
        return host && host->top() ? host->top()->layer()->card() : nullptr;
    };
    ASSERT_TRUE(testing_support::spinUntil([&] { return card() != nullptr; }, 3000));
    EXPECT_EQ(card()->findChild<kit::KitLabel *>(QStringLiteral("dialog-title"))->text(), QStringLiteral("Remove key"));
    QStringList texts;
    for (auto *label : card()->findChildren<kit::KitLabel *>()) texts << label->text();
    const QString said = texts.join(QLatin1Char('/'));
    EXPECT_TRUE(said.contains(QStringLiteral("Move this key to the trash? Servers using it will ask for another way "
                                             "in. You have 30 days to restore it.")))
        << said.toStdString();
    EXPECT_EQ(name->text(), QStringLiteral("old laptop")) << "nothing reached the form's field";
    QTest::mouseClick(card()->findChild<QWidget *>(QStringLiteral("confirm-remove")), Qt::LeftButton);
    ASSERT_TRUE(testing_support::spinUntil([&] { return !std::ranges::count(data.keys, laptop); }, 3000));
    EXPECT_FALSE(page->entryEdit()) << "its form closed";

    const auto names = [&](const KeychainItem &item) {
        QStringList out;
        for (const auto &[key, text] : page->itemMenuEntries(item)) out << (key.isEmpty() ? QStringLiteral("|") : text);
        return out.join(QLatin1Char(' '));
    };
    EXPECT_EQ(names({nullptr, login}), QStringLiteral("Edit | Delete"));
}

TEST_F(Keychain, BadgesAndOpenRequests)
{
    vault::VaultRef mine;
    mine.id = QStringLiteral("v-own");
    mine.kind = QStringLiteral("personal");
    mine.role = QStringLiteral("Owner");
    vault::VaultRef theirs;
    theirs.id = QStringLiteral("v-ops");
    theirs.kind = QStringLiteral("shared");
    theirs.name = QStringLiteral("Ops");
    theirs.role = QStringLiteral("Member");
    data.setVaults({mine, theirs});
    data.unverified.insert(theirs.id);
    const auto team = addKey(QStringLiteral("team"), pairs->rsa);
    team->vaultId = theirs.id;
    team->deviceOnly = true;
    team->elsewhere = true;
    const auto login = addLogin(QStringLiteral("deploy"), QStringLiteral("ci"), QStringLiteral("pw"));
    login->vaultId = mine.id;
    useRows();
    show(QSize(1100, 500));
    const auto badgesOf = [&](const QString &row) {
        QStringList out;
        auto *at = find<QWidget>(row);
        if (!at) return QStringList{QStringLiteral("no row")};
        for (auto *chip : at->findChildren<kit::DeskBadge *>(QStringLiteral("vault-chip"))) out << chip->label();
        for (auto *badge : at->findChildren<QWidget *>(QStringLiteral("device-only-badge")))
            out << badge->accessibleName() +
                    (qobject_cast<kit::DeskBadge *>(badge) ? QString() : QStringLiteral(" (icon)"));
        return out;
    };
    EXPECT_EQ(badgesOf(QStringLiteral("key-") + team->id),
              (QStringList{QStringLiteral("Ops · Not verified"), QStringLiteral("On another device")}));
    EXPECT_EQ(badgesOf(QStringLiteral("login-") + login->id), QStringList{QStringLiteral("Personal")});
    // Narrow: no vault chips, the device-only mark shrinks to its icon.
    window->resize(560, 500);
    settle();
    EXPECT_EQ(badgesOf(QStringLiteral("key-") + team->id), QStringList{QStringLiteral("On another device (icon)")});

    // Another screen asks to open the read-only key: the page takes the request and shows the
    // key read-only in the inspector, the selection unchanged.
    testing_support::awaitTask(page->select({nullptr, login}));
    KeychainRequests::open(*controller, *controller, team);
    settle();
    EXPECT_FALSE(KeychainRequests::of(*controller).has());
    ASSERT_TRUE(page->entryEdit());
    EXPECT_EQ(page->entryEdit()->stored(), team.get());
    EXPECT_EQ(page->selected(), (std::optional<KeychainItem>{KeychainItem{nullptr, login}}));
    auto *name = find<kit::Field>(QStringLiteral("key-name"));
    ASSERT_TRUE(name);
    EXPECT_FALSE(name->isEnabled());
    // A request for another page's kind stays for that page.
    KeychainRequests::of(*controller).request(std::make_shared<vault::Host>());
    settle();
    EXPECT_TRUE(KeychainRequests::of(*controller).has());
    KeychainRequests::of(*controller).clear();
}

TEST_F(Keychain, LongListsMakeOnlyTheItemsInView)
{
    constexpr int kEach = 300;
    for (int i = 0; i < kEach; ++i) {
        const auto key = addKey(QStringLiteral("key-%1").arg(i, 3, 10, QLatin1Char('0')),
                                i % 2 ? pairs->ed : pairs->rsa);
        const auto login = addLogin(QStringLiteral("login-%1").arg(i, 3, 10, QLatin1Char('0')),
                                    QStringLiteral("user%1").arg(i), std::nullopt, key->id);
        auto host = std::make_shared<vault::Host>();
        host->address = QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256);
        host->ssh.identityId = login->id;
        data.hosts.push_back(host);
    }
    struct Case {
        vault::ItemView view;
        const char *itemClass;
    };
    for (const Case &c :
         {Case{vault::ItemView::list, "kit::DenseRow"}, Case{vault::ItemView::tiles, "kit::DeskTile"}}) {
        SCOPED_TRACE(c.itemClass);
        vault::ListChoices::set(vault::ListKind::keys(), c.view, std::nullopt, std::nullopt);
        show();
        const auto built = [&] {
            int n = 0;
            for (QWidget *w : find<QWidget>(QStringLiteral("keys-list"))->findChildren<QWidget *>())
                n += w->inherits(c.itemClass) && w->objectName() != QLatin1String("keys-header");
            return n;
        };
        ASSERT_EQ(shownIds().size(), 2 * kEach);
        // A screen of items and one above and below it, not all 600: making a widget per item
        // made a vault of thousands take minutes to show.
        EXPECT_GT(built(), 0);
        EXPECT_LT(built(), 120);
        EXPECT_TRUE(find<QWidget>(QStringLiteral("key-") + data.keys.front()->id));
        EXPECT_FALSE(find<QWidget>(QStringLiteral("login-") + data.identities.back()->id));
        // Scrolled to the end, the last login is made and can be chosen.
        auto *list = find<QScrollArea>(QStringLiteral("keys-list"));
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        settle();
        auto *last = find<QWidget>(QStringLiteral("login-") + data.identities.back()->id);
        ASSERT_TRUE(last);
        EXPECT_TRUE(last->isVisible());
        EXPECT_LT(built(), 240);
        // A keystroke makes the list again, still only what is in view.
        page->setQuery(QStringLiteral("login-2"));
        settle();
        EXPECT_EQ(shownIds().size(), 100);
        EXPECT_LT(built(), 120);
    }
}

// The inspector lies over the list's right part: the tiles and rows beside it are laid out in
// the room it leaves, none of them under it, and take the whole width again once it closes.
TEST_F(Keychain, ItemsBesideAnOpenInspectorStayClearOfIt)
{
    const bool reduced = kit::Motion::reduced();
    kit::Motion::setReduced(true);
    std::shared_ptr<vault::SshKey> first;
    for (int i = 0; i < 6; ++i) {
        const auto key = addKey(QStringLiteral("key-%1").arg(i), i % 2 ? pairs->ed : pairs->rsa);
        if (!first) first = key;
    }
    struct Case {
        vault::ItemView view;
        const char *itemClass;
        int width;
    };
    for (const Case &c :
         {Case{vault::ItemView::tiles, "kit::DeskTile", 900}, Case{vault::ItemView::tiles, "kit::DeskTile", 1300},
          Case{vault::ItemView::list, "kit::DenseRow", 900}}) {
        SCOPED_TRACE(std::string(c.itemClass) + " " + std::to_string(c.width));
        vault::ListChoices::set(vault::ListKind::keys(), c.view, std::nullopt, std::nullopt);
        show(QSize(c.width, 560));
        const auto rightmost = [&] {
            int right = 0;
            for (QWidget *w : find<QWidget>(QStringLiteral("keys-list"))->findChildren<QWidget *>())
                if (w->inherits(c.itemClass) && w->isVisible())
                    right = std::max(right, w->mapTo(page, QPoint(w->width(), 0)).x());
            return right;
        };
        const int alone = rightmost();
        testing_support::awaitTask(page->edit({first, nullptr}));
        settle();
        auto *inspector = find<kit::Inspector>(QStringLiteral("inspector"));
        ASSERT_TRUE(inspector);
        const int inspectorLeft = inspector->mapTo(page, QPoint(0, 0)).x();
        ASSERT_GT(inspectorLeft, 0);
        ASSERT_LT(inspectorLeft, alone) << "the items did not reach under the inspector to begin with";
        EXPECT_GT(rightmost(), 0);
        EXPECT_LE(rightmost(), inspectorLeft) << "an item runs under the inspector";
        auto *close = inspector->findChild<kit::HeaderIcon *>(QStringLiteral("inspector-close"));
        ASSERT_TRUE(close);
        close->click();
        ASSERT_TRUE(testing_support::spinUntil([&] { return !page->entryEdit(); }, 3000));
        settle();
        EXPECT_EQ(rightmost(), alone);
        window.reset();
        settle();
    }
    kit::Motion::setReduced(reduced);
}

TEST_F(Keychain, Screenshots)
{
    kit::Motion::setReduced(true);
    vault::VaultRef mine;
    mine.id = QStringLiteral("v-own");
    mine.kind = QStringLiteral("personal");
    mine.role = QStringLiteral("Owner");
    vault::VaultRef ops;
    ops.id = QStringLiteral("v-ops");
    ops.kind = QStringLiteral("shared");
    ops.name = QStringLiteral("Ops");
    ops.role = QStringLiteral("Member");
    data.setVaults({mine, ops});
    const auto laptop = addKey(QStringLiteral("laptop"), pairs->ed);
    laptop->vaultId = mine.id;
    laptop->deviceOnly = true;
    addKey(QStringLiteral("ci runner"), pairs->rsa)->vaultId = ops.id;
    addKey(QString(), pairs->edLocked)->vaultId = mine.id;
    addLogin(QStringLiteral("deploy"), QStringLiteral("deploy"), QStringLiteral("pw"));
    addLogin(QStringLiteral("admin"), QStringLiteral("root"), std::nullopt, laptop->id);
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        vault::ListChoices::set(vault::ListKind::keys(), vault::ItemView::tiles, std::nullopt, std::nullopt);
        show(QSize(1100, 560));
        EXPECT_TRUE(qv::test::savedReadable(window.get(), outputPath(QStringLiteral("keychain-tiles") + suffix)));
        useRows();
        settle();
        EXPECT_TRUE(qv::test::savedReadable(window.get(), outputPath(QStringLiteral("keychain-rows") + suffix)));
        testing_support::awaitTask(page->edit({laptop, nullptr}));
        settle();
        auto *inspector = find<kit::Inspector>(QStringLiteral("inspector"));
        ASSERT_TRUE(inspector);
        inspector->setGraphicsEffect(nullptr);
        EXPECT_TRUE(qv::test::savedReadable(window.get(), outputPath(QStringLiteral("keychain-key-form") + suffix)));
        // The form fits beside the inspector's scroll bar (a whole fingerprint once pushed its
        // right edge under it), and a key wraps in its box with no sideways bar over its last line.
        auto *body = find<QWidget>(QStringLiteral("inspector-body-content"));
        auto *scroll = body ? qobject_cast<QAbstractScrollArea *>(body->parentWidget()->parentWidget()) : nullptr;
        ASSERT_TRUE(scroll);
        // Once the form is laid out (its scroll bar may come a layout turn later), and with the
        // fingerprint whole in it.
        EXPECT_TRUE(testing_support::spinUntil([&] { return body->width() <= scroll->viewport()->width(); }, 2000))
            << body->width() << " against " << scroll->viewport()->width();
        auto *print = find<kit::KitLabel>(QStringLiteral("key-fingerprint"));
        ASSERT_TRUE(print);
        EXPECT_LE(QFontMetrics(print->font()).horizontalAdvance(print->text()), print->contentsRect().width());
        auto *publicBox = find<kit::Field>(QStringLiteral("key-public"))->findChild<QPlainTextEdit *>();
        ASSERT_TRUE(publicBox);
        EXPECT_FALSE(publicBox->horizontalScrollBar()->isVisible());
        EXPECT_GE(publicBox->viewport()->height(), 5 * QFontMetrics(publicBox->font()).lineSpacing());
        EXPECT_TRUE(find<QWidget>(QStringLiteral("key-public-copy"))->isVisibleTo(window.get()));
        EXPECT_TRUE(find<kit::Field>(QStringLiteral("key-certificate")));
        window.reset();
        settle();
    }
}

} // namespace
} // namespace keys

namespace keys {
namespace {

// A host store of device keys that answers as told.
class FakeDeviceKeys final : public DeviceKeysBackend {
public:
    bool has = false;
    QSet<QString> held;
    QCoro::Task<bool> available() override { co_return has; }
    QCoro::Task<QSet<QString>> tags() override { co_return held; }
    QCoro::Task<void> remove(QString tag) override
    {
        removed << tag;
        co_return;
    }
    QStringList removed;
};

TEST(DeviceKeysState, WithoutAStoreNoKeyIsHereAndNothingIsDeleted)
{
    vault::DeviceKeyInfo info;
    info.tag = QStringLiteral("tag-1");
    info.device = QStringLiteral("office mac");
    DeviceKeys::setBackend(nullptr);
    testing_support::awaitTask(DeviceKeys::refresh());
    EXPECT_EQ(DeviceKeys::available(), false);
    EXPECT_FALSE(DeviceKeys::isHere(info));
    auto fake = std::make_unique<FakeDeviceKeys>();
    FakeDeviceKeys *store = fake.get();
    store->held = {QStringLiteral("tag-1")};
    DeviceKeys::setBackend(std::move(fake));
    testing_support::awaitTask(DeviceKeys::refresh());
    EXPECT_EQ(DeviceKeys::available(), false); // the Linux host's answer: no store, no tags asked
    EXPECT_FALSE(DeviceKeys::isHere(info));
    testing_support::awaitTask(DeviceKeys::forget(info));
    EXPECT_TRUE(store->removed.isEmpty());
    store->has = true;
    testing_support::awaitTask(DeviceKeys::refresh());
    EXPECT_TRUE(DeviceKeys::isHere(info));
    testing_support::awaitTask(DeviceKeys::forget(info));
    EXPECT_EQ(store->removed, QStringList{QStringLiteral("tag-1")});
    EXPECT_FALSE(DeviceKeys::isHere(info));
    DeviceKeys::setBackend(nullptr);
}

TEST_F(Keychain, DeviceKeyOfAnotherDeviceShowsWhereItIs)
{
    auto key = addKey(QStringLiteral("enclave"), pairs->ed);
    key->privateKey.clear();
    vault::DeviceKeyInfo info;
    info.tag = QStringLiteral("tag-9");
    info.device = QStringLiteral("office mac");
    key->device = info;
    useRows();
    show();
    EXPECT_TRUE(find<QWidget>(QStringLiteral("device-key-elsewhere")));
    EXPECT_EQ(page->view().kindLabel(*key), QStringLiteral("Device key"));
    testing_support::awaitTask(page->edit({key, nullptr}));
    settle();
    auto *note = find<QLabel>(QStringLiteral("device-key-note"));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->text().contains(QStringLiteral("This key is on office mac.")));
    EXPECT_TRUE(note->text().endsWith(QStringLiteral("\nTouch ID or Face ID each time")))
        << "the key's presence choice ends the note";
    // The form says beside the name where the key is held, as the row does.
    EXPECT_EQ(note->window()->findChildren<QWidget *>(QStringLiteral("device-key-elsewhere")).size(), 2);
    EXPECT_FALSE(find<QWidget>(QStringLiteral("key-private-show")));
}

// The "Security key" entry of "New key": the dialog's options and its check of the application,
// the PIN asked and asked again, the touch prompt's Cancel, and the failures' messages; through
// the real core on this machine (no security key attached) the message that none was found.
TEST_F(Keychain, SecurityKeysAreMadeFromTheNewKeyMenu)
{
    kit::Motion::setReduced(true); // dialogs come and go at once
    struct MotionBack {
        ~MotionBack() { kit::Motion::setReduced(false); }
    } motionBack;
    show(QSize(1100, 800)); // the unfolded dialog whole
    const auto dialogShown = [&](const QString &name) {
        QWidget *found = nullptr;
        for (int i = 0; i < 400 && !found; ++i) {
            for (auto *w : window->findChildren<QWidget *>(name))
                if (w->isVisible()) found = w;
            if (!found) settle();
        }
        return found;
    };
    const auto pressCreate = [&] {
        for (auto *b : window->findChildren<kit::ButtonFrame *>(QStringLiteral("security-key-create")))
            if (b->isVisible()) b->click();
    };
    // Answers the PIN dialog now open (the newest one).
    const auto typePin = [&](const QString &pin) {
        QWidget *dialog = dialogShown(QStringLiteral("security-key-pin-dialog"));
        ASSERT_TRUE(dialog);
        for (auto *d : window->findChildren<QWidget *>(QStringLiteral("security-key-pin-dialog")))
            if (d->isVisible()) dialog = d;
        dialog->findChild<kit::Field *>(QStringLiteral("security-key-pin"))->setText(pin);
        dialog->findChild<kit::ButtonFrame *>(QStringLiteral("security-key-pin-ok"))->click();
        for (int i = 0; i < 400 && dialog->isVisible(); ++i) settle();
    };

    // The dialog, options unfolded, dark and light.
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        auto shot = askSecurityKey(window.get(), QStringLiteral("en"));
        QWidget *shown = dialogShown(QStringLiteral("security-key-more"));
        ASSERT_TRUE(shown);
        QTest::mouseClick(shown, Qt::LeftButton);
        ASSERT_TRUE(dialogShown(QStringLiteral("security-key-type")));
        for (int i = 0; i < 5; ++i) settle(); // the unfolded options laid out
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        EXPECT_TRUE(window->grab().save(outputPath(QStringLiteral("security-key-new") + suffix)));
        QWidget *card = dialogShown(QStringLiteral("security-key-dialog"));
        ASSERT_TRUE(card);
        kit::closeDialogWith(card->findChild<kit::Field *>(QStringLiteral("security-key-name")), QVariant());
        EXPECT_FALSE(testing_support::awaitTask(std::move(shot)));
        for (int i = 0; i < 100 && card && card->isVisible(); ++i) settle();
    }

    // The application decides whether "Create key" is enabled; the bar names changed options.
    auto asking = askSecurityKey(window.get(), QStringLiteral("en"));
    ASSERT_TRUE(dialogShown(QStringLiteral("security-key-dialog")));
    auto *create = find<kit::ButtonFrame>(QStringLiteral("security-key-create"));
    auto *application = find<kit::Field>(QStringLiteral("security-key-application"));
    ASSERT_TRUE(create && application);
    EXPECT_TRUE(create->isEnabled());
    for (const auto &[text, ok] : {std::pair{QStringLiteral("ssh:"), true},
                                   {QStringLiteral("ssh:work.example"), true},
                                   {QStringLiteral("ssh:a b"), false},
                                   {QStringLiteral("ssh:x "), false},
                                   {QStringLiteral("SSH:x"), false},
                                   {QStringLiteral("web:x"), false}}) {
        application->setText(text);
        EXPECT_EQ(create->isEnabled(), ok) << text.toStdString();
        EXPECT_EQ(application->error().isEmpty(), ok) << text.toStdString();
    }
    application->setText(QStringLiteral("ssh:"));
    const auto bar = [&] {
        forms::FormMoreBar *shown = nullptr;
        settle();
        for (auto *b : window->findChildren<forms::FormMoreBar *>(QStringLiteral("security-key-more")))
            if (b->isVisible()) shown = b;
        return shown;
    };
    ASSERT_TRUE(bar());
    EXPECT_EQ(bar()->summaryText(), QStringLiteral("Type, PIN, storage on the key"));
    QTest::mouseClick(bar(), Qt::LeftButton); // unfolds the options
    ASSERT_TRUE(dialogShown(QStringLiteral("security-key-type")));
    find<QComboBox>(QStringLiteral("security-key-type"))->setCurrentIndex(1);
    QTest::mouseClick(find<kit::Switch>(QStringLiteral("security-key-verify")), Qt::LeftButton);
    find<kit::Field>(QStringLiteral("security-key-name"))->setText(QStringLiteral("  "));
    QTest::mouseClick(bar(), Qt::LeftButton); // folds them
    settle();
    ASSERT_TRUE(bar());
    EXPECT_EQ(bar()->summaryText(), QStringLiteral("Type, Ask for the PIN every time"));
    pressCreate();
    const auto request = testing_support::awaitTask(std::move(asking));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->label, QString()); // only spaces
    EXPECT_EQ(request->algorithm, QStringLiteral("ed25519"));
    EXPECT_TRUE(request->verifyRequired);
    EXPECT_FALSE(request->resident);

    // A scripted authenticator: PIN problems are asked again, then the key is stored and opened.
    std::vector<std::optional<QString>> pins;
    std::vector<wire::SecurityKeyOutcome> answers;
    const auto saved = SecurityKeys::create;
    SecurityKeys::create = [&](SecurityKeyRequest,
                               std::optional<QString> pin) -> QCoro::Task<wire::SecurityKeyOutcome> {
        pins.push_back(pin);
        wire::SecurityKeyOutcome next = answers.front();
        answers.erase(answers.begin());
        co_return next;
    };
    const wire::SecurityKeyOutcomeCreated made{
        "-----BEGIN OPENSSH PRIVATE KEY-----\nsk\n-----END OPENSSH PRIVATE KEY-----\n",
        "sk-ssh-ed25519@openssh.com AAAAGnNrLXNzaC1lZDI1NTE5QG9wZW5zc2guY29t work", "SHA256:x", true};
    answers = {wire::SecurityKeyOutcomeFailed{"pin_required", ""}, wire::SecurityKeyOutcomeFailed{"wrong_pin", ""},
               made};
    SecurityKeyRequest plain{QStringLiteral("work"), QStringLiteral("ssh:"), QStringLiteral("auto"), false, false};
    auto making = makeSecurityKey(window.get(), data, plain, std::nullopt, QStringLiteral("en"));
    typePin(QStringLiteral("1111"));
    ASSERT_TRUE(dialogShown(QStringLiteral("security-key-pin-wrong")));
    typePin(QStringLiteral("2222"));
    const auto key = testing_support::awaitTask(std::move(making));
    ASSERT_TRUE(key);
    EXPECT_EQ(pins,
              (std::vector<std::optional<QString>>{std::nullopt, QStringLiteral("1111"), QStringLiteral("2222")}));
    ASSERT_EQ(data.keys.size(), 1u);
    EXPECT_EQ(data.keys.front()->publicKey.left(27), QStringLiteral("sk-ssh-ed25519@openssh.com "));
    EXPECT_EQ(data.keys.front()->label, QStringLiteral("work"));

    // Four PIN failures end with the wrong-PIN message and no fifth prompt.
    pins.clear();
    answers = {wire::SecurityKeyOutcomeFailed{"wrong_pin", ""}, wire::SecurityKeyOutcomeFailed{"wrong_pin", ""},
               wire::SecurityKeyOutcomeFailed{"wrong_pin", ""}, wire::SecurityKeyOutcomeFailed{"wrong_pin", ""}};
    auto failing = makeSecurityKey(window.get(), data, plain, std::nullopt, QStringLiteral("en"));
    for (const char *pin : {"1", "2", "3"}) typePin(QString::fromLatin1(pin));
    EXPECT_FALSE(testing_support::awaitTask(std::move(failing)));
    EXPECT_EQ(pins.size(), 4u);
    ASSERT_TRUE(kit::Toast::current());
    EXPECT_EQ(kit::Toast::current()->text(), QStringLiteral("The PIN was not correct."));
    EXPECT_EQ(data.keys.size(), 1u);

    // Cancel in the touch dialog stores nothing, even when the key is made afterwards.
    bool answerNow = false;
    SecurityKeys::create = [&](SecurityKeyRequest, std::optional<QString>) -> QCoro::Task<wire::SecurityKeyOutcome> {
        while (!answerNow) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        co_return made;
    };
    auto cancelled = makeSecurityKey(window.get(), data, plain, std::nullopt, QStringLiteral("en"));
    ASSERT_TRUE(dialogShown(QStringLiteral("security-key-touch-cancel")));
    for (auto *b : window->findChildren<kit::ButtonFrame *>(QStringLiteral("security-key-touch-cancel")))
        if (b->isVisible()) b->click();
    EXPECT_FALSE(testing_support::awaitTask(std::move(cancelled)));
    answerNow = true;
    settle();
    EXPECT_EQ(data.keys.size(), 1u);

    // The real core, through libfido2, with no device attached.
    SecurityKeys::create = saved;
    if (!QDir(QStringLiteral("/dev")).entryList({QStringLiteral("hidraw*")}, QDir::System).isEmpty())
        GTEST_SKIP() << "a HID device is attached";
    auto real = makeSecurityKey(window.get(), data, plain, std::nullopt, QStringLiteral("en"));
    EXPECT_FALSE(testing_support::awaitTask(std::move(real)));
    ASSERT_TRUE(kit::Toast::current());
    EXPECT_EQ(kit::Toast::current()->text(), QStringLiteral("No security key found. Plug it in and try again."));
    EXPECT_EQ(data.keys.size(), 1u);
    EXPECT_EQ(securityKeyError(QStringLiteral("en"), QStringLiteral("no_device"), QString()),
              QStringLiteral("No security key found. Plug it in and try again."));
    EXPECT_EQ(securityKeyError(QStringLiteral("en"), QStringLiteral("odd"), QStringLiteral("bus")),
              QStringLiteral("The security key could not make the key: bus"));
}

TEST_F(Keychain, ANewKeyOrLoginAsksForItsVaultOnlyWhenThereIsAChoice)
{
    auto &seams = hosts::importSeams();
    const auto saved = seams;
    QStringList asked;
    std::optional<std::optional<QString>> answer;
    seams.pickVault = [&](QWidget *, QString title) -> QCoro::Task<std::optional<std::optional<QString>>> {
        asked << title;
        const auto copy = answer;
        co_return copy;
    };
    const auto ref = [](const char *id, const char *kind) {
        return vault::VaultRef{QString::fromLatin1(id),
                               QString::fromLatin1(kind),
                               QString::fromLatin1(id),
                               QStringLiteral("Owner"),
                               0,
                               std::nullopt};
    };
    show();
    // Only the personal vault: the form opens without a question.
    data.setVaults({ref("personal", "personal")});
    awaitTask(page->newLogin());
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(page->entryEdit());
    show();
    // Two vaults that take it: the question; a cancel opens nothing.
    data.setVaults({ref("personal", "personal"), ref("team", "team_default")});
    awaitTask(page->newKey());
    EXPECT_EQ(asked, QStringList{QStringLiteral("Add existing key")});
    EXPECT_FALSE(page->entryEdit()) << "cancelled: no form";
    answer = std::optional<QString>(QStringLiteral("team"));
    awaitTask(page->newLogin());
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(page->entryEdit());
    seams = saved;
}

// The "New key" menu opens under its button and names each way of adding a key with a hint line
// under its title; the chosen way starts only on a page still shown.
TEST_F(Keychain, TheNewKeyMenuTellsEachWayUnderItsTitle)
{
    show();
    auto *button = find<QWidget>(QStringLiteral("keys-new"));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<workspace::DeskMenuAt> menu = workspace::DeskMenuAt::current();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(testing_support::spinUntil([&] { return menu && menu->opened(); }, 3000));
    workspace::DeskMenu *shown = menu->menu();
    QStringList keys;
    QStringList hints;
    for (QAction *a : shown->actions()) {
        if (a->isSeparator()) {
            keys << QStringLiteral("|");
            continue;
        }
        keys << a->objectName();
        hints << a->statusTip();
        EXPECT_EQ(shown->actionGeometry(a).height(), workspace::DeskMenuSizes::hintedRow) << a->text().toStdString();
    }
    const bool security = SecurityKeys::available && SecurityKeys::available();
    QStringList expected{QStringLiteral("key-new-generate")};
    if (security) expected << QStringLiteral("add-security-key");
    expected << QStringLiteral("add-existing-key") << QStringLiteral("|") << QStringLiteral("key-new-login");
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(hints.front(), QStringLiteral("A new Ed25519 or RSA key, made here"));
    EXPECT_EQ(hints.back(), QStringLiteral("A user name with a password or a key, for several servers"));
    const int panel = shown->panel().width();
    EXPECT_GE(panel, workspace::DeskMenuSizes::hintedMinWidth);
    EXPECT_LE(panel, workspace::DeskMenuSizes::hintedMaxWidth);
    const QPoint corner = shown->mapToGlobal(shown->panel().topLeft());
    const QPoint under = button->mapToGlobal(QPoint(0, button->height() + 4));
    EXPECT_EQ(corner.y(), under.y()) << "4 px under the button";
    const QRect screen = button->screen()->availableGeometry();
    if (under.x() + shown->width() <= screen.right())
        EXPECT_EQ(corner.x(), under.x()) << "its left edge at the button's";
    else EXPECT_LE(shown->geometry().right(), screen.right()) << "kept on the screen";

    EXPECT_TRUE(shown->grab().save(outputPath(QStringLiteral("key-new-menu.png"))));

    // Hidden while the menu was open: the chosen way does not start.
    page->hide();
    shown->entry(QStringLiteral("key-new-login"))->trigger();
    menu->close();
    ASSERT_TRUE(testing_support::spinUntil([&] { return !menu; }, 3000));
    EXPECT_FALSE(page->entryEdit());
    page->show();
    QTest::mouseClick(button, Qt::LeftButton);
    menu = workspace::DeskMenuAt::current();
    ASSERT_TRUE(testing_support::spinUntil([&] { return menu && menu->opened(); }, 3000));
    menu->menu()->entry(QStringLiteral("key-new-login"))->trigger();
    menu->close();
    ASSERT_TRUE(testing_support::spinUntil([&] { return !menu; }, 3000));
    ASSERT_TRUE(testing_support::spinUntil([&] { return page->entryEdit() != nullptr; }, 3000));
}

} // namespace
} // namespace keys

namespace keys {
namespace {

// Keys live in ~/.ssh: the key file dialog opens there, or in the home folder when it is missing,
// and lists hidden files and folders.
TEST(KeyFileDialog, OpensInTheSshFolderAndShowsHiddenOnes)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    for (const bool withSsh : {false, true}) {
        SCOPED_TRACE(withSsh ? "with ~/.ssh" : "without ~/.ssh");
        if (withSsh) {
            ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral(".ssh")));
        }
        QFileDialog dialog;
        setUpKeyFileDialog(dialog);
        EXPECT_EQ(QFileInfo(dialog.directory().absolutePath()).canonicalFilePath(),
                  QFileInfo(withSsh ? home.filePath(QStringLiteral(".ssh")) : home.path()).canonicalFilePath());
        EXPECT_TRUE(dialog.filter() & QDir::Hidden);
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
    }
    qputenv("HOME", savedHome);
}

} // namespace
} // namespace keys
