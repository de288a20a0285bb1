// The edit behind the desktop host and group forms: validity and the field errors, who owns the
// login after a save, changes under a running auto-saver, undo snapshots that keep no password as
// text, and the vault-change rule.

#include "app/forms/ServerEdit.h"
#include "data/vault/AppData.h"

#include <QDebug>

#include <gtest/gtest.h>

namespace {

using forms::ServerEdit;

const QString english = QStringLiteral("en");

struct World {
    vault::AppData data;
    std::shared_ptr<vault::Host> storedHost(const QString &address = QStringLiteral("db.example"))
    {
        auto h = std::make_shared<vault::Host>();
        h->address = address;
        data.hosts.push_back(h);
        return h;
    }
    std::shared_ptr<vault::Identity> login(bool visible, const QString &user, std::optional<QString> vaultId = {})
    {
        auto i = std::make_shared<vault::Identity>();
        i->isVisible = visible;
        i->username = user;
        i->vaultId = std::move(vaultId);
        data.identities.push_back(i);
        return i;
    }
    int notified = 0;
    World()
    {
        QObject::connect(&data, &vault::AppData::updated, [this] { ++notified; });
    }
};

TEST(ServerEditTest, ValidityOfHostsAndGroups)
{
    struct Case {
        const char *name;
        std::function<void(ServerEdit &)> change;
        bool valid;
    };
    const auto proxy = [](vault::ProxyKind kind, const QString &host, std::optional<int> port) {
        vault::ProxySetting p;
        p.kind = kind;
        p.host = host;
        p.port = port;
        return p;
    };
    const Case hostCases[] = {
        {"as loaded", [](ServerEdit &) {}, true},
        {"blanks around the address", [](ServerEdit &e) { e.workingHost()->address = QStringLiteral("  a.b  "); },
         true},
        {"a blank inside the address", [](ServerEdit &e) { e.workingHost()->address = QStringLiteral("a b"); }, false},
        {"a line break inside", [](ServerEdit &e) { e.workingHost()->address = QStringLiteral("a\nb"); }, false},
        {"no address", [](ServerEdit &e) { e.workingHost()->address.clear(); }, false},
        {"serial without address",
         [](ServerEdit &e) {
             e.workingHost()->address.clear();
             e.workingHost()->protocol = vault::HostProtocol::serial;
         },
         true},
        {"telnet without address",
         [](ServerEdit &e) {
             e.workingHost()->address.clear();
             e.workingHost()->protocol = vault::HostProtocol::telnet;
         },
         false},
        {"port 0", [](ServerEdit &e) { e.setPort(QStringLiteral("0")); }, false},
        {"port 65536", [](ServerEdit &e) { e.setPort(QStringLiteral("65536")); }, false},
        {"port with a letter", [](ServerEdit &e) { e.setPort(QStringLiteral("22a")); }, false},
        {"negative port", [](ServerEdit &e) { e.setPort(QStringLiteral("-22")); }, false},
        {"hexadecimal port", [](ServerEdit &e) { e.setPort(QStringLiteral("0x16")); }, false},
        {"port 65535", [](ServerEdit &e) { e.setPort(QStringLiteral("65535")); }, true},
        {"blank port", [](ServerEdit &e) { e.setPort(QStringLiteral("  ")); }, true},
        {"port with blanks around", [](ServerEdit &e) { e.setPort(QStringLiteral(" 22 ")); }, true},
        {"telnet port 70000", [](ServerEdit &e) { e.workingHost()->telnetPort = 70000; }, false},
        {"proxy without a host",
         [&](ServerEdit &e) { e.ssh().proxy = proxy(vault::ProxyKind::socks5, QStringLiteral(" "), 1080); }, false},
        {"direct proxy without a host",
         [&](ServerEdit &e) { e.ssh().proxy = proxy(vault::ProxyKind::none, QString(), 0); }, true},
        {"proxy port 0", [&](ServerEdit &e) { e.ssh().proxy = proxy(vault::ProxyKind::http, QStringLiteral("p"), 0); },
         false},
        {"proxy without a port",
         [&](ServerEdit &e) { e.ssh().proxy = proxy(vault::ProxyKind::http, QStringLiteral("p"), std::nullopt); },
         true},
    };
    for (const auto &c : hostCases) {
        World w;
        auto edit = ServerEdit::host(w.data, w.storedHost());
        c.change(*edit);
        EXPECT_EQ(edit->valid(), c.valid) << c.name;
        const int hosts = int(w.data.hosts.size());
        EXPECT_EQ(edit->save(w.data), c.valid) << c.name;
        EXPECT_EQ(edit->showErrors(), !c.valid) << c.name;
        EXPECT_EQ(int(w.data.hosts.size()), hosts) << c.name;
        EXPECT_EQ(w.notified, c.valid ? 1 : 0) << c.name << ": a refused save writes nothing";
    }

    const Case groupCases[] = {
        {"named", [](ServerEdit &e) { e.workingGroup()->label = QStringLiteral("Web"); }, true},
        {"no name", [](ServerEdit &e) { e.workingGroup()->label.clear(); }, false},
        {"only spaces", [](ServerEdit &e) { e.workingGroup()->label = QStringLiteral("   "); }, false},
        {"bad port",
         [](ServerEdit &e) {
             e.workingGroup()->label = QStringLiteral("Web");
             e.setPort(QStringLiteral("99999"));
         },
         false},
        {"unusable proxy",
         [&](ServerEdit &e) {
             e.workingGroup()->label = QStringLiteral("Web");
             e.ssh().proxy = proxy(vault::ProxyKind::http, QString(), std::nullopt);
         },
         false},
    };
    for (const auto &c : groupCases) {
        World w;
        auto edit = ServerEdit::group(w.data, std::make_shared<vault::HostGroup>(), true);
        c.change(*edit);
        EXPECT_EQ(edit->valid(), c.valid) << c.name;
        EXPECT_EQ(edit->save(w.data), c.valid) << c.name;
        EXPECT_EQ(w.data.groups.size(), c.valid ? 1u : 0u) << c.name;
        EXPECT_EQ(edit->isNew(), !c.valid) << c.name;
    }
}

TEST(ServerEditTest, SavingStoresTheTrimmedAddressAndThePort)
{
    World w;
    auto host = std::make_shared<vault::Host>();
    host->address = QStringLiteral("  fresh.example ");
    auto edit = ServerEdit::host(w.data, host, true);
    EXPECT_TRUE(edit->canSave()) << "a new host can always be saved";
    EXPECT_FALSE(edit->dirty());
    edit->setPort(QStringLiteral(" 2222 "));
    EXPECT_EQ(edit->ssh().port, 2222);
    ASSERT_TRUE(edit->save(w.data));
    ASSERT_EQ(w.data.hosts.size(), 1u);
    EXPECT_EQ(w.data.hosts[0], host);
    EXPECT_EQ(host->address, QStringLiteral("fresh.example"));
    EXPECT_EQ(host->ssh.port, 2222);
    EXPECT_FALSE(edit->isNew());
    EXPECT_FALSE(edit->changed());
    EXPECT_FALSE(edit->canSave());

    // A bad port shows its error at once and leaves the stored port alone.
    edit->setPort(QStringLiteral("70000"));
    EXPECT_EQ(edit->portError(english), QStringLiteral("From 1 to 65535"));
    EXPECT_EQ(edit->portError(QStringLiteral("fr")), QStringLiteral("De 1 à 65535"));
    EXPECT_EQ(edit->ssh().port, 2222);
    edit->setPort(QString());
    EXPECT_EQ(edit->portError(english), std::nullopt);
    EXPECT_EQ(edit->ssh().port, std::nullopt);
    ASSERT_TRUE(edit->save(w.data));
    EXPECT_EQ(host->ssh.port, std::nullopt);

    // A save that changes nothing still settles and tells the model.
    const int before = w.notified;
    EXPECT_TRUE(edit->save(w.data));
    EXPECT_EQ(w.notified, before + 1);
    EXPECT_EQ(w.data.hosts.size(), 1u);
}

TEST(ServerEditTest, FieldErrorsAndNames)
{
    World w;
    auto group = ServerEdit::group(w.data, std::make_shared<vault::HostGroup>(), true);
    EXPECT_EQ(group->name(english), QStringLiteral("New group"));
    EXPECT_EQ(group->nameError(english), std::nullopt) << "nothing before a save was tried";
    EXPECT_FALSE(group->save(w.data));
    EXPECT_EQ(group->nameError(english), QStringLiteral("Required"));
    EXPECT_EQ(group->nameError(QStringLiteral("es")), QStringLiteral("Obligatorio"));
    EXPECT_TRUE(group->canSave());
    group->workingGroup()->label = QStringLiteral("   ");
    EXPECT_EQ(group->name(english), QStringLiteral("   ")) << "the title as typed";
    group->workingGroup()->label = QStringLiteral("Web");
    EXPECT_EQ(group->nameError(english), std::nullopt);
    EXPECT_EQ(group->addressError(english), std::nullopt);

    auto host = ServerEdit::host(w.data, std::make_shared<vault::Host>(), true);
    EXPECT_EQ(host->name(english), QStringLiteral("New server"));
    // The page asks by the name the form shows, not the stored one.
    host->workingHost()->address = QStringLiteral("typed.example");
    EXPECT_EQ(static_cast<hosts::ServerEditor &>(*host).name(english), QStringLiteral("typed.example"));
    host->workingHost()->address.clear();
    EXPECT_EQ(host->nameError(english), std::nullopt);
    EXPECT_EQ(host->addressError(english), std::nullopt);
    host->workingHost()->address = QStringLiteral("a\tb");
    EXPECT_EQ(host->addressError(english), QStringLiteral("An address has no spaces")) << "at once, without a save";
    EXPECT_EQ(host->name(english), QStringLiteral("a\tb"));
    host->workingHost()->address = QStringLiteral("  ");
    EXPECT_EQ(host->addressError(english), std::nullopt);
    EXPECT_FALSE(host->save(w.data));
    EXPECT_EQ(host->addressError(english), QStringLiteral("Required"));
    EXPECT_EQ(host->addressError(QStringLiteral("it")), QStringLiteral("Obbligatorio"));
    host->workingHost()->protocol = vault::HostProtocol::serial;
    EXPECT_EQ(host->addressError(english), std::nullopt) << "a serial host has no address";
    EXPECT_EQ(host->name(english), QStringLiteral("  "));
    host->workingHost()->address.clear();
    EXPECT_EQ(host->name(english), QStringLiteral("Serial console"));
}

// Who owns the login after each way of changing it.
TEST(ServerEditTest, LoginOwnershipTable)
{
    enum class Start { none, hidden, visible, dangling };
    struct Expect {
        int identities;     // in the model after the save
        const char *points; // what identityId names: "none", "hidden", "saved", "new", "other"
        bool hiddenKept;    // the hidden record of the start is still in the model
        const char *user;   // the user name of the record the item points to
    };
    struct Case {
        const char *name;
        Start start;
        std::function<void(ServerEdit &, World &)> act;
        Expect expect;
    };
    std::shared_ptr<vault::Identity> other; // a second saved login, made per case
    const Case cases[] = {
        {"nothing typed, no login", Start::none, [](ServerEdit &, World &) {}, {1, "none", false, ""}},
        {"a user name typed creates a hidden login",
         Start::none,
         [](ServerEdit &e, World &) { e.identity().username = QStringLiteral("root"); },
         {2, "new", false, "root"}},
        {"a key alone is a login",
         Start::none,
         [](ServerEdit &e, World &) { e.identity().keyId = QStringLiteral("k"); },
         {2, "new", false, ""}},
        {"a typed password alone is a login",
         Start::none,
         [](ServerEdit &e, World &) { e.identity().password = QStringLiteral("pw"); },
         {2, "new", false, ""}},
        {"an empty password is none",
         Start::none,
         [](ServerEdit &e, World &) { e.identity().password = QString(); },
         {1, "none", false, ""}},
        {"typing into the loaded hidden login updates it",
         Start::hidden,
         [](ServerEdit &e, World &) { e.identity().username = QStringLiteral("admin"); },
         {2, "hidden", true, "admin"}},
        {"clearing the loaded hidden login keeps it, empty",
         Start::hidden,
         [](ServerEdit &e, World &) { e.identity().username.clear(); },
         {2, "hidden", true, ""}},
        {"a saved login replaces the hidden one",
         Start::hidden,
         [&](ServerEdit &e, World &w) { e.chooseLogin(w.data.identities[0]); },
         {1, "saved", false, "shared"}},
        {"a saved login, then none again, drops the hidden one",
         Start::hidden,
         [&](ServerEdit &e, World &w) {
             e.chooseLogin(w.data.identities[0]);
             e.chooseLogin(nullptr);
         },
         {1, "none", false, ""}},
        {"a saved login, then none and typing, makes a new hidden one",
         Start::hidden,
         [&](ServerEdit &e, World &w) {
             e.chooseLogin(w.data.identities[0]);
             e.chooseLogin(nullptr);
             e.identity().username = QStringLiteral("fresh");
         },
         {2, "new", false, "fresh"}},
        {"a visible login stays chosen and untouched",
         Start::visible,
         [](ServerEdit &, World &) {},
         {1, "saved", false, "shared"}},
        {"another saved login",
         Start::visible,
         [&](ServerEdit &e, World &w) {
             other = w.login(true, QStringLiteral("other"));
             e.chooseLogin(other);
         },
         {2, "other", false, "other"}},
        {"an id that names nothing counts as no login",
         Start::dangling,
         [](ServerEdit &e, World &) { e.identity().username = QStringLiteral("u"); },
         {2, "new", false, "u"}},
        {"an id that names nothing, nothing typed",
         Start::dangling,
         [](ServerEdit &, World &) {},
         {1, "dangling", false, ""}},
    };
    for (const auto &c : cases) {
        World w;
        const auto shared = w.login(true, QStringLiteral("shared"));
        auto host = w.storedHost();
        std::shared_ptr<vault::Identity> hidden;
        if (c.start == Start::hidden) {
            hidden = w.login(false, QStringLiteral("ops"));
            host->ssh.identityId = hidden->id;
        } else if (c.start == Start::visible) {
            host->ssh.identityId = shared->id;
        } else if (c.start == Start::dangling) {
            host->ssh.identityId = QStringLiteral("gone");
        }
        auto edit = ServerEdit::host(w.data, host);
        EXPECT_EQ(bool(edit->savedLogin()), c.start == Start::visible) << c.name;
        EXPECT_EQ(edit->ownLogin(), hidden) << c.name;
        EXPECT_EQ(edit->identity().username, hidden ? hidden->username : QString()) << c.name;
        c.act(*edit, w);
        ASSERT_TRUE(edit->save(w.data)) << c.name;
        EXPECT_EQ(int(w.data.identities.size()), c.expect.identities) << c.name;
        const auto pointed = w.data.identity(host->ssh.identityId);
        const QString points = QString::fromLatin1(c.expect.points);
        if (points == QLatin1String("none")) EXPECT_EQ(host->ssh.identityId, std::nullopt) << c.name;
        else if (points == QLatin1String("dangling")) EXPECT_EQ(host->ssh.identityId, QStringLiteral("gone")) << c.name;
        else if (points == QLatin1String("hidden")) EXPECT_EQ(pointed, hidden) << c.name;
        else if (points == QLatin1String("saved")) EXPECT_EQ(pointed, shared) << c.name;
        else if (points == QLatin1String("other")) EXPECT_EQ(pointed, other) << c.name;
        else {
            ASSERT_TRUE(pointed) << c.name;
            EXPECT_FALSE(pointed->isVisible) << c.name;
            EXPECT_NE(pointed, hidden) << c.name;
            EXPECT_EQ(edit->ownLogin(), pointed) << c.name;
            EXPECT_EQ(edit->linkedLogin(), pointed) << c.name;
            EXPECT_NE(&edit->identity(), pointed.get()) << c.name << ": later typing goes to a copy";
        }
        if (pointed && points != QLatin1String("none")) {
            EXPECT_EQ(pointed->username, QString::fromLatin1(c.expect.user)) << c.name;
        }
        if (hidden) {
            const bool kept = std::find(w.data.identities.begin(), w.data.identities.end(), hidden) !=
                w.data.identities.end();
            EXPECT_EQ(kept, c.expect.hiddenKept) << c.name;
        }
        EXPECT_TRUE(shared->isVisible && shared->username == QLatin1String("shared")) << c.name;
        EXPECT_FALSE(edit->changed()) << c.name;
    }
}

TEST(ServerEditTest, ASecondSaveUpdatesTheLoginTheFirstOneMade)
{
    World w;
    auto host = w.storedHost();
    auto edit = ServerEdit::host(w.data, host);
    edit->identity().username = QStringLiteral("deploy");
    ASSERT_TRUE(edit->save(w.data));
    ASSERT_EQ(w.data.identities.size(), 1u);
    const auto made = w.data.identities[0];
    edit->identity().password = QStringLiteral("s3cret");
    EXPECT_TRUE(edit->changed());
    EXPECT_EQ(made->password, std::nullopt) << "typing does not reach the stored record before a save";
    ASSERT_TRUE(edit->save(w.data));
    ASSERT_EQ(w.data.identities.size(), 1u);
    EXPECT_EQ(w.data.identities[0], made);
    EXPECT_EQ(made->password, QStringLiteral("s3cret"));
    EXPECT_EQ(host->ssh.identityId, made->id);
}

TEST(ServerEditTest, ARunningAutoSaverTakesCareOfValidChanges)
{
    World w;
    auto host = w.storedHost();
    auto edit = ServerEdit::host(w.data, host);
    QObject owner;
    int saves = 0;
    auto *saver = edit->attachSaver(
        [&] {
            ++saves;
            return edit->save(w.data);
        },
        nullptr, &owner);
    ASSERT_EQ(edit->saver(), saver);
    edit->workingHost()->label = QStringLiteral("db");
    EXPECT_TRUE(edit->changed());
    EXPECT_FALSE(edit->dirty()) << "a valid change is the auto-saver's";
    EXPECT_FALSE(edit->canSave());
    edit->setPort(QStringLiteral("0"));
    EXPECT_TRUE(edit->dirty()) << "an invalid one cannot be saved by it";
    EXPECT_TRUE(edit->canSave());
    edit->setPort(QStringLiteral("2200"));
    saver->check();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(host->label, QStringLiteral("db"));
    EXPECT_EQ(host->ssh.port, 2200);

    // Undo through the page's hook puts the label and port back and writes them.
    edit->undo();
    EXPECT_EQ(host->label, QString());
    EXPECT_EQ(host->ssh.port, std::nullopt);
    EXPECT_EQ(edit->portText(), QString());

    edit->workingHost()->label = QStringLiteral("pending");
    edit->dropSaver();
    EXPECT_EQ(edit->saver(), nullptr);
    EXPECT_EQ(host->label, QStringLiteral("pending")) << "dropping writes what was pending";
}

TEST(ServerEditTest, FingerprintFollowsEveryPartButKeepsNoText)
{
    World w;
    auto host = w.storedHost();
    host->rootPassword = QStringLiteral("root-secret-1");
    auto edit = ServerEdit::host(w.data, host);
    edit->identity().password = QStringLiteral("login-secret-2");
    const QString first = edit->print();
    EXPECT_TRUE(first.startsWith(QStringLiteral("sha256:")));
    EXPECT_FALSE(first.contains(QStringLiteral("secret")));
    EXPECT_EQ(edit->print(), first) << "stable";
    edit->setPort(QStringLiteral("22"));
    const QString withPort = edit->print();
    EXPECT_NE(withPort, first);
    edit->setPort(QStringLiteral("22 "));
    EXPECT_NE(edit->print(), withPort) << "a blank behind the port counts";
    EXPECT_EQ(edit->ssh().port, 22) << "but does not change the port";
    const QString beforeLogin = edit->print();
    edit->chooseLogin(w.login(true, QStringLiteral("shared")));
    EXPECT_NE(edit->print(), beforeLogin);
}

TEST(ServerEditTest, RestoreBringsBackTheOwnLoginAndKeepsSnapshotsApart)
{
    World w;
    auto hidden = w.login(false, QStringLiteral("ops"));
    hidden->password = QStringLiteral("hunter2-hidden");
    auto shared = w.login(true, QStringLiteral("shared"));
    auto host = w.storedHost();
    host->ssh.identityId = hidden->id;
    host->rootPassword = QStringLiteral("root-hunter3");
    host->ssh.proxy = vault::ProxySetting{};
    host->ssh.proxy->kind = vault::ProxyKind::socks5;
    host->ssh.proxy->host = QStringLiteral("proxy");
    host->ssh.proxy->password = QStringLiteral("proxy-hunter4");
    auto edit = ServerEdit::host(w.data, host);
    edit->identity().username = QStringLiteral("typed");
    edit->setPort(QStringLiteral("2022"));

    const auto snapshot = edit->capture();
    // The snapshot's copies hold no secret as text; it keeps them apart, in wiped memory.
    EXPECT_EQ(snapshot->host->rootPassword, std::nullopt);
    EXPECT_EQ(snapshot->host->ssh.proxy->password, std::nullopt);
    EXPECT_EQ(snapshot->login->password, std::nullopt);
    EXPECT_EQ(snapshot->rootPassword.text(), QStringLiteral("root-hunter3"));
    EXPECT_EQ(snapshot->proxyPassword.text(), QStringLiteral("proxy-hunter4"));
    EXPECT_EQ(snapshot->loginPassword.text(), QStringLiteral("hunter2-hidden"));

    // Whatever prints a snapshot or its secrets prints digests.
    QStringList logged;
    static QStringList *sink = nullptr;
    sink = &logged;
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { *sink << text; });
    qDebug() << snapshot->describe() << snapshot->rootPassword << snapshot->loginPassword;
    qInstallMessageHandler(previous);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_FALSE(logged[0].contains(QStringLiteral("hunter"))) << logged[0].toStdString();
    EXPECT_TRUE(logged[0].contains(snapshot->loginPassword.digest()));

