// The desktop host and group forms: the "more" bar's texts, and the main road through the real
// hosts page, a real vault and the real core library: a host edited in the inspector (a port
// with letters refused, the proxy changed, the inspector closed while the auto-saver still
// waits) keeps every change in the vault, then connects through a SOCKS5 proxy (OpenSSH's
// dynamic forward) and a jump host to a throw-away sshd on loopback. Screenshots of the forms.
#include "app/forms/DeskForms.h"
#include "app/connections/NearbyDialog.h"
#include "app/forms/DeskForm.h"
#include "app/forms/DeskParts.h"
#include "app/forms/EditJoin.h"
#include "app/forms/FieldParts.h"
#include "app/forms/GroupForm.h"
#include "app/forms/HostForm.h"
#include "app/forms/ServerEdit.h"
#include "app/hosts/HostsPage.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/Inspector.h"
#include "app/kit/KitText.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "app/sessions/ConnectDelegates.h"
#include "data/DevicePrefs.h"
#include "data/vault/SecretRefs.h"
#include "terminal/session/TerminalSession.h"
#include "tests/data/RealVaultFixture.h"
#include "tests/support/KeptPoint.h"
#include "tests/support/Picture.h"
#include "tests/support/sshd/TestSshd.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using testing_support::spinUntil;

namespace {

QString deskFormsOutputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void deskFormsSettle()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

template<class W> W *findKey(QWidget *root, const QString &key)
{
    for (W *w : root->findChildren<W *>(key))
        if (w->isVisible()) return w;
    return nullptr;
}

// The host form inside the page's inspector of that host.
forms::HostForm *formOf(QWidget *root, const QString &hostId)
{
    auto *inspector = findKey<kit::Inspector>(root, "host-inspector-" + hostId);
    return inspector ? inspector->findChild<forms::HostForm *>() : nullptr;
}

void deskFormsTypeInto(kit::Field *field, const QString &text)
{
    ASSERT_NE(field, nullptr);
    // Keys reach a focused field of the active window, as they do for the user.
    QApplication::setActiveWindow(field->window());
    field->editor()->setFocus();
    deskFormsSettle(); // the auto-saver notes the focused field after the frame, as it does for a click
    field->editor()->selectAll();
    QTest::keyClicks(field->editor(), text);
    deskFormsSettle();
}

bool pickFromChoice(kit::Choice *choice, const QString &text)
{
    if (!choice) return false;
    QMenu *menu = choice->open();
    if (!menu) return false;
    for (QAction *a : menu->actions())
        if (a->text() == text) {
            a->trigger();
            menu->close();
            deskFormsSettle();
            return true;
        }
    return false;
}

// The user trusts the test server's key when asked, for the jump host and the target alike.
class TrustingAsker final : public app::ConnectAsker {
public:
    bool canAsk() const override { return true; }
    QCoro::Task<bool> askHostKey(terminal::HostKeyQuestion, bool) override { co_return true; }
    QCoro::Task<std::optional<QStringList>> askPrompts(terminal::PromptQuestion) override { co_return std::nullopt; }
    QCoro::Task<bool> askBeforeInput(QString, QString, QStringList, QString) override { co_return false; }
    QCoro::Task<bool> askTelnet(QString) override { co_return true; }
    QCoro::Task<bool> askRestoreTabs(QStringList) override { co_return false; }
};

// A SOCKS5 proxy on loopback: OpenSSH's client with a dynamic forward into the test sshd.
class SocksForward {
public:
    bool start(const qv::test::TestSshd &sshd, const QString &folder)
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) return false;
        port = probe.serverPort();
        probe.close();
        const QString keyFile = folder + QStringLiteral("/socks-key");
        QFile key(keyFile);
        if (!key.open(QIODevice::WriteOnly)) return false;
        key.write(QByteArray::fromStdString(sshd.userPrivateKey()));
        key.close();
        key.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(
            QStringLiteral("ssh"),
            {QStringLiteral("-N"),
             QStringLiteral("-F"),
             QStringLiteral("/dev/null"),
             QStringLiteral("-D"),
             QStringLiteral("127.0.0.1:%1").arg(port),
             QStringLiteral("-p"),
             QString::number(sshd.port()),
             QStringLiteral("-i"),
             keyFile,
             QStringLiteral("-o"),
             QStringLiteral("BatchMode=yes"),
             QStringLiteral("-o"),
             QStringLiteral("IdentitiesOnly=yes"),
             QStringLiteral("-o"),
             QStringLiteral("StrictHostKeyChecking=no"),
             QStringLiteral("-o"),
             QStringLiteral("UserKnownHostsFile=/dev/null"),
             QStringLiteral("-o"),
             QStringLiteral("ExitOnForwardFailure=yes"),
             QString::fromStdString(sshd.userName()) + QStringLiteral("@") + QString::fromStdString(sshd.address())});
        // Ready once the forward accepts a connection.
        return spinUntil(
                   [&] {
                       if (_process.state() == QProcess::NotRunning) return true;
                       QTcpSocket socket;
                       socket.connectToHost(QHostAddress::LocalHost, port);
                       return socket.waitForConnected(100);
                   },
                   15000) &&
            _process.state() == QProcess::Running;
    }
    ~SocksForward() { stop(); }
    void stop()
    {
        if (_process.state() == QProcess::NotRunning) return;
        _process.terminate();
        _process.waitForFinished(3000);
    }
    quint16 port = 0;

