// The SSH agent's settings page over the real core library, in a home folder of the test's own:
// turning the agent on, setting up and undoing the lines of ~/.ssh/config, the keys offered with
// their choices, and the import of ~/.ssh's key files with the deletion of the originals.
// Screenshots dark and light.

#include "app/keys/SshAgentService.h"
#include "app/keys/SshAgentSettingsPage.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "core_api/Zelvik.h"
#include "data/keys/KeyAgentChoice.h"
#include "data/keys/SshAgentPrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/SshKey.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/TestSshd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace keys {
namespace {

using qv::test::TestSshd;

QString outputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class SshAgentSettings : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        kit::Motion::setReduced(true);
        ASSERT_TRUE(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", home.filePath(QStringLiteral("run")).toUtf8());
        QDir().mkpath(home.filePath(QStringLiteral("run")));
        qputenv("QUORVANE_APP_SUPPORT", home.filePath(QStringLiteral("support")).toUtf8());
        QDir().mkpath(home.filePath(QStringLiteral("support")));
        if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
        testing_support::awaitTask(app::SshAgentService::sharedPrefs().load());
    }
    void SetUp() override
    {
        app::SshAgentService::sharedPrefs().change([](SshAgentPrefs &p) {
            p.agentOn = false;
            p.keys.clear();
            p.always.clear();
        });
        QDir(home.filePath(QStringLiteral(".ssh"))).removeRecursively();
        controller = std::make_unique<app::AppController>(data);
        window = std::make_unique<QWidget>();
        window->resize(760, 1400);
        page = new SshAgentSettingsPage(*controller, QStringLiteral("en"), window.get());
        page->resize(window->size());
        window->show();
        settle();
    }
    void TearDown() override
    {
        testing_support::awaitTask(app::SshAgentService::vaultLeft(*controller));
        window.reset();
        settle();
        controller.reset();
        data.keys.clear();
    }
    static void settle()
    {
        for (int i = 0; i < 6; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    template<class W> W *find(const QString &name, QWidget *in = nullptr)
    {
        settle();
        for (W *w : (in ? in : window.get())->findChildren<W *>(name))
            if (w->isVisible()) return w;
        return nullptr;
    }
    // The row's texts after its title, joined by line breaks.
    QString subtitleOf(const QString &id)
    {
        auto *row = find<QWidget>(id);
        if (!row) return {};
        if (auto *label = find<QLabel>(id + QStringLiteral("-subtitle"), row)) return label->text();
        QStringList texts;
        for (auto *block : row->findChildren<mobile::TextBlock *>()) texts << block->text();
        return texts.mid(1).join(QLatin1Char('\n')); // after the title
    }
    void click(QWidget *w)
    {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    std::shared_ptr<vault::SshKey> addKey(const QString &label)
    {
        const QString file = home.filePath(QStringLiteral("made-") + QString::number(data.keys.size()));
        // The folder outlives each test: a key file of an earlier test is not asked about.
        QFile::remove(file);
        QFile::remove(file + QStringLiteral(".pub"));
        EXPECT_EQ(
            TestSshd::runProgram({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", file.toStdString()}),
            0);
        auto key = std::make_shared<vault::SshKey>();
        key->label = label;
        key->privateKey = QString::fromUtf8(readAll(file));
        key->publicKey = QString::fromUtf8(readAll(file + QStringLiteral(".pub"))).trimmed();
        data.keys.push_back(key);
        data.changed();
        return key;
    }
    void turnOn()
    {
        auto *toggle = find<mobile::HapticSwitch>(QString(), find<QWidget>(QStringLiteral("ssh-agent-switch")));
        click(toggle);
        ASSERT_TRUE(testing_support::spinUntil([&] { return page->service().running(); }));
        settle();
    }

    static inline QTemporaryDir home;
    vault::AppData data;
    std::unique_ptr<app::AppController> controller;
    std::unique_ptr<QWidget> window;
    SshAgentSettingsPage *page = nullptr;
};

TEST_F(SshAgentSettings, TheSwitchStartsTheAgentAndTheConfigLinesAreSetUpAndUndone)
{
    // Off: no subtitle, no config block.
    EXPECT_TRUE(subtitleOf(QStringLiteral("ssh-agent-switch")).isEmpty());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("ssh-config-row")));
    turnOn();
    EXPECT_TRUE(subtitleOf(QStringLiteral("ssh-agent-switch")).contains(*page->service().socketPath()));
    EXPECT_TRUE(app::SshAgentService::sharedPrefs().agentOn);

    const QString config = home.filePath(QStringLiteral(".ssh/config"));
    const QByteArray mine = "Host build\n  User me\nIdentityAgent /tmp/other.sock\n";
    writeAll(config, mine);
    page->service().changed(); // the page reads the file at each rebuild
    settle();
    EXPECT_EQ(subtitleOf(QStringLiteral("ssh-config-row")),
              QStringLiteral("Not set up: programs still use their own keys"));
    click(find<kit::PrimaryButton>(QStringLiteral("ssh-config-setup")));
    // The question lists the other agent's line; adding puts ours first.
    auto *others = find<QLabel>(QStringLiteral("ssh-config-other-agents"));
    ASSERT_TRUE(others);
    EXPECT_EQ(others->text(), QStringLiteral("IdentityAgent /tmp/other.sock"));
    click(find<kit::PrimaryButton>(QStringLiteral("ssh-config-confirm")));
    ASSERT_TRUE(
        testing_support::spinUntil([&] { return find<kit::PrimaryButton>(QStringLiteral("ssh-config-undo")); }));
    const QByteArray installed = readAll(config);
    EXPECT_TRUE(installed.endsWith(mine));
    EXPECT_TRUE(installed.contains(page->service().socketPath()->toUtf8()));
    EXPECT_EQ(subtitleOf(QStringLiteral("ssh-config-row")), QStringLiteral("Points to Quorvane"));

    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        mobile::Ws::setBrightness(window.get(), brightness);
        page->service().changed();
        settle();
        EXPECT_TRUE(window->grab().save(outputPath(
            QStringLiteral("ssh-agent-settings") +
            (brightness == kit::Brightness::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")))));
    }

    click(find<kit::PrimaryButton>(QStringLiteral("ssh-config-undo")));
    ASSERT_TRUE(
        testing_support::spinUntil([&] { return find<kit::PrimaryButton>(QStringLiteral("ssh-config-setup")); }));
    EXPECT_EQ(readAll(config), mine); // byte for byte

    // A linked file: no button, the lines to copy instead.
    QFile::remove(config);
    writeAll(home.filePath(QStringLiteral("dotfiles/ssh")), mine);
    ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("dotfiles/ssh")), config));
    page->service().changed();
    settle();
    EXPECT_TRUE(subtitleOf(QStringLiteral("ssh-config-row")).startsWith(QStringLiteral("~/.ssh/config is a link")));
    EXPECT_FALSE(find<kit::PrimaryButton>(QStringLiteral("ssh-config-setup")));
    EXPECT_FALSE(find<kit::PrimaryButton>(QStringLiteral("ssh-config-undo")));

    // Off again: the agent stops and the block goes.
    click(find<mobile::HapticSwitch>(QString(), find<QWidget>(QStringLiteral("ssh-agent-switch"))));
    ASSERT_TRUE(testing_support::spinUntil([&] { return !page->service().running(); }));
    EXPECT_FALSE(find<QWidget>(QStringLiteral("ssh-config-row")));
}

TEST_F(SshAgentSettings, KeysShowTheirChoicesAndSixOfferedKeysAreTooMany)
{
    EXPECT_TRUE(find<QWidget>(QStringLiteral("ssh-agent-keys-empty")));
    std::vector<std::shared_ptr<vault::SshKey>> made;
    for (int i = 0; i < 5; ++i) made.push_back(addKey(i == 0 ? QString() : QStringLiteral("key %1").arg(i)));
    settle();
    auto *group = find<mobile::Section>(QStringLiteral("ssh-agent-group-keys"));
    ASSERT_TRUE(group);
    EXPECT_FALSE(group->footer() && group->footer()->isVisible());
    addKey(QStringLiteral("key 6"));
    settle();
    group = find<mobile::Section>(QStringLiteral("ssh-agent-group-keys"));
    ASSERT_TRUE(group && group->footer());
    EXPECT_TRUE(group->footer()->isVisible());

    // Picking the hour-long remember entry stores it; "ask" keeps the minutes.
    const QString id = made[0]->id;
    auto *menu = find<QComboBox>(QStringLiteral("ssh-agent-policy-") + id);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isEnabled());
    Q_EMIT menu->activated(menu->findData(QStringLiteral("remember:60")));
    KeyAgentChoice choice = app::SshAgentService::sharedPrefs().choiceFor(id);
    EXPECT_EQ(choice.policy, AgentPolicy::remember);
    EXPECT_EQ(choice.minutes, 60);
    menu = find<QComboBox>(QStringLiteral("ssh-agent-policy-") + id);
    Q_EMIT menu->activated(menu->findData(QStringLiteral("ask")));
    choice = app::SshAgentService::sharedPrefs().choiceFor(id);
    EXPECT_EQ(choice.policy, AgentPolicy::ask);
    EXPECT_EQ(choice.minutes, 60);

    // Not offered: the menu is disabled.
    click(find<mobile::HapticSwitch>(QStringLiteral("ssh-agent-offer-") + id));
    EXPECT_FALSE(app::SshAgentService::sharedPrefs().choiceFor(id).offered);
    EXPECT_FALSE(find<QComboBox>(QStringLiteral("ssh-agent-policy-") + id)->isEnabled());
    // A key without a label is listed as "Key".
    auto *row = find<QWidget>(QStringLiteral("ssh-agent-key-") + id);
    ASSERT_TRUE(row);
    bool named = false;
    for (auto *label : row->findChildren<QLabel *>()) named = named || label->text() == QStringLiteral("Key");
    EXPECT_TRUE(named);

    // Wide, the menu stands beside the switch; narrow, on a line of its own under the label.
    const auto menuBelowSwitch = [&] {
        auto *keyRow = find<QWidget>(QStringLiteral("ssh-agent-key-") + id);
        auto *policy = find<QComboBox>(QStringLiteral("ssh-agent-policy-") + id);
        auto *offer = find<QWidget>(QStringLiteral("ssh-agent-offer-") + id);
        const QPoint menuAt = policy->mapTo(keyRow, QPoint(0, 0));
        const QPoint offerAt = offer->mapTo(keyRow, QPoint(0, 0));
        return menuAt.y() >= offerAt.y() + offer->height();
    };
    EXPECT_FALSE(menuBelowSwitch());
    window->resize(330, 1400);
    page->resize(window->size());
    settle();
    EXPECT_TRUE(menuBelowSwitch());
}

// Changes that the keys group does not show (the agent starts, the vault changes elsewhere, the
// agent is told of a change) leave each key's row, menu and switch as they are.
TEST_F(SshAgentSettings, AChangeBesideTheKeysKeepsTheirRows)
{
    const auto key = addKey(QStringLiteral("deploy"));
    settle();
    const QPointer<QWidget> row = find<QWidget>(QStringLiteral("ssh-agent-key-") + key->id);
    const QPointer<QComboBox> menu = find<QComboBox>(QStringLiteral("ssh-agent-policy-") + key->id);
    ASSERT_TRUE(row && menu);
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"the agent starts", [this] { turnOn(); }},
        {"a server is added",
         [this] {
             data.hosts.push_back(std::make_shared<vault::Host>());
             data.changed();
         }},
        {"the service tells of a change", [this] { Q_EMIT page->service().changed(); }},
    };
    for (const auto &c : cases) {
        c.change();
        settle();
        EXPECT_EQ(find<QWidget>(QStringLiteral("ssh-agent-key-") + key->id), row.data()) << c.name;
        EXPECT_EQ(find<QComboBox>(QStringLiteral("ssh-agent-policy-") + key->id), menu.data()) << c.name;
    }
    // A change the group shows makes it again.
    click(find<mobile::HapticSwitch>(QStringLiteral("ssh-agent-offer-") + key->id));
    EXPECT_NE(find<QWidget>(QStringLiteral("ssh-agent-key-") + key->id), row.data());
    EXPECT_FALSE(find<QComboBox>(QStringLiteral("ssh-agent-policy-") + key->id)->isEnabled());
}

