// The phone host form over a real controller and a vault kept by the real libzelvik.so: the rows
// each protocol shows, writing hosts and their logins, the port and address checks, auto-save
// and its undo records, the discard question, share, delete and connect, the option rows, the
// settings pages' texts, the security section, the four languages; screenshots in dark and light
// at phone size.

#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "data/DevicePrefs.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Identity.h"
#include "data/vault/Inherited.h"
#include "data/vault/Snippet.h"
#include "data/vault/SshKey.h"
#include "mobile/forms/FormPages.h"
#include "mobile/forms/HostSettingsPages.h"
#include "mobile/forms/OptionRows.h"
#include "mobile/forms/PagesJoin.h"
#include "mobile/forms/ServerForm.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/FormParts.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/data/RealVaultFixture.h"
#include "tests/mobile/hosts/ServersPointsDoubles.h"
#include "tests/support/KeptPoint.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace mobile;
using namespace mobile::forms;

namespace {

QString hostFormShotPath(const QString &name)
{
    const QString dir = QStringLiteral(QV_TEST_OUTPUT_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

QStringList textsIn(const QWidget *widget)
{
    QStringList out;
    for (const TextBlock *block : widget->findChildren<TextBlock *>())
        if (block->isVisibleTo(widget->window())) out << block->text();
    return out;
}

// The form's pages as a test hands them: the key picker and the proxy page it sets; every other
// page opens nothing.
class HandedPages final : public FormPages {
public:
    using Key = std::function<void(KeyPickerRequest, std::function<void(std::optional<QString>)>,
                                   std::function<void(QString)>)>;
    using Proxy = std::function<void(vault::SshSettings &, std::function<void()>)>;
    Key key;
    Proxy proxy;

    void pickKey(Context, Services, KeyPickerRequest request, std::function<void(std::optional<QString>)> keyChosen,
                 std::function<void(QString)> loginChosen) override
    {
        if (key) key(std::move(request), std::move(keyChosen), std::move(loginChosen));
    }
    void proxyPage(Context, Services, vault::SshSettings &settings, std::optional<vault::ProxySetting>,
                   std::function<void()> changed) override
    {
        if (proxy) proxy(settings, std::move(changed));
    }
    void pickGroup(Context, Services, std::optional<QString>, std::optional<QString>,
                   std::function<void(std::optional<QString>)>) override
    { }
    void pickSystem(Context, Services, std::optional<QString>, std::optional<vault::ServerOs>,
                    std::function<void(std::optional<QString>)>) override
    { }
    void pickEnvironment(Context, Services, std::optional<QString>, std::optional<QString>,
                         std::function<void(std::optional<QString>)>) override
    { }
    void pickVault(Context, Services, std::optional<QString>, std::function<void(std::optional<QString>)>) override { }
    QString vaultLabel(Services, std::optional<QString>) override { return {}; }
    void findNearby(Context, Services, std::function<void(NearbyDevice)>) override { }
    QWidget *themeStrip(Services, std::optional<QString>, std::optional<QString>, QString,
                        std::function<void(std::optional<QString>)>, std::function<void()>) override
    {
        return nullptr;
    }
    void chainPage(Context, Services, std::optional<QStringList>, std::optional<QStringList>, QString,
                   std::optional<QString>, std::function<void(std::optional<QStringList>)>) override
    { }
    void envPage(Context, Services, std::optional<vault::EnvVars>, vault::EnvVars,
                 std::function<void(std::optional<vault::EnvVars>)>) override
    { }
    void agentPage(Context, Services, vault::SshSettings &, std::optional<bool>, std::optional<bool>,
                   std::optional<bool>, std::function<void()>) override
    { }
};

class PhoneHostForm : public real_vault_test::RealVault {
protected:
    void SetUp() override
    {
        RealVault::SetUp();
        kit::buildTheme();
        appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) {
            p.autoSave = true;
            p.serverFormMore = true;
        });
        Haptic::setPlayer([this](HapticKind kind) { haptics.push_back(kind); });
        {
            auto first = open();
            seed(first->data);
            ASSERT_TRUE(write(first->data));
        }
        model = open();
        controller = std::make_unique<app::AppController>(model->data);
        controller->setSessionCore(std::make_shared<FakeCore>());
        audits = std::make_shared<FakeControllerCore>();
        controller->setControllerCore(audits);
        hosts::ServersHooks::instance() = hosts::ServersHooks{};
        hosts::terminalOpening().provide<servers_test::ShownTabs>(shownTabs);
        window.resize(390, 844);
        use(kit::Brightness::dark);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override
    {
        for (FittedSheet *sheet : window.findChildren<FittedSheet *>()) delete sheet;
        window.hide();
        if (model) (void)QTest::qWaitFor([this] { return !model->store.busy(); }, 30000);
        controller.reset();
        model.reset();
        hosts::ServersHooks::instance() = hosts::ServersHooks{};
        Haptic::setPlayer({});
        RealVault::TearDown();
    }

    static void seed(vault::AppData &data)
    {
        auto key = std::make_shared<vault::SshKey>();
        key->label = QStringLiteral("deploy key");
        data.keys.push_back(key);
        auto groupLogin = std::make_shared<vault::Identity>();
        groupLogin->username = QStringLiteral("ops");
        groupLogin->keyId = key->id;
        data.identities.push_back(groupLogin);
        auto prod = std::make_shared<vault::HostGroup>();
        prod->label = QStringLiteral("Production");
        prod->ssh.port = 2200;
        prod->ssh.kex = QStringLiteral("classic");
        prod->ssh.identityId = groupLogin->id;
        data.groups.push_back(prod);
        auto saved = std::make_shared<vault::Identity>();
        saved->label = QStringLiteral("Shared admin");
        saved->username = QStringLiteral("admin");
        saved->isVisible = true;
        data.identities.push_back(saved);
        auto own = std::make_shared<vault::Identity>();
        own->username = QStringLiteral("deploy");
        own->password = QStringLiteral("hunter2-secret");
        data.identities.push_back(own);
        auto web = std::make_shared<vault::Host>();
        web->label = QStringLiteral("web-1");
        web->address = QStringLiteral("10.0.0.11");
        web->groupId = prod->id;
        web->ssh.identityId = own->id;
        data.hosts.push_back(web);
        auto router = std::make_shared<vault::Host>();
        router->label = QStringLiteral("router");
        router->address = QStringLiteral("192.168.1.1");
        router->protocol = vault::HostProtocol::telnet;
        data.hosts.push_back(router);
        auto console = std::make_shared<vault::Host>();
        console->label = QStringLiteral("switch console");
        console->protocol = vault::HostProtocol::serial;
        data.hosts.push_back(console);
        auto snippet = std::make_shared<vault::Snippet>();
        snippet->script = QStringLiteral("uptime");
        data.snippets.push_back(snippet);
        data.changed();
    }

    void use(kit::Brightness b)
    {
        Ws::setBrightness(&window, b);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Ws::page.on(b == kit::Brightness::dark));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.update();
    }
    static void settle()
    {
        for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
    }
    std::shared_ptr<vault::Host> host(const QString &label) const
    {
        for (const auto &h : model->data.hosts)
            if (h->label == label) return h;
        return nullptr;
    }
    std::shared_ptr<vault::HostGroup> group(const QString &label) const
    {
        for (const auto &g : model->data.groups)
            if (g->label == label) return g;
        return nullptr;
    }
    ServerForm *openForm(ServerForm::Args args)
    {
        ServerForm::open(&window, *controller, std::move(args));
        settle();
        return form();
    }
    ServerForm *form() const
    {
        for (ServerForm *f : window.findChildren<ServerForm *>())
            if (f->isVisibleTo(&window)) return f;
        return nullptr;
    }
    bool sheetOpen() const
    {
        for (FittedSheet *s : window.findChildren<FittedSheet *>())
            if (!s->isClosed()) return true;
        return false;
    }
    template<class W = QWidget> W *find(const QString &name) const
    {
        for (W *w : window.findChildren<W *>(name))
            if (w->isVisibleTo(&window)) return w;
        return nullptr;
    }
    bool shows(const QString &key) const { return find(key) != nullptr; }
    void click(QWidget *w)
    {
        ASSERT_TRUE(w);
        // A value row is pressed through its tile.
        if (auto *row = qobject_cast<ValueRow *>(w); row && row->tile()) w = row->tile();
        ASSERT_TRUE(w->isVisibleTo(&window)) << w->objectName().toStdString();
        if (auto *scroll = qobject_cast<QScrollArea *>(form() ? form()->findChild<QScrollArea *>() : nullptr);
            scroll && scroll->widget() && scroll->widget()->isAncestorOf(w)) {
            scroll->ensureWidgetVisible(w);
            settle();
        }
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    void clickKey(const QString &key)
    {
        QWidget *w = find(key);
        ASSERT_TRUE(w) << "no " << key.toStdString();
        click(w);
    }
    // Types into the field of a row, replacing what it holds, as a user would.
    void typeInto(const QString &key, const QString &text)
    {
        auto *row = find<FieldRow>(key);
        ASSERT_TRUE(row) << "no field " << key.toStdString();
        QLineEdit *field = row->field();
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        settle();
    }
    QString valueOf(const QString &key) const
    {
        QWidget *row = find(key);
        if (!row) return {};
        QStringList texts = textsIn(row);
        return texts.size() > 1 ? texts.mid(1).join(QLatin1Char('|')) : QString();
    }
    ActionSheet *actionSheet() const
    {
        for (ActionSheet *s : window.findChildren<ActionSheet *>())
            if (s->isVisibleTo(&window)) return s;
        return nullptr;
    }
    void choose(const QString &key)
    {
        ActionSheet *s = actionSheet();
        ASSERT_TRUE(s) << "no sheet for " << key.toStdString();
        for (ActionSheetRow *r : s->rows())
            if (r->action().key == key) return click(r);
        FAIL() << "no entry " << key.toStdString();
    }
    AlertBox *alert() const
    {
        for (AlertBox *a : window.findChildren<AlertBox *>())
            if (a->isVisibleTo(&window)) return a;
        return nullptr;
    }
    void closeAlert()
    {
        if (AlertBox *a = alert()) a->close();
        settle();
    }
    OptionsPage *optionsPage() const
    {
        for (OptionsPage *p : window.findChildren<OptionsPage *>())
            if (p->isVisibleTo(&window)) return p;
        return nullptr;
    }
    void chooseOption(const QString &key)
    {
        OptionsPage *page = optionsPage();
        ASSERT_TRUE(page) << "no options page for " << key.toStdString();
        for (QWidget *tile : page->tiles())
            if (tile->objectName() == key) return click(tile);
        FAIL() << "no option " << key.toStdString();
    }
    void shoot(const QString &name)
    {
        settle();
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        window.render(&image);
        EXPECT_TRUE(image.save(hostFormShotPath(name)));
    }
    // The vault as the core holds it, read back into a fresh model.
    std::unique_ptr<real_vault_test::Model> stored()
    {
        EXPECT_TRUE(write(model->data));
        return open();
    }
    static std::shared_ptr<vault::Host> byLabel(const vault::AppData &data, const QString &label)
    {
        for (const auto &h : data.hosts)
            if (h->label == label) return h;
        return nullptr;
    }

    std::unique_ptr<real_vault_test::Model> model;
    std::unique_ptr<app::AppController> controller;
    std::shared_ptr<FakeControllerCore> audits;
    QWidget window;
    std::vector<HapticKind> haptics;
    std::vector<app::TerminalTab *> shownTabs;
    servers_test::ServersPointsKept kept;
    // Empty for each test: a test that needs the form's pages hands its own or joins the real ones.
    testing_support::KeptPoint<FormPages> keptPages{formPages()};
    testing_support::KeptPoint<PasswordPicker> keptPicker{passwordPicker()};
};

} // namespace

TEST_F(PhoneHostForm, RowsFollowTheProtocolAndMosh)
{
    struct Case {
        const char *name;
        const char *host; // none: a new host
        bool mosh;
        QStringList present;
        QStringList absent;
    };
    const Case cases[] = {
        {"new ssh",
         nullptr,
         false,
         {"host-address",     "host-find-nearby", "host-label",         "host-group",         "host-tags",
          "host-port",        "host-username",    "host-password",      "host-key",           "host-protocol",
          "host-mosh",        "host-keepalive",   "host-auto-commands", "host-root-password", "host-agent",
          "host-jump",        "host-proxy",       "host-kex",           "host-theme",         "host-charset",
          "host-backspace",   "host-term-type",   "host-startup",       "host-env",           "host-code-agent",
          "host-environment", "host-system",      "check-security",     "host-connect",       "host-share"},
         {"host-delete", "host-telnet-port", "host-mosh-command", "host-mosh-predict", "host-active-sessions",
          "unencrypted-badge"}},
        {"stored ssh with mosh",
         "web-1",
         true,
         {"host-mosh-command", "host-mosh-predict", "host-delete", "host-active-sessions", "check-security"},
         {"host-agent", "host-find-nearby"}},
        {"telnet",
         "router",
         false,
         {"host-telnet-port", "host-username", "host-password", "host-key", "host-proxy", "host-startup",
          "host-backspace", "host-system", "host-delete", "unencrypted-badge"},
         {"host-port", "host-mosh", "host-keepalive", "host-auto-commands", "host-root-password", "host-jump",
          "host-kex", "host-term-type", "host-env", "host-code-agent", "check-security"}},
        {"serial",
         "switch console",
         false,
         {"host-label", "host-group", "host-tags", "host-protocol", "host-theme", "host-charset", "host-environment",
          "host-delete"},
         {"host-address", "host-username", "host-password", "host-port", "host-jump", "host-proxy", "host-startup",
          "host-system", "host-backspace", "check-security"}},
    };
    // The nearby search and sharing lead to the form pages and the team page.
    formPages().provide<HandedPages>();
    int teamPages = 0;
    hosts::teamPage().provide<servers_test::CountedTeamPages>(teamPages);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto stored = c.host ? host(QString::fromLatin1(c.host)) : nullptr;
        if (stored && c.mosh) stored->ssh.useMosh = true;
        ServerForm *f = openForm({stored, false, std::nullopt});
        ASSERT_TRUE(f);
        for (const QString &key : c.present) EXPECT_TRUE(shows(key)) << key.toStdString();
        for (const QString &key : c.absent) EXPECT_FALSE(shows(key)) << key.toStdString();
        // Serial hosts connect without an address; others need one.
        auto *connect = find<PhoneButton>(QStringLiteral("host-connect"));
        ASSERT_TRUE(connect);
        EXPECT_EQ(connect->actionable(), c.host != nullptr);
        delete f->sheet();
        settle();
    }
}