private:
    QProcess _process;
};

void deskFormsUseLook(kit::Brightness brightness)
{
    kit::Motion::setReduced(true);
    kit::T::usePalette(brightness);
    kit::buildTheme();
}

// --- the more bar ---

TEST(FormMoreBar, TextsOfClosedAndOpenBars)
{
    const struct {
        const char *language;
        bool open;
        QStringList changed;
        std::optional<QString> summary;
        QString title, badge, line;
    } cases[] = {
        {"en", false, {}, std::nullopt, "Show more", "", "Connection, login, network, terminal, startup"},
        {"en", false, {}, QString("Ports and keys"), "Show more", "", "Ports and keys"},
        {"en", false, {"Theme"}, std::nullopt, "Show more", "1 setting changed", "Theme"},
        {"en",
         false,
         {"Jump servers", "Theme"},
         std::nullopt,
         "Show more",
         "2 settings changed",
         "Jump servers, Theme"},
        {"en", true, {"Theme"}, std::nullopt, "Show less", "", ""},
        {"es", false, {}, std::nullopt, "Mostrar más", "", "Conexión, acceso, red, terminal, inicio"},
        {"fr", false, {"A", "B"}, std::nullopt, "Afficher plus", "2 réglages modifiés", "A, B"},
        {"it", true, {}, std::nullopt, "Mostra meno", "", ""},
    };
    for (const auto &c : cases) {
        forms::FormMoreBar bar(c.language, c.open, c.changed, {}, c.summary);
        EXPECT_EQ(bar.title(), c.title) << c.language;
        EXPECT_EQ(bar.badgeText(), c.badge) << c.language;
        EXPECT_EQ(bar.summaryText(), c.line) << c.language;
    }
}

// --- the forms over a model without a vault ---

class Forms : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(support.isValid());
        qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
        if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
        auto &prefs = appdata::DevicePrefs::shared();
        prefs.autoSave = true;
        prefs.serverFormMore = false;
        prefs.groupFormMore = false;
        controller = std::make_unique<app::AppController>(data);
        deskFormsUseLook(kit::Brightness::dark);
    }
    void TearDown() override
    {
        window.reset();
        edits.clear();
        controller.reset();
        appdata::DevicePrefs::shared().autoSave = true;
    }
    std::shared_ptr<vault::Host> addHost(const QString &label, const QString &address,
                                         std::optional<QString> group = {})
    {
        auto h = std::make_shared<vault::Host>();
        h->label = label;
        h->address = address;
        h->groupId = std::move(group);
        data.hosts.push_back(h);
        return h;
    }
    std::shared_ptr<vault::HostGroup> addGroup(const QString &label, std::optional<QString> parent = {})
    {
        auto g = std::make_shared<vault::HostGroup>();
        g->label = label;
        g->parentId = std::move(parent);
        data.groups.push_back(g);
        return g;
    }
    // The inspector of a form for the item, shown in a window of its own.
    kit::Inspector *show(std::unique_ptr<forms::ServerEdit> edit)
    {
        window = std::make_unique<QWidget>();
        window->resize(560, 900);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto *inspector = qobject_cast<kit::Inspector *>(forms::inspectorForm(*controller, *edit, {}));
        column->addWidget(inspector);
        window->show();
        QApplication::setActiveWindow(window.get());
        deskFormsSettle();
        edits.push_back(std::move(edit));
        return inspector;
    }
    QTemporaryDir support;
    vault::AppData data;
    std::unique_ptr<app::AppController> controller;
    std::unique_ptr<QWidget> window;
    std::vector<std::unique_ptr<forms::ServerEdit>> edits;
};

TEST_F(Forms, HostSubtitlesAndInheritedHints)
{
    const auto web = addGroup("Web");
    web->ssh.port = 2222;
    auto login = std::make_shared<vault::Identity>();
    login->username = "root";
    login->password = "secret";
    data.identities.push_back(login);
    web->ssh.identityId = login->id;
    const auto telnet = addHost("switch", "10.0.0.9");
    telnet->protocol = vault::HostProtocol::telnet;
    const auto telnetOdd = addHost("switch2", "10.0.0.8");
    telnetOdd->protocol = vault::HostProtocol::telnet;
    telnetOdd->telnetPort = 2323;
    const auto inherited = addHost("api", "api.example", web->id);
    const auto plain = addHost("plain", "plain.example");
    plain->ssh.port = 22;
    const struct {
        std::shared_ptr<vault::Host> host;
        QString subtitle;
    } cases[] = {
        {telnet, "telnet://10.0.0.9"},
        {telnetOdd, "telnet://10.0.0.8:2323"},
        {inherited, "root@api.example:2222"},
        {plain, "plain.example"},
    };
    for (const auto &c : cases) {
        auto *inspector = show(forms::ServerEdit::host(data, c.host));
        EXPECT_EQ(inspector->params().subtitle, c.subtitle) << c.host->label.toStdString();
    }
    // The group's login shows as hints until the host types a user of its own.
    auto *inspector = show(forms::ServerEdit::host(data, inherited));
    auto *user = findKey<kit::Field>(inspector, "host-username");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->editor()->placeholderText(), "From group: root");
    EXPECT_EQ(findKey<kit::Field>(inspector, "host-password")->editor()->placeholderText(), "From group Web");
    EXPECT_EQ(findKey<kit::Field>(inspector, "host-port")->editor()->placeholderText(), "2222");
    deskFormsTypeInto(user, "deploy");
    inspector->findChild<forms::HostForm *>()->rebuild();
    deskFormsSettle();
    EXPECT_EQ(findKey<kit::Field>(inspector, "host-username")->editor()->placeholderText(), "");
    EXPECT_EQ(findKey<kit::Field>(inspector, "host-password")->editor()->placeholderText(), "");
}