    edit->chooseLogin(shared);
    EXPECT_EQ(edit->identity().username, QString()) << "typed values go with another login";
    edit->workingHost()->rootPassword = QStringLiteral("changed");
    edit->setPort(QStringLiteral("3022"));
    edit->restore(*snapshot);
    EXPECT_EQ(edit->savedLogin(), nullptr);
    EXPECT_EQ(edit->linkedLogin(), hidden);
    EXPECT_EQ(edit->identity().username, QStringLiteral("typed"));
    EXPECT_EQ(edit->identity().password, QStringLiteral("hunter2-hidden"));
    EXPECT_EQ(edit->ssh().identityId, hidden->id);
    EXPECT_EQ(edit->workingHost()->rootPassword, QStringLiteral("root-hunter3"));
    EXPECT_EQ(edit->workingHost()->ssh.proxy->password, QStringLiteral("proxy-hunter4"));
    EXPECT_EQ(edit->portText(), QStringLiteral("2022"));
    EXPECT_EQ(edit->ssh().port, 2022);

    // Edits after a restore leave the snapshot as it was, so it can be restored again.
    edit->identity().username = QStringLiteral("again");
    edit->restore(*snapshot);
    EXPECT_EQ(edit->identity().username, QStringLiteral("typed"));
    ASSERT_TRUE(edit->save(w.data));
    EXPECT_EQ(hidden->username, QStringLiteral("typed"));
    EXPECT_EQ(w.data.identities.size(), 2u);
}