TEST_F(SshAgentSettings, KeysOfTheSshFolderAreImportedAndOnlyThenTheirFilesDeleted)
{
    const QString folder = home.filePath(QStringLiteral(".ssh"));
    QDir().mkpath(folder);
    ASSERT_EQ(TestSshd::runProgram({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f",
                                    (folder + QStringLiteral("/id_ed25519")).toStdString()}),
              0);
    ASSERT_EQ(TestSshd::runProgram({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "phrase", "-f",
                                    (folder + QStringLiteral("/id_locked")).toStdString()}),
              0);
    const QString plainText = QString::fromUtf8(readAll(folder + QStringLiteral("/id_ed25519")));

    click(find<kit::PrimaryButton>(QStringLiteral("ssh-import-open")));
    auto *plain = find<QCheckBox>(QStringLiteral("ssh-import-id_ed25519"));
    auto *locked = find<QCheckBox>(QStringLiteral("ssh-import-id_locked"));
    ASSERT_TRUE(plain && locked);
    EXPECT_TRUE(plain->isChecked());
    auto *confirm = find<kit::PrimaryButton>(QStringLiteral("ssh-import-confirm"));
    ASSERT_TRUE(confirm);
    locked->setChecked(false);
    plain->setChecked(false);
    EXPECT_FALSE(confirm->isEnabled()); // nothing ticked
    plain->setChecked(true);
    locked->setChecked(true);
    auto *phrase = find<kit::Field>(QStringLiteral("ssh-import-passphrase-id_locked"));
    ASSERT_TRUE(phrase);
    QLineEdit *typed = phrase->editor();
    ASSERT_TRUE(typed);
    QTest::keyClicks(typed, QStringLiteral("phrase"));
    click(confirm);

    // Both keys are in the vault, written, before the delete question comes.
    ASSERT_TRUE(testing_support::spinUntil([&] { return find<QWidget>(QStringLiteral("ssh-delete-dialog")); }));
    ASSERT_EQ(data.keys.size(), 2u);
    EXPECT_EQ(data.keys[0]->label, QStringLiteral("id_ed25519"));
    EXPECT_EQ(data.keys[1]->passphrase, QStringLiteral("phrase"));
    EXPECT_TRUE(app::SshAgentService::sameSecret(data.keys[0]->privateKey, plainText));
    auto *files = find<QLabel>(QStringLiteral("ssh-delete-files"));
    ASSERT_TRUE(files);
    EXPECT_TRUE(files->text().contains(QStringLiteral("~/.ssh/id_ed25519")));
    EXPECT_TRUE(files->text().contains(QStringLiteral("~/.ssh/id_locked")));
    click(find<kit::PrimaryButton>(QStringLiteral("ssh-delete-confirm")));
    ASSERT_TRUE(testing_support::spinUntil([&] { return !QFile::exists(folder + QStringLiteral("/id_locked")); }));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/id_ed25519")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/id_ed25519.pub")));

    // Run again: the keys' public halves are in the vault, so nothing is ticked or tickable.
    click(find<kit::PrimaryButton>(QStringLiteral("ssh-import-open")));
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("ssh-import-id_ed25519")));
    click(find<kit::FlatButton>(QStringLiteral("ssh-import-cancel")));
}

} // namespace
} // namespace keys