TEST_F(Forms, TagsPortsAndTheSystemMark)
{
    const auto host = addHost("web", "web.example");
    host->osChoice = "debian";
    auto *inspector = show(forms::ServerEdit::host(data, host));
    auto *form = inspector->findChild<forms::HostForm *>();
    ASSERT_NE(form->saver(), nullptr) << "a stored host saves by itself";
    EXPECT_FALSE(inspector->editing());
    deskFormsTypeInto(findKey<kit::Field>(inspector, "host-tags"), " web , , db ,");
    deskFormsTypeInto(findKey<kit::Field>(inspector, "host-port"), "80x");
    EXPECT_EQ(findKey<kit::Field>(inspector, "host-port")->error(), "From 1 to 65535");
    auto *connect = findKey<kit::ButtonFrame>(inspector, "inspector-connect-button");
    EXPECT_FALSE(connect->isEnabled());
    EXPECT_FALSE(form->saver()->flush()) << "an invalid port is never written";
    EXPECT_TRUE(host->tags.isEmpty());
    EXPECT_TRUE(controller->tabs().empty());
    deskFormsTypeInto(findKey<kit::Field>(inspector, "host-port"), "2200");
    ASSERT_TRUE(form->saver()->flush());
    EXPECT_EQ(host->tags, (QStringList{"web", "db"}));
    EXPECT_EQ(host->ssh.port, 2200);
    // The automatic entry of the system menu clears the choice.
    auto *mark = findKey<forms::SystemMark>(inspector, "host-system-mark");
    ASSERT_NE(mark, nullptr);
    QMenu *menu = mark->open();
    ASSERT_NE(menu, nullptr);
    menu->actions().first()->trigger();
    deskFormsSettle();
    ASSERT_TRUE(form->saver()->flush());
    EXPECT_FALSE(host->osChoice.has_value());
}

// The Terminal section holds the character-set and terminal-type choices without their
// builders' notes; only Mosh in effect adds the form's one note about the character set.
TEST_F(Forms, TerminalSectionShowsTheChoicesAndOneMoshNote)
{
    appdata::DevicePrefs::shared().serverFormMore = true;
    for (const bool mosh : {false, true}) {
        const auto host = addHost(mosh ? "mosh" : "plain", "web.example");
        if (mosh) host->ssh.useMosh = true;
        auto *inspector = show(forms::ServerEdit::host(data, host));
        const auto count = [&](const char *key) { return inspector->findChildren<QWidget *>(key).size(); };
        EXPECT_EQ(count("host-charset"), 1) << mosh;
        EXPECT_EQ(count("host-term-type"), 1) << mosh;
        EXPECT_EQ(count("host-term-type-note"), 0) << mosh;
        EXPECT_EQ(count("host-kex"), 1) << "the key exchange stays under Network and jumps";
        const auto notes = inspector->findChildren<QLabel *>("host-charset-note");
        ASSERT_EQ(notes.size(), mosh ? 1 : 0);
        if (mosh) {
            EXPECT_EQ(notes.front()->property("plainText").toString(),
                      "Mosh always uses UTF-8. The character set applies when Mosh is off.");
        }
    }
    appdata::DevicePrefs::shared().serverFormMore = false;
}

TEST_F(Forms, NewHostsAndAutoSaveOffUseSaveAndCancel)
{
    auto fresh = std::make_shared<vault::Host>();
    auto *inspector = show(forms::ServerEdit::host(data, fresh, true));
    EXPECT_TRUE(inspector->editing());
    EXPECT_EQ(inspector->params().title, "New server");
    EXPECT_TRUE(findKey<kit::Field>(inspector, "host-address")->editor()->hasFocus()) << "the address is asked first";
    EXPECT_NE(findKey<QWidget>(inspector, "host-find-nearby"), nullptr);
    EXPECT_EQ(findKey<QWidget>(inspector, "host-remove"), nullptr);
    inspector->params().onSave();
    deskFormsSettle();
    EXPECT_EQ(findKey<kit::Field>(inspector, "host-address")->error(), "Required");

    appdata::DevicePrefs::shared().autoSave = false;
    const auto host = addHost("db", "db.example");
    inspector = show(forms::ServerEdit::host(data, host));
    EXPECT_TRUE(inspector->editing());
    EXPECT_EQ(inspector->findChild<forms::HostForm *>()->saver(), nullptr);
    EXPECT_EQ(findKey<QWidget>(inspector, "host-find-nearby"), nullptr);
}

