// The phone recordings pages over the real core library: a local terminal is recorded, the list
// shows it under its title and opens the player, which replays it, takes a bookmark from its
// action sheet and lists it in its sheet; the export page writes a report with a password through
// the core into an owner-only folder that is gone afterwards, and saves it where the user said;
// the report check finds that report whole and signed here. Screenshots dark and light.

#include "app/kit/Motion.h"
#include "app/recordings/service/RecordingPlayer.h"
#include "app/recordings/service/RecordingService.h"
#include "app/recordings/views/ExportDialog.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "core_api/Zelvik.h"
#include "data/recordings/RecordingSettings.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "mobile/recordings/CheckPage.h"
#include "mobile/recordings/ExportPage.h"
#include "mobile/recordings/PlayerPage.h"
#include "mobile/recordings/RecordingsPage.h"
#include "mobile/recordings/SettingsPage.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using testing_support::awaitTask;
using testing_support::spinUntil;

QString shotPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

bool screenShows(terminal::TerminalSession &session, const QString &text)
{
    for (int row = 0; row < session.rows(); ++row)
        if (session.renderer().rowText(row).contains(text)) return true;
    return false;
}

class PhoneRecordings : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("QV_TEST_KEYRING")) GTEST_SKIP() << "needs the private keyring";
        ASSERT_TRUE(support.isValid());
        qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        kit::Motion::setReduced(true);
        controller = std::make_unique<app::AppController>(data);
        service = new recordings::RecordingService(recordings::RecordingCore::real(), controller.get());
        controller->openLocal();
        auto &session = controller->tabs().back()->pane().session();
        ASSERT_TRUE(spinUntil([&] { return session.state() == terminal::SessionState::connected; }));
        ASSERT_TRUE(awaitTask(service->start(&session, std::nullopt, {}, QStringLiteral("Local Terminal"))));
        session.writeText(QStringLiteral("echo phone-$((40+2))-seen\r"));
        ASSERT_TRUE(spinUntil([&] { return screenShows(session, QStringLiteral("phone-42-seen")); }));
        awaitTask(service->stop(&session));
        ASSERT_EQ(service->recordings().size(), 1u);
        item = service->recordings()[0];

        window.resize(390, 844);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new mobile::PhoneNavigator;
        column->addWidget(navigator);
        setBrightness(kit::Brightness::light);
        window.show();
    }
    void TearDown() override
    {
        recordings::exportHooks() = {};
        if (controller) {
            awaitTask(service->stopAll());
            for (const auto &tab : std::vector(controller->tabs())) controller->closeTab(tab.get());
        }
        controller.reset();
    }
    void setBrightness(kit::Brightness b)
    {
        mobile::Ws::setBrightness(&window, b);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, mobile::Ws::page.on(b == kit::Brightness::dark));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.update();
    }
    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Both looks of what the window shows now.
    void shoot(const QString &name)
    {
        for (const auto b : {kit::Brightness::dark, kit::Brightness::light}) {
            setBrightness(b);
            settle();
            const QString suffix = b == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                              : QStringLiteral("-light.png");
            EXPECT_TRUE(window.grab().save(shotPath(name + suffix)));
        }
    }
    template<class W = QAbstractButton> W *find(const QString &key) const { return window.findChild<W *>(key); }
    void tap(const QString &key)
    {
        auto *button = find(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        button->click();
        settle();
    }

    QTemporaryDir support;
    vault::AppData data;
    std::unique_ptr<app::AppController> controller;
    recordings::RecordingService *service = nullptr;
    wire::RecordingItem item;
    QWidget window;
    mobile::PhoneNavigator *navigator = nullptr;
};