TEST_F(PhoneHostForm, TheMoreRowFoldsTheHiddenSectionsOnThisDevice)
{
    appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { p.serverFormMore = false; });
    const auto web = host(QStringLiteral("web-1"));
    web->ssh.agentForwarding = true;
    ServerForm *f = openForm({web, false, std::nullopt});
    auto *more = find<MoreRow>(QStringLiteral("host-advanced"));
    ASSERT_TRUE(more);
    EXPECT_FALSE(shows(QStringLiteral("host-protocol")));
    // While folded, the row names what the host sets itself behind it.
    EXPECT_TRUE(more->summary().contains(QStringLiteral("Agent forwarding")));
    click(more);
    EXPECT_TRUE(appdata::DevicePrefs::shared().serverFormMore);
    EXPECT_TRUE(shows(QStringLiteral("host-protocol")));
    EXPECT_FALSE(f->edited());
    delete f->sheet();
    settle();
    // A group id that names no group reads "New group".
    openForm({nullptr, false, QStringLiteral("no-such-group")});
    EXPECT_EQ(valueOf(QStringLiteral("host-group")), QStringLiteral("New group"));
    EXPECT_EQ(valueOf(QStringLiteral("host-system")), QStringLiteral("Automatic"));
}

TEST_F(PhoneHostForm, NewHostInAGroupIsWrittenWithItsOwnLogin)
{
    const auto prod = group(QStringLiteral("Production"));
    ServerForm *f = openForm({nullptr, false, prod->id});
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->autoSaving());
    // The group's port and login show as what the host inherits.
    EXPECT_TRUE(find<FieldRow>(QStringLiteral("host-port"))
                    ->field()
                    ->placeholderText()
                    .startsWith(QStringLiteral("From group: 2200")));
    EXPECT_TRUE(find<FieldRow>(QStringLiteral("host-username"))
                    ->field()
                    ->placeholderText()
                    .startsWith(QStringLiteral("From group: ops")));
    EXPECT_EQ(valueOf(QStringLiteral("host-group")), QStringLiteral("Production"));
    EXPECT_EQ(valueOf(QStringLiteral("host-kex")), QStringLiteral("From group: Classic only"));
    // The address has the focus at once; Return moves on to the name.
    EXPECT_TRUE(find<FieldRow>(QStringLiteral("host-address"))->field()->hasFocus());
    QTest::keyClick(find<FieldRow>(QStringLiteral("host-address"))->field(), Qt::Key_Return);
    EXPECT_TRUE(find<FieldRow>(QStringLiteral("host-label"))->field()->hasFocus());
    typeInto(QStringLiteral("host-address"), QStringLiteral(" db.example.net "));
    typeInto(QStringLiteral("host-label"), QStringLiteral("db"));
    typeInto(QStringLiteral("host-tags"), QStringLiteral("db, , prod,"));
    typeInto(QStringLiteral("host-username"), QStringLiteral("postgres"));
    typeInto(QStringLiteral("host-password"), QStringLiteral("pg-pass"));
    EXPECT_TRUE(f->edited());
    clickKey(QStringLiteral("form-done"));
    EXPECT_FALSE(sheetOpen());
    EXPECT_NE(std::find(haptics.begin(), haptics.end(), HapticKind::success), haptics.end());

    auto back = stored();
    const auto db = byLabel(back->data, QStringLiteral("db"));
    ASSERT_TRUE(db);
    EXPECT_EQ(db->address, QStringLiteral("db.example.net"));
    EXPECT_EQ(db->groupId, prod->id);
    EXPECT_EQ(db->tags, (QStringList{"db", "prod"}));
    const auto login = back->data.identity(db->ssh.identityId);
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->isVisible);
    EXPECT_EQ(login->username, QStringLiteral("postgres"));
    ASSERT_TRUE(login->password);
    // The password went to the keyring: what the model reads back is a reference, never the text.
    EXPECT_NE(login->password->indexOf(QStringLiteral("pg-pass")), 0);
}