// The auto-save comes once the person pauses, and rebuilds the form: the keys they type next go on
// into the same field, where they were, and not to the footer's Connect (a Return there connected).
TEST_F(Forms, AnAutoSaveWhileThePersonTypesKeepsTheKeyboardInTheirField)
{
    const auto host = addHost("cache", "10.0.0.11");
    auto *inspector = show(forms::ServerEdit::host(data, host));
    auto *name = findKey<kit::Field>(inspector, "host-label");
    deskFormsTypeInto(name, "cache-1");
    QTest::keyClick(name->editor(), Qt::Key_Left);
    ASSERT_TRUE(inspector->findChild<forms::HostForm *>()->saver()->flush());
    deskFormsSettle();
    ASSERT_EQ(host->label, "cache-1");
    auto *typing = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(typing, nullptr) << "the keyboard left the field";
    EXPECT_EQ(typing, findKey<kit::Field>(inspector, "host-label")->editor());
    EXPECT_EQ(typing->cursorPosition(), 6);
    QTest::keyClicks(typing, "0");
    EXPECT_EQ(typing->text(), "cache-01");
}

TEST_F(Forms, ANearbyDeviceFillsANewHost)
{
    const struct {
        int port;
        QString portText;
    } cases[] = {{22, "2222"}, {2200, "2200"}};
    for (const auto &c : cases) {
        connections::Nearby::scanner() = [port = c.port]() -> QCoro::Task<std::vector<connections::NearbyDevice>> {
            co_return std::vector<connections::NearbyDevice>{{"build box", "build.local", port, {"ssh"}}};
        };
        auto fresh = std::make_shared<vault::Host>();
        auto edit = forms::ServerEdit::host(data, fresh, true);
        edit->setPort("2222");
        auto *inspector = show(std::move(edit));
        auto *nearby = findKey<kit::ButtonFrame>(inspector, "host-find-nearby");
        ASSERT_NE(nearby, nullptr);
        QTest::mouseClick(nearby, Qt::LeftButton, Qt::NoModifier, nearby->rect().center());
        ASSERT_TRUE(spinUntil([&] { return findKey<QWidget>(window.get(), "nearby-row-0") != nullptr; }));
        auto *row = findKey<QWidget>(window.get(), "nearby-row-0");
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
        ASSERT_TRUE(spinUntil([&] { return findKey<kit::Field>(inspector, "host-address")->text() == "build.local"; }));
        EXPECT_EQ(findKey<kit::Field>(inspector, "host-port")->text(), c.portText);
        EXPECT_EQ(findKey<kit::Field>(inspector, "host-label")->text(), "build box")
            << "a blank name takes the device's";
    }
    connections::Nearby::scanner() = [] { return connections::Nearby::scan(); };
}

TEST_F(Forms, ClosingAfterAnAutoSavedRepeatedPasswordOffersASavedLogin)
{
    appdata::DevicePrefs::shared().repeatedSignInsDismissed.clear();
    auto loginOf = [&](const QString &password) {
        auto login = std::make_shared<vault::Identity>();
        login->username = "admin";
        login->password = password;
        data.identities.push_back(login);
        return login;
    };
    const auto a = addHost("a", "a.example");
    a->ssh.identityId = loginOf("old")->id;
    const auto b = addHost("b", "b.example");
    b->ssh.identityId = loginOf("shared")->id;

    // Closing without an auto-saved change offers nothing.
    auto *inspector = show(forms::ServerEdit::host(data, a));
    inspector->params().onClose();
    deskFormsSettle();
    EXPECT_EQ(findKey<QWidget>(window.get(), "offer-card"), nullptr);

    // The same password as b's, written on close: the offer comes.
    inspector = show(forms::ServerEdit::host(data, a));
    auto *password = findKey<kit::Field>(inspector, "host-password");
    deskFormsTypeInto(password, "shared");
    EXPECT_TRUE(inspector->findChild<forms::HostForm *>()->saver()->pending()) << "a secret waits for the focus to go";
    inspector->params().onClose();
    ASSERT_TRUE(spinUntil([&] { return findKey<QWidget>(window.get(), "offer-card") != nullptr; }));
    EXPECT_EQ(findKey<kit::KitLabel>(window.get(), "offer-title")->text(), "Same sign-in on 2 servers");
}

TEST_F(Forms, ASavedLoginReplacesTheLoginFieldsUntilUnlinked)
{
    auto saved = std::make_shared<vault::Identity>();
    saved->label = "Deploy";
    saved->username = "deploy";
    saved->password = "pw";
    saved->isVisible = true;
    data.identities.push_back(saved);
    const auto host = addHost("web", "web.example");
    auto *inspector = show(forms::ServerEdit::host(data, host));
    ASSERT_TRUE(pickFromChoice(findKey<kit::Choice>(inspector, "host-key-choice"), "Deploy"));
    deskFormsSettle();
    EXPECT_EQ(findKey<kit::Field>(inspector, "host-username"), nullptr);
    EXPECT_EQ(findKey<kit::Field>(inspector, "host-password"), nullptr);
    auto *user = findKey<forms::ReadOnlyLine>(inspector, "host-saved-user");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->value(), "deploy");
    EXPECT_NE(findKey<QWidget>(inspector, "host-saved-login-note"), nullptr);
    EXPECT_EQ(inspector->params().subtitle, "deploy@web.example");
    // The first entry unlinks it.
    ASSERT_TRUE(pickFromChoice(findKey<kit::Choice>(inspector, "host-key-choice"), "None"));
    deskFormsSettle();
    EXPECT_NE(findKey<kit::Field>(inspector, "host-username"), nullptr);
    EXPECT_EQ(findKey<QWidget>(inspector, "host-saved-login-note"), nullptr);
}