TEST_F(PhoneRecordings, TheListOpensThePlayerWhichReplaysAndKeepsABookmark_ScreenshotsDarkAndLight)
{
    // A look of the app's own, so that a replay in the default look shows.
    for (const terminal::TerminalTheme &theme : terminal::terminal_theme::loadTerminalThemes())
        if (theme.name != terminal::TerminalTheme::defaultTheme().name) {
            controller->setTheme(theme);
            break;
        }
    ASSERT_NE(controller->theme().name, terminal::TerminalTheme::defaultTheme().name);
    controller->setFont({controller->font().family, 17});
    mobile::recordings::pushRecordings(*navigator, *service, data, QStringLiteral("en"), *controller);
    settle();
    const QString row = QStringLiteral("recording-") + QString::fromStdString(item.id);
    ASSERT_NE(window.findChild<QWidget *>(row), nullptr);
    EXPECT_NE(find(QStringLiteral("recordings-check")), nullptr);
    // A change the service tells that leaves the recording as it was keeps its row.
    const QPointer<QWidget> shownRow = window.findChild<QWidget *>(row);
    Q_EMIT service->changed();
    settle();
    EXPECT_EQ(window.findChild<QWidget *>(row), shownRow.data()) << "the row was made again";
    EXPECT_EQ(mobile::recordings::phoneNote(QStringLiteral("en"), item).split(QStringLiteral(", ")).size(), 3);
    shoot(QStringLiteral("phone-recordings"));

    // A tap on the tile pushes the player, which replays the recording.
    auto *tile = window.findChild<QWidget *>(row)->findChild<mobile::Tile *>();
    ASSERT_NE(tile, nullptr);
    tile->click();
    settle();
    auto *page = qobject_cast<mobile::recordings::RecordingPlayerPage *>(navigator->top());
    ASSERT_NE(page, nullptr);
    recordings::RecordingPlayer &player = page->player();
    ASSERT_TRUE(
        spinUntil([&] { return player.started() && screenShows(player.session(), QStringLiteral("phone-42-seen")); }));
    // The replay is drawn in the app's terminal look, not a default one.
    EXPECT_EQ(player.session().renderer().theme().name, controller->theme().name);
    EXPECT_EQ(player.session().renderer().font().size, controller->font().size);
    if (player.playing()) tap(QStringLiteral("player-play"));
    EXPECT_FALSE(player.playing());

    // Bookmark or comment: the action sheet's bookmark adds a note at the moment taken.
    tap(QStringLiteral("player-note"));
    tap(QStringLiteral("note-bookmark"));
    ASSERT_TRUE(spinUntil([&] { return player.notes().size() == 1; }));
    EXPECT_EQ(player.notes()[0].text, "");
    ASSERT_TRUE(
        spinUntil([&] { return window.findChild<QWidget *>(QStringLiteral("player-note-mark-0")) != nullptr; }));
    EXPECT_FALSE(player.playing()) << "playback stays paused";

    // Speed from its action sheet.
    tap(QStringLiteral("player-speed"));
    tap(QStringLiteral("player-speed-2x"));
    EXPECT_EQ(player.speed(), 2.0);
    EXPECT_EQ(find(QStringLiteral("player-speed"))->text(), QStringLiteral("2x"));
    shoot(QStringLiteral("phone-player"));

    // The list sheet: the bookmark, and a search that finds the text.
    page->openList();
    settle();
    const QString noteKey = QStringLiteral("player-note-") + QString::fromStdString(player.notes()[0].id);
    EXPECT_NE(window.findChild<QWidget *>(noteKey), nullptr);
    // Playback alone (a seek, then the poll) rebuilds neither the sheet's rows nor the marks.
    const QPointer<QWidget> noteRow = window.findChild<QWidget *>(noteKey);
    const QPointer<QWidget> mark = window.findChild<QWidget *>(QStringLiteral("player-note-mark-0"));
    player.seek(player.durationMs() / 2);
    player.seek(0);
    settle();
    EXPECT_TRUE(noteRow) << "the sheet's rows were made again";
    EXPECT_TRUE(mark) << "the marks were made again";
    auto *search = window.findChild<QLineEdit *>(QStringLiteral("player-search"));
    ASSERT_NE(search, nullptr);
    search->setText(QStringLiteral("phone-42"));
    ASSERT_TRUE(spinUntil([&] { return window.findChild<QWidget *>(QStringLiteral("player-hit-0")) != nullptr; }));
    shoot(QStringLiteral("phone-player-sheet"));
    search->setText(QStringLiteral("nowhere-to-be-found"));
    ASSERT_TRUE(spinUntil([&] { return window.findChild<QWidget *>(QStringLiteral("player-no-hits")) != nullptr; }));
    tap(QStringLiteral("player-list-close"));
}