TEST(ServerEditTest, WipedTextKeepsOneCopyAndForgetsIt)
{
    forms::WipedText none;
    EXPECT_FALSE(none.has());
    EXPECT_EQ(none.digest(), QStringLiteral("none"));
    forms::WipedText a(QStringLiteral("pa55"));
    forms::WipedText b(QStringLiteral("pa55"));
    forms::WipedText empty(QString{});
    EXPECT_TRUE(empty.has());
    EXPECT_EQ(empty.text(), QString());
    EXPECT_EQ(a.digest(), b.digest());
    EXPECT_NE(a.digest(), forms::WipedText(QStringLiteral("pa56")).digest());
    EXPECT_FALSE(a.digest().contains(QStringLiteral("pa55")));
    forms::WipedText moved(std::move(a));
    EXPECT_FALSE(a.has()); // NOLINT(bugprone-use-after-move): a moved-from secret is empty
    EXPECT_EQ(moved.text(), QStringLiteral("pa55"));
    moved.wipe();
    EXPECT_FALSE(moved.has());
    EXPECT_EQ(moved.text(), std::nullopt);

    QString owned = QStringLiteral("to-be-wiped");
    owned.detach();
    QString shared = owned; // shares the characters: wiping leaves the other holder's text alone
    forms::WipedText::wipe(owned);
    EXPECT_TRUE(owned.isEmpty());
    EXPECT_EQ(shared, QStringLiteral("to-be-wiped"));
}