TEST_F(Forms, ShareWithoutATeamOpensTheTeamPage)
{
    const auto host = addHost("web", "web.example");
    auto *inspector = show(forms::ServerEdit::host(data, host));
    auto *share = findKey<kit::ButtonFrame>(inspector, "host-share-button");
    ASSERT_NE(share, nullptr);
    ASSERT_TRUE(share->isEnabled());
    QTest::mouseClick(share, Qt::LeftButton, Qt::NoModifier, share->rect().center());
    deskFormsSettle();
    EXPECT_EQ(controller->section(), app::VaultSection::team);
}

TEST_F(Forms, GroupNoteParentsAndMembers)
{
    const auto top = addGroup("Top");
    const auto child = addGroup("Child", top->id);
    const auto grandchild = addGroup("Grandchild", child->id);
    const auto other = addGroup("Other");
    addHost("deep", "deep.example", child->id);
    auto *inspector = show(forms::ServerEdit::group(data, top));
    EXPECT_EQ(inspector->params().note, "Servers in this group use its settings unless they set their own.");
    EXPECT_EQ(inspector->params().subtitle, "0 servers") << "hosts of subgroups do not count";
    auto *parent = findKey<kit::Choice>(inspector, "group-parent");
    ASSERT_NE(parent, nullptr);
    QMenu *menu = parent->open();
    ASSERT_NE(menu, nullptr);
    QStringList offered;
    for (QAction *a : menu->actions()) offered << a->text();
    menu->close();
    EXPECT_EQ(offered, (QStringList{"None", "Other"})) << "never itself or a group below it";
    Q_UNUSED(grandchild);
    ASSERT_TRUE(pickFromChoice(findKey<kit::Choice>(inspector, "group-parent"), "Other"));
    deskFormsSettle();
    EXPECT_EQ(inspector->params().note,
              "Servers in this group use its settings unless they set their own. What is "
              "left empty comes from the group above.");
    auto *connectAll = findKey<kit::ButtonFrame>(inspector, "group-connect-all-button");
    ASSERT_NE(connectAll, nullptr);
    EXPECT_FALSE(connectAll->isEnabled()) << "no member host has an address";
}

TEST(FooterButton, ShowsItsLabelFrom120)
{
    forms::FooterButton button("Connect", char32_t(0xe037), [] {});
    button.resize(200, 30);
    button.show();
    deskFormsSettle();
    EXPECT_TRUE(button.showsLabel());
    button.resize(100, 30);
    deskFormsSettle();
    EXPECT_FALSE(button.showsLabel());
    EXPECT_EQ(button.toolTip(), "Connect");
}

// --- the main road ---

class RealDesk : public real_vault_test::RealVault {
protected:
    void SetUp() override
    {
        RealVault::SetUp();
        auto &prefs = appdata::DevicePrefs::shared();
        prefs.autoSave = true;
        prefs.serverFormMore = true;
        prefs.groupFormMore = true;
        forms::joinServerEditToPage();
        forms::joinFormToPage();
    }
    void TearDown() override
    {
        window.reset();
        if (controller)
            for (const auto &tab : std::vector(controller->tabs())) controller->closeTab(tab.get());
        deskFormsSettle();
        controller.reset();
        if (model) write(model->data);
        model.reset();
        appdata::DevicePrefs::shared().serverFormMore = false;
        appdata::DevicePrefs::shared().groupFormMore = false;
        RealVault::TearDown();
    }
    hosts::HostsPage *showPage()
    {
        window = std::make_unique<QWidget>();
        window->resize(1200, 800);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto *page = new hosts::HostsPage(*controller);
        column->addWidget(page);
        window->show();
        window->activateWindow();
        deskFormsSettle();
        return page;
    }
    testing_support::KeptPoint<hosts::ServerEditors> keptEditors{hosts::serverEditors()};
    testing_support::KeptPoint<hosts::ServerForm> keptForm{hosts::serverForm()};
    std::unique_ptr<real_vault_test::Model> model;
    std::unique_ptr<app::AppController> controller;
    std::unique_ptr<QWidget> window;
};