TEST_F(PhoneHostForm, OnlyThePortsAreCheckedBeforeAnythingIsWritten)
{
    const size_t before = model->data.hosts.size();
    ServerForm *f = openForm({});
    // Letters in the port: Done and Connect both refuse with the port message.
    typeInto(QStringLiteral("host-address"), QStringLiteral("new.example"));
    typeInto(QStringLiteral("host-port"), QStringLiteral("abc"));
    clickKey(QStringLiteral("form-done"));
    ASSERT_TRUE(alert());
    EXPECT_TRUE(textsIn(alert()).contains(QStringLiteral("From 1 to 65535")));
    closeAlert();
    clickKey(QStringLiteral("host-connect"));
    ASSERT_TRUE(alert());
    closeAlert();
    EXPECT_TRUE(sheetOpen());
    EXPECT_EQ(model->data.hosts.size(), before);
    EXPECT_TRUE(controller->tabs().empty());
    for (const char *port : {"0", "65536"}) {
        typeInto(QStringLiteral("host-port"), QString::fromLatin1(port));
        clickKey(QStringLiteral("form-done"));
        EXPECT_TRUE(alert()) << port;
        closeAlert();
    }
    EXPECT_EQ(f, form());
    // No other field is required: a host with a name and no address goes in, port 65535 included.
    typeInto(QStringLiteral("host-port"), QStringLiteral("65535"));
    typeInto(QStringLiteral("host-address"), QString());
    typeInto(QStringLiteral("host-label"), QStringLiteral("nameless"));
    clickKey(QStringLiteral("form-done"));
    EXPECT_FALSE(alert());
    EXPECT_FALSE(sheetOpen());
    ASSERT_TRUE(host(QStringLiteral("nameless")));
    EXPECT_EQ(host(QStringLiteral("nameless"))->ssh.port, 65535);
    EXPECT_EQ(host(QStringLiteral("nameless"))->address, QString());
}