// What the core has stored of the settings, once the saves started before have run.
appdata::RecordingSettings storedSettings(recordings::RecordingService &service)
{
    awaitTask(service.saveSettings());
    const std::optional<std::string> json = awaitTask(recordings::RecordingCore::real()->loadSettings());
    if (!json) return {};
    return appdata::RecordingSettings::fromJson(*json).value_or(appdata::RecordingSettings{});
}

TEST_F(PhoneRecordings, TheSettingsPageChangesWhatIsRecordedAndStoresIt_ScreenshotsDarkAndLight)
{
    auto build = std::make_shared<vault::Host>();
    build->label = QStringLiteral("Build box");
    data.hosts.push_back(build);
    auto unnamed = std::make_shared<vault::Host>();
    data.hosts.push_back(unnamed);
    // Pressed as a finger would: a value row through its tile.
    auto press = [&](const QString &key) {
        QWidget *w = nullptr;
        for (QWidget *one : window.findChildren<QWidget *>(key))
            if (one->isVisibleTo(&window)) w = one;
        ASSERT_NE(w, nullptr) << key.toStdString();
        if (auto *row = qobject_cast<mobile::ValueRow *>(w); row && row->tile()) w = row->tile();
        auto *button = qobject_cast<QAbstractButton *>(w);
        ASSERT_NE(button, nullptr) << key.toStdString();
        button->click();
        settle();
    };
    auto options = [&]() { return qobject_cast<mobile::OptionsPage *>(navigator->top()); };
    auto shown = [&](const QString &text) {
        for (auto *block : navigator->top()->findChildren<mobile::TextBlock *>())
            if (block->isVisibleTo(navigator->top()) && block->text() == text) return true;
        return false;
    };

    mobile::recordings::pushRecordings(*navigator, *service, data, QStringLiteral("en"), *controller);
    settle();
    shoot(QStringLiteral("phone-recordings-with-settings"));
    press(QStringLiteral("recordings-settings"));
    ASSERT_NE(qobject_cast<mobile::recordings::RecordingSettingsPage *>(navigator->top()), nullptr);
    EXPECT_FALSE(find<mobile::HapticSwitch>(QStringLiteral("record-all"))->value());
    EXPECT_TRUE(find<mobile::HapticSwitch>(QStringLiteral("record-hide"))->value());
    EXPECT_FALSE(find<mobile::HapticSwitch>(QStringLiteral("record-typed"))->value());
    EXPECT_TRUE(shown(QStringLiteral("5 GB")));
    EXPECT_TRUE(shown(QStringLiteral("Build box")));
    EXPECT_TRUE(shown(QStringLiteral("New server"))) << "a host without label or address";
    shoot(QStringLiteral("phone-recording-settings"));

    press(QStringLiteral("record-all"));
    press(QStringLiteral("record-typed"));
    appdata::RecordingSettings stored = storedSettings(*service);
    EXPECT_TRUE(stored.always);
    EXPECT_TRUE(stored.typedInput);
    EXPECT_TRUE(stored.redact);

    // The limit on its own page, the stored one checked; a choice goes back with it applied.
    press(QStringLiteral("record-limit"));
    ASSERT_NE(options(), nullptr);
    EXPECT_EQ(options()->checkedIndex(), 2);
    EXPECT_EQ(options()->tiles().size(), 7u);
    shoot(QStringLiteral("phone-recording-limit"));
    press(QStringLiteral("record-limit-20"));
    ASSERT_TRUE(spinUntil([&] { return service->settings().limitGb == 20; }));
    EXPECT_EQ(storedSettings(*service).limitGb, 20);
    ASSERT_TRUE(spinUntil([&] { return !options() && shown(QStringLiteral("20 GB")); }));

    // A server's own choice, and "As above" taking its entry away again.
    press(QStringLiteral("record-server-") + build->id);
    ASSERT_NE(options(), nullptr);
    EXPECT_EQ(options()->checkedIndex(), 0) << "no entry reads as above";
    press(QStringLiteral("record-choice-never"));
    ASSERT_TRUE(spinUntil([&] { return !options() && shown(QStringLiteral("Never")); }));
    EXPECT_EQ(storedSettings(*service).servers.at(build->id), QStringLiteral("never"));
    EXPECT_FALSE(service->settings().wantedFor(build->id));
    press(QStringLiteral("record-server-") + build->id);
    ASSERT_NE(options(), nullptr);
    EXPECT_EQ(options()->checkedIndex(), 2);
    press(QStringLiteral("record-choice-above"));
    ASSERT_TRUE(spinUntil([&] { return !options(); }));
    EXPECT_EQ(storedSettings(*service).servers.count(build->id), 0u);

    // Without servers there is no "By server" part.
    data.hosts.clear();
    navigator->push(new mobile::recordings::RecordingSettingsPage(*service, data, QStringLiteral("fr")));
    settle();
    EXPECT_TRUE(
        navigator->top()->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^record-server-"))).isEmpty());
    EXPECT_TRUE(shown(QStringLiteral("20 Go")));
}

TEST_F(PhoneRecordings, TheExportPageWritesAReportThatTheCheckFindsWhole_ScreenshotsDarkAndLight)
{
    QTemporaryDir kept;
    QString suggested;
    recordings::exportHooks().chooseSave = [&](QWidget *, QString name) -> QCoro::Task<std::optional<QString>> {
        suggested = name;
        co_return kept.filePath(name);
    };
    auto *page = new mobile::recordings::RecordingExportPage(*service, item, QStringLiteral("en"),
                                                             [](QString) -> QCoro::Task<int> { co_return 3; });
    navigator->push(page);
    settle();
    EXPECT_FALSE(find(QStringLiteral("export-go"))->isEnabled()) << "no password yet";
    tap(QStringLiteral("export-format-report"));
    EXPECT_EQ(page->choices().format(), recordings::ExportFormat::report);
    EXPECT_NE(find(QStringLiteral("export-signature")), nullptr);
    auto *password = window.findChild<mobile::FieldRow *>(QStringLiteral("export-password"));
    ASSERT_NE(password, nullptr);
    QTest::keyClicks(password->field(), QStringLiteral("orchard-7"));
    settle();
    EXPECT_EQ(page->choices().password(), QStringLiteral("orchard-7"));
    EXPECT_TRUE(window.findChild<QWidget *>(QStringLiteral("export-password-strength"))->isVisibleTo(page));
    EXPECT_TRUE(find(QStringLiteral("export-go"))->isEnabled());
    shoot(QStringLiteral("phone-export"));

    // Without a password: the field goes, the warning shows, the report is a zip.
    tap(QStringLiteral("export-no-password"));
    EXPECT_TRUE(page->choices().noPassword());
    EXPECT_TRUE(page->choices().password().isEmpty());
    EXPECT_TRUE(window.findChild<QWidget *>(QStringLiteral("export-no-password-warning"))->isVisibleTo(page));
    EXPECT_FALSE(window.findChild<QWidget *>(QStringLiteral("export-password-note"))->isVisibleTo(page));
    EXPECT_FALSE(window.findChild<QWidget *>(QStringLiteral("export-password"))->isVisibleTo(page));
    shoot(QStringLiteral("phone-export-no-password"));
    tap(QStringLiteral("export-go"));
    ASSERT_TRUE(spinUntil([&] { return !page->running(); }, 60000));
    EXPECT_TRUE(suggested.startsWith(QStringLiteral("quorvane-recording-")) &&
                suggested.endsWith(QStringLiteral(".zip")))
        << suggested.toStdString();
    const QString zip = kept.filePath(suggested);
    ASSERT_TRUE(QFileInfo::exists(zip));
    EXPECT_FALSE(page->lastFolder().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(page->lastFolder())) << "the temporary folder went";
    EXPECT_EQ(QFileInfo(zip).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // The check of that zip: whole, signed here.
    recordings::exportHooks().chooseZip = [&](QWidget *) -> QCoro::Task<std::optional<QString>> { co_return zip; };
    auto *check = new mobile::recordings::ReportCheckPage(*service, QStringLiteral("en"));
    navigator->push(check);
    settle();
    tap(QStringLiteral("check-choose"));
    ASSERT_TRUE(spinUntil([&] { return check->result().has_value() && !check->checking(); }, 30000));
    EXPECT_TRUE(check->result()->intact);
    EXPECT_TRUE(check->result()->signedHere);
    settle();
    EXPECT_NE(window.findChild<QWidget *>(QStringLiteral("check-good")), nullptr);
    EXPECT_EQ(window.findChild<QWidget *>(QStringLiteral("check-unknown-signer")), nullptr);
    shoot(QStringLiteral("phone-check"));
}

} // namespace