TEST_F(RealDesk, EditsAreKeptAcrossACloseAndTheHostConnectsThroughSocksAndAJump)
{
    deskFormsUseLook(kit::Brightness::dark);
    qv::test::TestSshd sshd;
    sshd.start();
    model = open();
    auto &data = model->data;
    auto key = std::make_shared<vault::SshKey>();
    key->label = QStringLiteral("test key");
    key->privateKey = QString::fromStdString(sshd.userPrivateKey());
    data.keys.push_back(key);
    auto makeLogin = [&] {
        auto login = std::make_shared<vault::Identity>();
        login->username = QString::fromStdString(sshd.userName());
        login->keyId = key->id;
        data.identities.push_back(login);
        return login;
    };
    auto jump = std::make_shared<vault::Host>();
    jump->label = QStringLiteral("jump");
    jump->address = QString::fromStdString(sshd.address());
    jump->ssh.port = sshd.port();
    jump->ssh.identityId = makeLogin()->id;
    data.hosts.push_back(jump);
    auto target = std::make_shared<vault::Host>();
    target->label = QStringLiteral("target");
    // The same sshd under another name, as the jump host sees it: a chain that led back to the
    // jump host's own address and port would be refused.
    target->address = QStringLiteral("localhost");
    target->ssh.identityId = makeLogin()->id;
    target->ssh.chainHostIds = QStringList{jump->id};
    data.hosts.push_back(target);
    data.changed();
    ASSERT_TRUE(write(data));
    controller = std::make_unique<app::AppController>(data);
    controller->setAsker(std::make_shared<TrustingAsker>());

    auto *page = showPage();
    page->editEntry(target);
    ASSERT_TRUE(spinUntil([&] { return formOf(window.get(), target->id) != nullptr; }));

    // A port with letters is refused: the error shows, the port stays, Connect is off.
    auto *port = findKey<kit::Field>(window.get(), "host-port");
    deskFormsTypeInto(port, QStringLiteral("22ab"));
    EXPECT_EQ(port->error(), "From 1 to 65535");
    auto *connect = findKey<kit::ButtonFrame>(window.get(), "inspector-connect-button");
    ASSERT_NE(connect, nullptr);
    EXPECT_FALSE(connect->isEnabled());
    EXPECT_FALSE(target->ssh.port.has_value()) << "nothing invalid reaches the stored host";
    deskFormsTypeInto(findKey<kit::Field>(window.get(), "host-port"), QString::number(sshd.port()));
    EXPECT_EQ(findKey<kit::Field>(window.get(), "host-port")->error(), "");

    // The proxy: SOCKS5 on loopback, typed into its fields.
    SocksForward socks;
    ASSERT_TRUE(socks.start(sshd, QString::fromStdString(root.string())));
    ASSERT_TRUE(pickFromChoice(findKey<kit::Choice>(window.get(), "host-proxy"), QStringLiteral("SOCKS5")));
    ASSERT_TRUE(spinUntil([&] { return findKey<kit::Field>(window.get(), "host-proxy-host") != nullptr; }));
    deskFormsTypeInto(findKey<kit::Field>(window.get(), "host-proxy-host"), QStringLiteral("127.0.0.1"));
    deskFormsTypeInto(findKey<kit::Field>(window.get(), "host-proxy-port"), QString::number(socks.port));

    // A new name, then the inspector closes while the auto-saver still waits for the typing to
    // stop: the close writes it.
    deskFormsTypeInto(findKey<kit::Field>(window.get(), "host-label"), QStringLiteral("target via socks"));
    auto *form = formOf(window.get(), target->id);
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->saver(), nullptr);
    EXPECT_TRUE(form->saver()->pending()) << "still inside the 1.2 s after the last keystroke";
    form->inspector()->params().onClose();
    ASSERT_TRUE(spinUntil([&] { return page->editor() == nullptr; }));
    EXPECT_EQ(target->label, "target via socks");

    // Reopened, the form shows what was stored.
    page->editEntry(target);
    ASSERT_TRUE(spinUntil([&] { return formOf(window.get(), target->id) != nullptr; }));
    EXPECT_EQ(findKey<kit::Field>(window.get(), "host-label")->text(), "target via socks");
    EXPECT_EQ(findKey<kit::Field>(window.get(), "host-port")->text(), QString::number(sshd.port()));
    EXPECT_EQ(findKey<kit::Field>(window.get(), "host-proxy-port")->text(), QString::number(socks.port));

    // And the vault holds it, read back through the core.
    ASSERT_TRUE(write(data));
    auto again = open();
    std::shared_ptr<vault::Host> stored;
    for (const auto &h : again->data.hosts)
        if (h->label == QLatin1String("target via socks")) stored = h;
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->ssh.port, sshd.port());
    ASSERT_TRUE(stored->ssh.proxy);
    EXPECT_EQ(stored->ssh.proxy->kind, vault::ProxyKind::socks5);
    EXPECT_EQ(stored->ssh.proxy->host, "127.0.0.1");
    EXPECT_EQ(stored->ssh.proxy->port, socks.port);
    ASSERT_TRUE(stored->ssh.chainHostIds);
    EXPECT_EQ(stored->ssh.chainHostIds->size(), 1);

    // Connect from the form: through the proxy to the jump host, then on to the target.
    connect = findKey<kit::ButtonFrame>(window.get(), "inspector-connect-button");
    ASSERT_NE(connect, nullptr);
    ASSERT_TRUE(connect->isEnabled());
    QTest::mouseClick(connect, Qt::LeftButton, Qt::NoModifier, connect->rect().center());
    ASSERT_TRUE(spinUntil([&] { return !controller->tabs().empty(); }));
    auto &pane = controller->tabs()[0]->pane();
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto state = pane.session().state();
            return state == terminal::SessionState::connected || state == terminal::SessionState::closed;
        },
        30000));
    EXPECT_EQ(pane.session().state(), terminal::SessionState::connected)
        << pane.session().error().value_or(QString()).toStdString();
    // Three sign-ins reached the server: the proxy's own, the jump host's and the target's
    // through it.
    const std::string log = sshd.log();
    std::size_t signIns = 0;
    for (std::size_t at = log.find("Accepted publickey"); at != std::string::npos;
         at = log.find("Accepted publickey", at + 1))
        ++signIns;
    EXPECT_EQ(signIns, 3u) << log;
    // Without the proxy the host cannot be reached: the connection really went through it.
    socks.stop();
    controller->openServer(data.host(target->id));
    ASSERT_TRUE(spinUntil([&] { return controller->tabs().size() == 2; }));
    auto &second = controller->tabs()[1]->pane();
    ASSERT_TRUE(spinUntil([&] { return second.session().state() == terminal::SessionState::closed; }, 30000));
}