TEST_F(PhoneHostForm, DoneOnAnUntouchedNewFormStoresNothing)
{
    const size_t before = model->data.hosts.size();
    openForm({});
    clickKey(QStringLiteral("form-done"));
    EXPECT_FALSE(sheetOpen());
    EXPECT_EQ(model->data.hosts.size(), before);
}

TEST_F(PhoneHostForm, AsNewAddsARecordOfItsOwn)
{
    const auto web = host(QStringLiteral("web-1"));
    ServerForm *f = openForm({web, true, std::nullopt});
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->isNew());
    EXPECT_NE(f->draft().id, web->id);
    typeInto(QStringLiteral("host-label"), QStringLiteral("web-1 copy"));
    clickKey(QStringLiteral("form-done"));
    auto back = stored();
    const auto original = byLabel(back->data, QStringLiteral("web-1"));
    const auto copy = byLabel(back->data, QStringLiteral("web-1 copy"));
    ASSERT_TRUE(original);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->id, original->id);
    EXPECT_EQ(copy->address, original->address);
    // The original keeps its own login.
    EXPECT_EQ(back->data.identity(original->ssh.identityId)->username, QStringLiteral("deploy"));
}

TEST_F(PhoneHostForm, ClosingAnAutoSavingFormWritesWhatWasTyped)
{
    const auto web = host(QStringLiteral("web-1"));
    ServerForm *f = openForm({web, false, std::nullopt});
    ASSERT_TRUE(f->autoSaving());
    EXPECT_FALSE(shows(QStringLiteral("form-cancel")));
    // Typed, then the sheet goes before the auto-save delay has passed.
    typeInto(QStringLiteral("host-label"), QStringLiteral("web-primary"));
    ASSERT_TRUE(f->autoSaver()->pending());
    delete f->sheet();
    settle();
    EXPECT_EQ(web->label, QStringLiteral("web-primary"));
    auto back = stored();
    EXPECT_TRUE(byLabel(back->data, QStringLiteral("web-primary")));
}

TEST_F(PhoneHostForm, AutoSaveWritesAfterTheDelayAndExplicitSavingWaitsForDone)
{
    const auto web = host(QStringLiteral("web-1"));
    ServerForm *f = openForm({web, false, std::nullopt});
    f->autoSaver()->setDelay(std::chrono::milliseconds(0));
    typeInto(QStringLiteral("host-label"), QStringLiteral("web-auto"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return web->label == QStringLiteral("web-auto"); }, 5000));
    // The sheet closes by gesture without a question while the form saves by itself.
    f->sheet()->close();
    settle();
    EXPECT_FALSE(actionSheet());
    EXPECT_FALSE(sheetOpen());

    appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { p.autoSave = false; });
    f = openForm({web, false, std::nullopt});
    ASSERT_FALSE(f->autoSaving());
    typeInto(QStringLiteral("host-label"), QStringLiteral("web-explicit"));
    settle();
    EXPECT_EQ(web->label, QStringLiteral("web-auto"));
    // Closing it by gesture now asks first; Cancel keeps it open.
    f->sheet()->close();
    settle();
    ASSERT_TRUE(actionSheet());
    actionSheet()->close();
    settle();
    EXPECT_TRUE(sheetOpen());
    clickKey(QStringLiteral("form-done"));
    EXPECT_EQ(web->label, QStringLiteral("web-explicit"));
    EXPECT_FALSE(sheetOpen());
}