TEST(ServerEditTest, AVaultChangeClearsWhatBelongedToTheOldVault)
{
    World w;
    auto group = std::make_shared<vault::HostGroup>();
    w.data.groups.push_back(group);
    auto shared = w.login(true, QStringLiteral("shared"));
    auto host = std::make_shared<vault::Host>();
    host->address = QStringLiteral("new.example");
    host->groupId = group->id;
    host->ssh.chainHostIds = QStringList{QStringLiteral("hop")};
    host->ssh.startupSnippetId = QStringLiteral("snippet");
    host->ssh.themeName = QStringLiteral("Solarized");
    auto edit = ServerEdit::host(w.data, host, true);
    edit->identity().username = QStringLiteral("me");
    edit->identity().keyId = QStringLiteral("key-of-personal");
    edit->chooseLogin(shared);
    edit->identity().username = QStringLiteral("me");
    edit->identity().keyId = QStringLiteral("key-of-personal");
    // chooseLogin left identityId on the saved login; the key was typed afterwards.
    ASSERT_TRUE(edit->changeVault(QStringLiteral("team")));
    EXPECT_FALSE(edit->changeVault(QStringLiteral("team"))) << "same vault";
    EXPECT_EQ(edit->itemVaultId(), QStringLiteral("team"));
    EXPECT_EQ(edit->workingHost()->groupId, std::nullopt);
    EXPECT_EQ(edit->ssh().identityId, std::nullopt);
    EXPECT_EQ(edit->ssh().chainHostIds, std::nullopt);
    EXPECT_EQ(edit->ssh().startupSnippetId, std::nullopt);
    EXPECT_EQ(edit->savedLogin(), nullptr);
    EXPECT_EQ(edit->identity().keyId, std::nullopt);
    EXPECT_EQ(edit->identity().vaultId, QStringLiteral("team"));
    EXPECT_EQ(edit->identity().username, QStringLiteral("me")) << "typed values stay";
    EXPECT_EQ(edit->ssh().themeName, QStringLiteral("Solarized")) << "what names no item stays";

    ASSERT_TRUE(edit->save(w.data));
    EXPECT_EQ(host->vaultId, QStringLiteral("team"));
    const auto login = w.data.identity(host->ssh.identityId);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->vaultId, QStringLiteral("team"));
    EXPECT_EQ(login->username, QStringLiteral("me"));
    EXPECT_FALSE(edit->changeVault(std::nullopt)) << "a stored host moves with the vault transfer";

    // A group edit clears its parent alike.
    auto sub = std::make_shared<vault::HostGroup>();
    sub->parentId = group->id;
    sub->ssh.startupSnippetId = QStringLiteral("s");
    auto groupEdit = ServerEdit::group(w.data, sub, true);
    ASSERT_TRUE(groupEdit->changeVault(QStringLiteral("team")));
    EXPECT_EQ(groupEdit->workingGroup()->parentId, std::nullopt);
    EXPECT_EQ(groupEdit->ssh().startupSnippetId, std::nullopt);
}