// A saved password is a secret reference in the model: the form shows bullets, reveals the real
// password through the core, and saves only what the user types.
TEST_F(RealDesk, ASavedPasswordShowsAsBulletsRevealsItsTextAndSavesOnlyAnEdit)
{
    model = open();
    auto &data = model->data;
    auto login = std::make_shared<vault::Identity>();
    login->username = QStringLiteral("deploy");
    login->password = QStringLiteral("s3cret-pass");
    data.identities.push_back(login);
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("db");
    host->address = QStringLiteral("db.internal");
    host->ssh.identityId = login->id;
    host->rootPassword = QStringLiteral("r00t-pass");
    data.hosts.push_back(host);
    data.changed();
    ASSERT_TRUE(write(data));
    ASSERT_TRUE(vault::SecretRefs::isSecretRef(login->password)) << "the store keeps a reference";
    ASSERT_TRUE(vault::SecretRefs::isSecretRef(host->rootPassword));
    const QString reference = *login->password;
    controller = std::make_unique<app::AppController>(data);

    auto *page = showPage();
    page->editEntry(host);
    ASSERT_TRUE(spinUntil([&] { return formOf(window.get(), host->id) != nullptr; }));
    for (const char *key : {"host-password", "host-root-password"}) {
        SCOPED_TRACE(key);
        auto *field = findKey<kit::Field>(window.get(), key);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), QString(8, QChar(0x2022)));
        EXPECT_FALSE(field->text().contains(QStringLiteral("qvsec")));
        field->toggleHidden();
        EXPECT_EQ(field->text(), QString::fromUtf8(std::string(key) == "host-password" ? "s3cret-pass" : "r00t-pass"));
    }
    deskFormsSettle();
    EXPECT_EQ(login->password, reference) << "revealing saves nothing";

    auto *password = findKey<kit::Field>(window.get(), "host-password");
    QApplication::setActiveWindow(password->window());
    password->editor()->setFocus();
    deskFormsSettle();
    password->editor()->end(false);
    QTest::keyClicks(password->editor(), QStringLiteral("!"));
    deskFormsSettle();
    // A secret is saved once the focus leaves it.
    findKey<kit::Field>(window.get(), "host-port")->editor()->setFocus();
    deskFormsSettle();
    ASSERT_TRUE(spinUntil([&] {
        return vault::SecretRefs::reveal(login->password.value_or(QString())) == "s3cret-pass!";
    })) << login->password.value_or(QString()).toStdString();
}

// Answers the server's password question with `typed` and "Remember it for next time".
class RememberingAsker final : public app::ConnectAsker {
public:
    QString typed;
    int asked = 0;
    bool canAsk() const override { return true; }
    QCoro::Task<bool> askHostKey(terminal::HostKeyQuestion, bool) override { co_return true; }
    QCoro::Task<std::optional<QStringList>> askPrompts(terminal::PromptQuestion question) override
    {
        ++asked;
        co_return QStringList(qsizetype(question.prompts.size()), typed);
    }
    QCoro::Task<std::optional<KeptAnswers>> askPasswordToKeep(terminal::PromptQuestion, QString) override
    {
        ++asked;
        co_return KeptAnswers{QStringList{typed}, true};
    }
    QCoro::Task<bool> askBeforeInput(QString, QString, QStringList, QString) override { co_return false; }
    QCoro::Task<bool> askTelnet(QString) override { co_return true; }
    QCoro::Task<bool> askRestoreTabs(QStringList) override { co_return false; }
};