TEST_F(PhoneHostForm, ShareOfAStoredHostWhoseMoveIsCancelledKeepsTheForm)
{
    appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { p.autoSave = false; });
    int moves = 0, teamPages = 0;
    hosts::vaultTransfer().provide<servers_test::HandedTransfer>(
        [&](vault::TransferSelection selection, std::optional<QString>) {
            ++moves;
            EXPECT_EQ(selection.hostIds.size(), 1);
        });
    hosts::teamPage().provide<servers_test::CountedTeamPages>(teamPages);
    const auto web = host(QStringLiteral("web-1"));
    openForm({web, false, std::nullopt});
    typeInto(QStringLiteral("host-label"), QStringLiteral("web-shared"));
    clickKey(QStringLiteral("host-share"));
    // Saved first; without a shared vault the team page opens and the form stays.
    EXPECT_EQ(web->label, QStringLiteral("web-shared"));
    EXPECT_EQ(moves + teamPages, 1);
    EXPECT_TRUE(sheetOpen());
}

TEST_F(PhoneHostForm, ShareOfAStoredHostClosesTheFormOnlyOnceTheMoveTookTheHostAway)
{
    std::vector<vault::VaultRef> vaults = model->data.vaults();
    vaults.push_back(vault::VaultRef{.id = QStringLiteral("team-vault"),
                                     .kind = QStringLiteral("shared"),
                                     .name = QStringLiteral("Infra"),
                                     .role = QStringLiteral("Owner")});
    model->data.setVaults(std::move(vaults));
    const auto web = host(QStringLiteral("web-1"));
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved);
        QObject sheet;
        int moves = 0;
        hosts::vaultTransfer().provide<servers_test::HandedTransfer>(
            [&](vault::TransferSelection selection, std::optional<QString>) {
                ++moves;
                EXPECT_EQ(selection.hostIds, QStringList{web->id});
            },
            &sheet);
        openForm({web, false, std::nullopt});
        clickKey(QStringLiteral("host-share"));
        ASSERT_EQ(moves, 1);
        // While the move's sheet is open the host is still stored: the form stays.
        settle();
        EXPECT_TRUE(sheetOpen());
        if (moved) std::erase(model->data.hosts, web);
        sheet.setObjectName(QStringLiteral("closed"));
        settle();
        EXPECT_EQ(sheetOpen(), !moved);
        if (sheetOpen()) clickKey(QStringLiteral("form-done"));
        ASSERT_FALSE(sheetOpen());
    }
}

TEST_F(PhoneHostForm, AutoSaveSkipsABlankAddressAndDoneWritesItAsItIs)
{
    const auto web = host(QStringLiteral("web-1"));
    ServerForm *f = openForm({web, false, std::nullopt});
    typeInto(QStringLiteral("host-address"), QString());
    EXPECT_FALSE(find<PhoneButton>(QStringLiteral("host-connect"))->actionable());
    EXPECT_FALSE(f->autoSaver()->flush());
    EXPECT_EQ(web->address, QStringLiteral("10.0.0.11"));
    clickKey(QStringLiteral("form-done"));
    EXPECT_FALSE(alert());
    EXPECT_FALSE(sheetOpen());
    ASSERT_TRUE(model->data.host(web->id));
    EXPECT_EQ(web->address, QString());

    // A stored host left with nothing of its own is dropped with its own login.
    const auto router = host(QStringLiteral("router"));
    openForm({router, false, std::nullopt});
    typeInto(QStringLiteral("host-address"), QString());
    typeInto(QStringLiteral("host-label"), QString());
    clickKey(QStringLiteral("form-done"));
    EXPECT_FALSE(sheetOpen());
    EXPECT_FALSE(model->data.host(router->id));
}

TEST_F(PhoneHostForm, CancelAsksOnlyAfterAnEdit)
{
    openForm({});
    clickKey(QStringLiteral("form-cancel"));
    EXPECT_FALSE(sheetOpen());

    const size_t before = model->data.hosts.size();
    openForm({});
    typeInto(QStringLiteral("host-address"), QStringLiteral("typed.example"));
    clickKey(QStringLiteral("form-cancel"));
    ASSERT_TRUE(actionSheet());
    EXPECT_EQ(actionSheet()->rows().size(), 1u);
    actionSheet()->close();
    settle();
    EXPECT_TRUE(sheetOpen());
    clickKey(QStringLiteral("form-cancel"));
    choose(QStringLiteral("discard-changes"));
    EXPECT_FALSE(sheetOpen());
    EXPECT_EQ(model->data.hosts.size(), before);
}

TEST_F(PhoneHostForm, LoginsSavedOwnAndReplaced)
{
    const auto web = host(QStringLiteral("web-1"));
    const QString ownId = *web->ssh.identityId;
    QString savedId;
    for (const auto &i : model->data.identities)
        if (i->isVisible) savedId = i->id;
    // The key row's picker chooses the saved login.
    formPages().provide<HandedPages>().key = [&](KeyPickerRequest request, std::function<void(std::optional<QString>)>,
                                                 std::function<void(QString)> login) {
        EXPECT_TRUE(request.keyMode);
        EXPECT_TRUE(request.ownLogin);
        login(savedId);
    };
    appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { p.autoSave = false; });
    ServerForm *f = openForm({web, false, std::nullopt});
    ASSERT_FALSE(f->autoSaving());
    EXPECT_EQ(f->user(), QStringLiteral("deploy"));
    clickKey(QStringLiteral("host-key"));
    // A chosen saved login replaces the typed fields with its user.
    EXPECT_FALSE(shows(QStringLiteral("host-username")));
    EXPECT_TRUE(shows(QStringLiteral("host-saved-user")));
    EXPECT_EQ(valueOf(QStringLiteral("host-key")), QStringLiteral("Shared admin"));
    clickKey(QStringLiteral("form-done"));
    auto back = stored();
    const auto written = byLabel(back->data, QStringLiteral("web-1"));
    EXPECT_EQ(written->ssh.identityId, savedId);
    EXPECT_FALSE(back->data.identity(ownId));
}