TEST(ServerEditTest, OriginalIsTheStoredItem)
{
    World w;
    auto host = w.storedHost();
    host->createdAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    auto edit = ServerEdit::host(w.data, host);
    EXPECT_FALSE(edit->changed()) << "a stored host opens unchanged, creation time and all";
    EXPECT_EQ(std::get<std::shared_ptr<vault::Host>>(edit->original()), host);
    EXPECT_NE(edit->workingHost(), host.get());
    EXPECT_EQ(edit->host(), host);
    EXPECT_FALSE(edit->isGroup());
    auto group = std::make_shared<vault::HostGroup>();
    auto groupEdit = ServerEdit::group(w.data, group);
    EXPECT_EQ(std::get<std::shared_ptr<vault::HostGroup>>(groupEdit->original()), group);
    EXPECT_TRUE(groupEdit->isGroup());
    EXPECT_FALSE(groupEdit->isNew());
}

} // namespace

namespace {

TEST(ServerEditTest, AnOwnChainThatLoopsIsNotValid)
{
    World w;
    auto bastion = w.storedHost(QStringLiteral("bastion.example"));
    bastion->label = QStringLiteral("bastion");
    auto host = w.storedHost(QStringLiteral("app.example"));
    auto edit = ServerEdit::host(w.data, host);
    edit->ssh().chainHostIds = QStringList{bastion->id};
    EXPECT_TRUE(edit->valid());
    EXPECT_EQ(edit->chainError(english), std::nullopt);
    // The address typed into the form now leads back through the hop.
    edit->workingHost()->address = QStringLiteral("BASTION.example");
    EXPECT_FALSE(edit->valid());
    EXPECT_EQ(edit->chainError(english),
              QStringLiteral("bastion leads back to this server, so the connection would go round in a loop."));
    EXPECT_FALSE(edit->save(w.data));
    edit->workingHost()->protocol = vault::HostProtocol::telnet;
    EXPECT_EQ(edit->chainError(english), std::nullopt) << "a Telnet host uses no chain";

    auto group = ServerEdit::group(w.data, std::make_shared<vault::HostGroup>(), true);
    group->workingGroup()->label = QStringLiteral("Web");
    group->ssh().chainHostIds = QStringList{bastion->id, bastion->id};
    EXPECT_FALSE(group->valid());
    EXPECT_EQ(group->chainError(QStringLiteral("it")),
              QStringLiteral("bastion compare due volte tra i server di salto."));
}

} // namespace