// Debian's sshd, passwords only. The host's form stays open while it connects and the password is
// remembered; the next edit in that form keeps the password, and the next connection asks nothing.
TEST_F(RealDesk, APasswordRememberedWhileTheFormIsOpenSurvivesItsNextEdit)
{
    qv::test::TestSshd::Options options;
    options.keyboardInteractive = false;
    qv::test::TestSshd sshd(options);
    sshd.start();
    if (!sshd.passwordUser()) GTEST_SKIP() << sshd.passwordSkipReason();
    const auto account = *sshd.passwordUser();
    const QString password = QString::fromStdString(account.password);
    model = open();
    auto &data = model->data;
    auto login = std::make_shared<vault::Identity>();
    login->username = QString::fromStdString(account.name);
    data.identities.push_back(login);
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("password box");
    host->address = QString::fromStdString(sshd.address());
    host->ssh.port = sshd.port();
    host->ssh.identityId = login->id;
    data.hosts.push_back(host);
    data.changed();
    ASSERT_TRUE(write(data));
    controller = std::make_unique<app::AppController>(data);
    auto asker = std::make_shared<RememberingAsker>();
    asker->typed = password;
    controller->setAsker(asker);

    auto *page = showPage();
    page->editEntry(host);
    ASSERT_TRUE(spinUntil([&] { return formOf(window.get(), host->id) != nullptr; }));
    EXPECT_EQ(findKey<kit::Field>(window.get(), "host-password")->text(), QString());

    // Connect from the open form; the password asked for is remembered.
    auto *connect = findKey<kit::ButtonFrame>(window.get(), "inspector-connect-button");
    ASSERT_NE(connect, nullptr);
    QTest::mouseClick(connect, Qt::LeftButton, Qt::NoModifier, connect->rect().center());
    ASSERT_TRUE(spinUntil([&] { return !controller->tabs().empty(); }));
    auto &pane = controller->tabs()[0]->pane();
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto state = pane.session().state();
            return state == terminal::SessionState::connected || state == terminal::SessionState::closed;
        },
        30000));
    ASSERT_EQ(pane.session().state(), terminal::SessionState::connected)
        << pane.session().error().value_or(QString()).toStdString();
    EXPECT_EQ(asker->asked, 1);
    const auto remembered = [&] {
        const auto now = data.effectiveIdentity(*data.host(host->id));
        return now ? vault::SecretRefs::reveal(now->password.value_or(QString())) : QString();
    };
    ASSERT_EQ(remembered(), password);

    // Back in the open form: it shows the remembered password; an edit of another field saves
    // without touching it.
    deskFormsSettle();
    EXPECT_FALSE(findKey<kit::Field>(window.get(), "host-password")->text().isEmpty())
        << "the open form follows the remembered password";
    deskFormsTypeInto(findKey<kit::Field>(window.get(), "host-label"), QStringLiteral("password box, edited"));
    findKey<kit::Field>(window.get(), "host-port")->editor()->setFocus();
    deskFormsSettle();
    ASSERT_TRUE(spinUntil([&] { return host->label == QLatin1String("password box, edited"); }));
    EXPECT_EQ(remembered(), password) << "the edit kept the remembered password";

    // In the vault, and the next connection asks nothing.
    ASSERT_TRUE(write(data));
    EXPECT_EQ(remembered(), password);
    controller->openServer(data.host(host->id));
    ASSERT_TRUE(spinUntil([&] { return controller->tabs().size() == 2; }));
    auto &second = controller->tabs()[1]->pane();
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto state = second.session().state();
            return state == terminal::SessionState::connected || state == terminal::SessionState::closed;
        },
        30000));
    EXPECT_EQ(second.session().state(), terminal::SessionState::connected)
        << second.session().error().value_or(QString()).toStdString();
    EXPECT_EQ(asker->asked, 1) << "the remembered password signs in";
}

TEST_F(RealDesk, FormScreenshotsDarkAndLight)
{
    model = open();
    auto &data = model->data;
    auto group = std::make_shared<vault::HostGroup>();
    group->label = QStringLiteral("Web servers");
    group->ssh.port = 2222;
    data.groups.push_back(group);
    auto makeHost = [&](const QString &label, vault::HostProtocol protocol) {
        auto h = std::make_shared<vault::Host>();
        h->label = label;
        h->address = protocol == vault::HostProtocol::serial ? QString() : QStringLiteral("web-01.example.com");
        h->protocol = protocol;
        h->groupId = group->id;
        h->tags = {QStringLiteral("web"), QStringLiteral("eu")};
        data.hosts.push_back(h);
        return h;
    };
    const auto ssh = makeHost(QStringLiteral("web-01"), vault::HostProtocol::ssh);
    ssh->environment = QStringLiteral("production");
    const auto telnet = makeHost(QStringLiteral("switch-core"), vault::HostProtocol::telnet);
    const auto serial = makeHost(QStringLiteral("console"), vault::HostProtocol::serial);
    data.changed();
    ASSERT_TRUE(write(data));
    controller = std::make_unique<app::AppController>(data);
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        deskFormsUseLook(brightness);
        const QString suffix = brightness == kit::Brightness::dark ? "-dark.png" : "-light.png";
        const std::vector<std::pair<QString, std::function<std::unique_ptr<forms::ServerEdit>()>>> shots = {
            {"host-form-ssh", [&] { return forms::ServerEdit::host(data, ssh); }},
            {"host-form-telnet", [&] { return forms::ServerEdit::host(data, telnet); }},
            {"host-form-serial", [&] { return forms::ServerEdit::host(data, serial); }},
            {"group-form", [&] { return forms::ServerEdit::group(data, group); }},
        };
        for (const auto &[name, make] : shots) {
            auto edit = make();
            window = std::make_unique<QWidget>();
            window->resize(520, 1400);
            auto *column = new QVBoxLayout(window.get());
            column->setContentsMargins(0, 0, 0, 0);
            QWidget *form = forms::inspectorForm(*controller, *edit, {});
            ASSERT_NE(form, nullptr);
            column->addWidget(form);
            window->show();
            deskFormsSettle();
            EXPECT_TRUE(qv::test::savedReadable(window.get(), deskFormsOutputPath(name + suffix)));
            window.reset();
        }
    }
    deskFormsUseLook(kit::Brightness::dark);
}

} // namespace