TEST_F(PhoneHostForm, DeleteMovesTheHostToTheTrash)
{
    const auto router = host(QStringLiteral("router"));
    openForm({router, false, std::nullopt});
    clickKey(QStringLiteral("host-delete"));
    clickKey(QStringLiteral("confirm-remove"));
    EXPECT_FALSE(sheetOpen());
    EXPECT_FALSE(model->data.host(router->id));
    EXPECT_TRUE(router->trashedAt.has_value());
}

TEST_F(PhoneHostForm, ConnectSavesClosesAndOpensTheServer)
{
    openForm({});
    typeInto(QStringLiteral("host-address"), QStringLiteral("fresh.example"));
    clickKey(QStringLiteral("host-connect"));
    EXPECT_FALSE(sheetOpen());
    ASSERT_EQ(controller->tabs().size(), 1u);
    ASSERT_EQ(shownTabs.size(), 1u);
    EXPECT_EQ(controller->tabs().front()->host->address, QStringLiteral("fresh.example"));
    EXPECT_TRUE(model->data.host(controller->tabs().front()->host->id));
}

TEST_F(PhoneHostForm, ShareSavesANewHostAndOpensTheTeamPage)
{
    int teamPages = 0;
    hosts::teamPage().provide<servers_test::CountedTeamPages>(teamPages);
    openForm({});
    typeInto(QStringLiteral("host-address"), QStringLiteral("shared.example"));
    clickKey(QStringLiteral("host-share"));
    EXPECT_FALSE(sheetOpen());
    EXPECT_EQ(teamPages, 1);
    bool found = false;
    for (const auto &h : model->data.hosts) found = found || h->address == QStringLiteral("shared.example");
    EXPECT_TRUE(found);
}

TEST_F(PhoneHostForm, RowsOfPagesNotJoinedLeadNowhere)
{
    ServerForm *f = openForm({host(QStringLiteral("web-1")), false, std::nullopt});
    PhoneNavigator *navigator = PhoneNavigator::of(f);
    ASSERT_TRUE(navigator);
    // Without the form pages the row shows its value and opens nothing; nothing changes.
    const QString shown = valueOf(QStringLiteral("host-proxy"));
    EXPECT_FALSE(shown.isEmpty());
    clickKey(QStringLiteral("host-proxy"));
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(navigator->top(), f);
    EXPECT_FALSE(f->edited());
    delete f->sheet();
    settle();
    // A page that is joined gets the draft's settings and marks the form edited on a change.
    formPages().provide<HandedPages>().proxy = [](vault::SshSettings &settings, std::function<void()> changed) {
        settings.proxy = vault::ProxySetting{};
        settings.proxy->kind = vault::ProxyKind::socks5;
        settings.proxy->host = QStringLiteral("socks.example");
        changed();
    };
    f = openForm({host(QStringLiteral("web-1")), false, std::nullopt});
    ASSERT_TRUE(f);
    EXPECT_EQ(valueOf(QStringLiteral("host-proxy")), shown);
    clickKey(QStringLiteral("host-proxy"));
    EXPECT_TRUE(f->edited());
    EXPECT_EQ(valueOf(QStringLiteral("host-proxy")), QStringLiteral("SOCKS5"));
}

TEST_F(PhoneHostForm, JoinedPickersWriteThroughTheForm)
{
    joinFormPages();
    QString savedId;
    for (const auto &i : model->data.identities)
        if (i->isVisible) savedId = i->id;
    const auto web = host(QStringLiteral("web-1"));
    appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { p.autoSave = false; });
    ServerForm *f = openForm({web, false, std::nullopt});
    // The login key picker: a saved login, then the environment picker.
    clickKey(QStringLiteral("host-key"));
    clickKey(QStringLiteral("login-") + savedId);
    EXPECT_EQ(f->loginId(), savedId);
    EXPECT_EQ(valueOf(QStringLiteral("host-key")), QStringLiteral("Shared admin"));
    clickKey(QStringLiteral("host-environment"));
    chooseOption(QStringLiteral("env-staging"));
    EXPECT_EQ(f->draft().environment, QStringLiteral("staging"));
    clickKey(QStringLiteral("form-done"));
    auto back = stored();
    const auto written = byLabel(back->data, QStringLiteral("web-1"));
    EXPECT_EQ(written->ssh.identityId, savedId);
    EXPECT_EQ(written->environment, QStringLiteral("staging"));
}

TEST_F(PhoneHostForm, OptionRowsShowInheritedValuesAndStoreChoices)
{
    ServerForm *f = openForm({host(QStringLiteral("web-1")), false, std::nullopt});
    EXPECT_EQ(valueOf(QStringLiteral("host-kex")), QStringLiteral("From group: Classic only"));
    EXPECT_EQ(valueOf(QStringLiteral("host-term-type")), QStringLiteral("xterm-256color"));
    clickKey(QStringLiteral("host-kex"));
    chooseOption(QStringLiteral("kex-require"));
    EXPECT_EQ(f->draft().ssh.kex, QStringLiteral("require"));
    EXPECT_EQ(valueOf(QStringLiteral("host-kex")), QStringLiteral("Post-quantum only"));
    clickKey(QStringLiteral("host-kex"));
    chooseOption(QStringLiteral("kex-follow"));
    EXPECT_FALSE(f->draft().ssh.kex);
    // Mosh on makes the character set row do nothing.
    clickKey(QStringLiteral("host-mosh"));
    chooseOption(QStringLiteral("mosh-on"));
    ASSERT_TRUE(shows(QStringLiteral("host-mosh-predict")));
    const int depth = PhoneNavigator::of(f)->depth();
    clickKey(QStringLiteral("host-charset"));
    EXPECT_EQ(PhoneNavigator::of(f)->depth(), depth);
    // Prediction names: unknown values read as the adaptive one.
    EXPECT_EQ(OptionRows::predictName("en", QStringLiteral("sometimes")), QStringLiteral("On a slow connection"));
    EXPECT_EQ(OptionRows::predictName("en", QStringLiteral("never")), QStringLiteral("Never"));
}