// A password remembered at a connection while the edit was open (onto the host's login, or onto
// a login made for a host without one): the edit's next save keeps it, and writes only what the
// edit changed; a field the edit changed too keeps the edit's value.
TEST(ServerEditTest, ASaveKeepsWhatChangedElsewhereAndWritesOnlyItsOwnChanges)
{
    struct Case {
        const char *name;
        bool ownLogin;
        std::optional<QString> typed; // a password typed into the edit before it saved
        QString kept;
    };
    const Case cases[] = {
        {"the host's own login", true, std::nullopt, QStringLiteral("remembered")},
        {"a login made for the host", false, std::nullopt, QStringLiteral("remembered")},
        {"typed in the edit too", true, QStringLiteral("typed"), QStringLiteral("typed")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        auto host = w.storedHost();
        if (c.ownLogin) host->ssh.identityId = w.login(false, QStringLiteral("deploy"))->id;
        auto edit = ServerEdit::host(w.data, host);
        if (c.typed) edit->identity().password = c.typed;
        // As the connection remembers it.
        if (const auto login = w.data.identity(host->ssh.identityId)) {
            login->password = QStringLiteral("remembered");
        } else {
            auto made = std::make_shared<vault::Identity>();
            made->username = QStringLiteral("deploy");
            made->password = QStringLiteral("remembered");
            w.data.identities.push_back(made);
            host->ssh.identityId = made->id;
        }
        w.data.changed();
        edit->workingHost()->tags = QStringList{QStringLiteral("prod")};
        ASSERT_TRUE(edit->save(w.data));
        const auto login = w.data.identity(host->ssh.identityId);
        ASSERT_TRUE(login) << "the host keeps the login it has now";
        EXPECT_EQ(login->password, c.kept);
        EXPECT_EQ(login->username, QStringLiteral("deploy"));
        EXPECT_EQ(host->tags, QStringList{QStringLiteral("prod")});
        EXPECT_EQ(edit->identity().password, c.kept) << "the edit shows what is stored";
        // A second edit and save change nothing of it.
        edit->workingHost()->label = QStringLiteral("db");
        ASSERT_TRUE(edit->save(w.data));
        EXPECT_EQ(w.data.identity(host->ssh.identityId)->password, c.kept);
    }
}