TEST_F(PhoneHostForm, SettingsSummaries)
{
    vault::AppData &data = model->data;
    const auto prod = group(QStringLiteral("Production"));
    const vault::Inherited fromProd(data, prod->id);
    vault::EnvVars own;
    own.set(QStringLiteral("A"), QStringLiteral("1"));
    own.set(QStringLiteral("B"), QStringLiteral("2"));
    vault::EnvVars inherited;
    inherited.set(QStringLiteral("C"), QStringLiteral("3"));
    EXPECT_EQ(HostSettingsPages::envSummary("en", own, inherited), QStringLiteral("A, B"));
    EXPECT_EQ(HostSettingsPages::envSummary("en", vault::EnvVars{}, inherited), QStringLiteral("From group: C"));
    EXPECT_EQ(HostSettingsPages::envSummary("en", std::nullopt, {}), QStringLiteral("None"));

    struct AgentCase {
        std::optional<QString> own, group;
        const char *shown;
    };
    for (const AgentCase &c : {AgentCase{QStringLiteral("aider"), std::nullopt, "aider"},
                               AgentCase{QStringLiteral("none"), QStringLiteral("claude"), "None"},
                               AgentCase{std::nullopt, QStringLiteral("codex"), "From group: Codex"},
                               AgentCase{std::nullopt, std::nullopt, "None"}})
        EXPECT_EQ(HostSettingsPages::codeAgentSummary("en", c.own, c.group), QString::fromUtf8(c.shown));

    const auto snippet = data.snippets.front();
    EXPECT_EQ(HostSettingsPages::startupSummary("en", data, snippet->id, nullptr), QStringLiteral("uptime"));
    EXPECT_EQ(HostSettingsPages::startupSummary("en", data, QStringLiteral("gone"), snippet),
              QStringLiteral("From group: uptime"));

    vault::SshSettings ssh;
    EXPECT_EQ(HostSettingsPages::agentSummary("en", ssh, fromProd), QStringLiteral("Off"));
    prod->ssh.agentForwarding = true;
    EXPECT_EQ(HostSettingsPages::agentSummary("en", ssh, fromProd), QStringLiteral("From group: On"));
    ssh.agentForwarding = false;
    EXPECT_EQ(HostSettingsPages::agentSummary("en", ssh, fromProd), QStringLiteral("Off"));

    EXPECT_EQ(HostSettingsPages::proxyRowSummary("en", ssh, fromProd), QStringLiteral("Direct connection"));
    prod->ssh.proxy = vault::ProxySetting{};
    prod->ssh.proxy->kind = vault::ProxyKind::http;
    prod->ssh.proxy->host = QStringLiteral("proxy.example");
    EXPECT_EQ(HostSettingsPages::proxyRowSummary("en", ssh, fromProd), QStringLiteral("From group: HTTP CONNECT"));
    ssh.proxy = vault::ProxySetting{};
    ssh.proxy->kind = vault::ProxyKind::socks5;
    EXPECT_EQ(HostSettingsPages::proxyRowSummary("en", ssh, fromProd), QStringLiteral("SOCKS5"));

    const auto web = host(QStringLiteral("web-1"));
    const auto router = host(QStringLiteral("router"));
    EXPECT_EQ(HostSettingsPages::chainSummary("en", data, QStringList{web->id, QStringLiteral("gone"), router->id},
                                              std::nullopt),
              QStringLiteral("web-1 > router"));
    EXPECT_EQ(HostSettingsPages::chainSummary("en", data, QStringList{}, QStringList{web->id}),
              QStringLiteral("Direct connection"));
    EXPECT_EQ(HostSettingsPages::chainSummary("en", data, std::nullopt, QStringList{web->id}),
              QStringLiteral("From group: web-1"));
}

TEST_F(PhoneHostForm, StartupAndThemePickers)
{
    ServerForm *f = openForm({host(QStringLiteral("web-1")), false, std::nullopt});
    clickKey(QStringLiteral("host-startup"));
    ASSERT_TRUE(optionsPage());
    EXPECT_EQ(optionsPage()->checkedIndex(), 0);
    chooseOption(QStringLiteral("startup-") + model->data.snippets.front()->id);
    EXPECT_EQ(f->draft().ssh.startupSnippetId, model->data.snippets.front()->id);
    EXPECT_EQ(valueOf(QStringLiteral("host-startup")), QStringLiteral("uptime"));
    clickKey(QStringLiteral("host-theme"));
    ASSERT_TRUE(optionsPage());
    EXPECT_EQ(optionsPage()->tiles().front()->objectName(), QStringLiteral("theme-follow"));
    chooseOption(QStringLiteral("theme-follow"));
    EXPECT_FALSE(f->draft().ssh.themeName);
    // A name no theme has falls back to the app's theme for its swatch.
    EXPECT_EQ(HostSettingsPages::swatchTheme(*controller, QStringLiteral("no such theme")).name,
              controller->theme().name);
}

TEST_F(PhoneHostForm, SecuritySectionShowsTheAuditOfTheFormsValues)
{
    wire::ServerAudit report;
    report.banner = "SSH-2.0-OpenSSH_9.2p1 Debian-2";
    const auto finding = [](uint8_t severity, const char *code, const char *value) {
        wire::AuditItem item;
        item.severity = severity;
        item.titleKey = code;
        item.title = "own title";
        item.value = value;
        return item;
    };
    report.items = {finding(1, "hostkey.rsa-under-3072", "2048"), finding(2, "weak.kex", "diffie-hellman-group1-sha1"),
                    finding(0, "unknown.code", ""), finding(2, "weak.cipher", "3des-cbc")};
    audits->audit = report;
    ServerForm *f = openForm({host(QStringLiteral("web-1")), false, std::nullopt});
    typeInto(QStringLiteral("host-port"), QStringLiteral("2222"));
    clickKey(QStringLiteral("check-security"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return controller->audits().contains(f->draft().id) && !controller->audits()[f->draft().id].running; }));
    settle();
    ASSERT_EQ(audits->audits.size(), 1u);
    // The unsaved port is what was audited.
    EXPECT_EQ(audits->audits.front(), std::make_pair(std::string("10.0.0.11"), uint16_t(2222)));
    ASSERT_TRUE(shows(QStringLiteral("host-audit-banner")));
    const QStringList order{textsIn(find(QStringLiteral("host-audit-finding-0"))).value(0),
                            textsIn(find(QStringLiteral("host-audit-finding-1"))).value(0),
                            textsIn(find(QStringLiteral("host-audit-finding-2"))).value(0),
                            textsIn(find(QStringLiteral("host-audit-finding-3"))).value(0)};
    EXPECT_EQ(order,
              (QStringList{"Weak key exchange offered: diffie-hellman-group1-sha1", "Weak cipher offered: 3des-cbc",
                           "RSA host key of 2048 bits", "own title"}));
    EXPECT_TRUE(textsIn(find(QStringLiteral("host-security")))
                    .contains(QStringLiteral("Checks what the server offers before you sign in.")));
    // A failure whose text names an address is not shown.
    audits->audit.reset();
    clickKey(QStringLiteral("check-security"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->audits()[f->draft().id].running; }));
    settle();
    ASSERT_TRUE(shows(QStringLiteral("host-audit-error")));
    EXPECT_FALSE(shows(QStringLiteral("host-audit-banner")));
    // A new host without an address cannot be checked and has no active sessions.
    delete f->sheet();
    settle();
    openForm({});
    auto *check = find<ActionRow>(QStringLiteral("check-security"));
    ASSERT_TRUE(check);
    click(check);
    EXPECT_EQ(audits->audits.size(), 2u);
    EXPECT_FALSE(shows(QStringLiteral("host-active-sessions")));
}

TEST_F(PhoneHostForm, SecretsOfUndoRecordsAreWipedAndNeverLogged)
{
    const auto web = host(QStringLiteral("web-1"));
    ServerForm *f = openForm({web, false, std::nullopt});
    typeInto(QStringLiteral("host-root-password"), QStringLiteral("root-secret-42"));
    typeInto(QStringLiteral("host-password"), QStringLiteral("typed-secret-43"));
    ASSERT_TRUE(f->autoSaver()->flush());
    EXPECT_TRUE(f->autoSaver()->canUndo());
    // Undo brings the earlier values back; the dropped steps take their secrets with them.
    while (f->autoSaver()->canUndo()) ASSERT_TRUE(f->autoSaver()->undo());
    settle();
    EXPECT_TRUE(f->rootPassword().isEmpty());
    EXPECT_FALSE(model->data.host(web->id)->rootPassword);
    delete f->sheet();
    settle();
    ASSERT_TRUE(write(model->data));
    const std::string logged = logs();
    for (const char *needle : {"root-secret-42", "typed-secret-43", "hunter2-secret"})
        EXPECT_EQ(logged.find(needle), std::string::npos) << needle;
}

TEST_F(PhoneHostForm, TextsInFourLanguages)
{
    struct Case {
        const char *language;
        const char *address;
        const char *connect;
        const char *deleteServer;
    };
    const Case cases[] = {{"en", "Address", "Connect", "Delete server"},
                          {"es", "Dirección", "Conectar", "Eliminar servidor"},
                          {"fr", "Adresse", "Se connecter", "Supprimer le serveur"},
                          {"it", "Indirizzo", "Connetti", "Elimina server"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        controller->setLanguage(QString::fromLatin1(c.language));
        ServerForm *f = openForm({host(QStringLiteral("web-1")), false, std::nullopt});
        EXPECT_TRUE(textsIn(find(QStringLiteral("host-address"))).contains(QString::fromUtf8(c.address)));
        EXPECT_TRUE(textsIn(find(QStringLiteral("host-delete"))).isEmpty() ||
                    textsIn(find(QStringLiteral("host-delete"))).contains(QString::fromUtf8(c.deleteServer)));
        EXPECT_EQ(HostFormTexts(QString::fromLatin1(c.language)).t("connect"), QString::fromUtf8(c.connect));
        delete f->sheet();
        settle();
    }
}

TEST_F(PhoneHostForm, Screenshots)
{
    joinFormPages();
    struct Shot {
        const char *name;
        const char *host;
    };
    for (kit::Brightness b : {kit::Brightness::dark, kit::Brightness::light}) {
        use(b);
        const QString tone = b == kit::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const Shot &s : {Shot{"ssh", "web-1"}, Shot{"serial", "switch console"}, Shot{"telnet", "router"}}) {
            ServerForm *f = openForm({host(QString::fromLatin1(s.host)), false, std::nullopt});
            ASSERT_TRUE(f);
            shoot(QStringLiteral("phone-host-form-%1-%2").arg(QString::fromLatin1(s.name), tone));
            // Further down: the hidden sections.
            auto *scroll = f->findChild<QScrollArea *>();
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
            shoot(QStringLiteral("phone-host-form-%1-more-%2").arg(QString::fromLatin1(s.name), tone));
            delete f->sheet();
            settle();
        }
        // The security section after an audit with findings.
        wire::ServerAudit report;
        report.banner = "SSH-2.0-OpenSSH_9.2p1 Debian-2";
        wire::AuditItem weak;
        weak.severity = 2;
        weak.titleKey = "weak.kex";
        weak.value = "diffie-hellman-group1-sha1";
        wire::AuditItem quantum;
        quantum.severity = 1;
        quantum.titleKey = "kex.no-post-quantum";
        quantum.explanation = "Traffic recorded today could be read later.";
        report.items = {weak, quantum};
        audits->audit = report;
        ServerForm *audited = openForm({host(QStringLiteral("web-1")), false, std::nullopt});
        clickKey(QStringLiteral("check-security"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->audits()[audited->draft().id].running; }));
        settle();
        auto *scroll = audited->findChild<QScrollArea *>();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        shoot(QStringLiteral("phone-host-form-ssh-security-%1").arg(tone));
        delete audited->sheet();
        settle();
        ServerForm *f = openForm({});
        shoot(QStringLiteral("phone-host-form-new-%1").arg(tone));
        delete f->sheet();
        settle();
    }
}
