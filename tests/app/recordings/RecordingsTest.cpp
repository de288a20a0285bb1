// Recordings in the app, over the real core library (its store's key in a private keyring): the
// service starts and stops a local terminal's recording and lists it after a restart, refuses a
// start at the limit as full, ends the recording of a session that closed at its next check and
// keeps its settings; the formats as tables; the recordings page's groups, notes and delete, and
// its settings pane storing every choice through the core, with screenshots dark and light.

#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
#include "app/kit/Motion.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/recordings/page/RecordingsPage.h"
#include "app/recordings/player/PlayerScreen.h"
#include "app/recordings/service/RecordingPlayer.h"
#include "app/recordings/service/RecordingService.h"
#include "app/recordings/views/RecordingFormats.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/FittedTerminal.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

#include <set>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

QString outputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

// A label's text as read, also when it carries a line height as rich text.
QString plainText(const QLabel *label)
{
    return label->textFormat() == Qt::RichText ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                                               : label->text();
}

TEST(RecordingFormats, SizesAndClocks)
{
    const std::pair<uint64_t, const char *> sizes[] = {
        {0, "0 KB"},           {1, "1 KB"}, {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {1073741824, "1.0 GB"},
        {1610612736, "1.5 GB"}};
    for (const auto &[bytes, text] : sizes) EXPECT_EQ(recordings::recordingSize(bytes), QString::fromLatin1(text));
    const std::pair<int64_t, const char *> clocks[] = {
        {0, "0:00"}, {59999, "0:59"}, {61000, "1:01"}, {3600000, "1:00:00"}, {3723000, "1:02:03"}};
    for (const auto &[ms, text] : clocks) EXPECT_EQ(recordings::playerClock(ms), QString::fromLatin1(text));
}

TEST(RecordingsPageParts, GroupsByFirstTitleAndNotesWhatWasHidden)
{
    std::vector<wire::RecordingItem> items(4);
    items[0].title = "web";
    items[1].title = "db";
    items[2].title = "web";
    items[3].title = "db";
    items[0].active = true;
    items[1].redacted = true;
    items[1].hiddenCount = 3;
    items[2].part = 2;
    items[2].redacted = false;
    items[3].part = 1;
    items[3].redacted = true;
    const auto groups = recordings::groupByTitle(items);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].first, QStringLiteral("web"));
    EXPECT_EQ(groups[0].second, (std::vector<const wire::RecordingItem *>{&items[0], &items[2]}));
    EXPECT_EQ(groups[1].second, (std::vector<const wire::RecordingItem *>{&items[1], &items[3]}));
    const QString en = QStringLiteral("en");
    EXPECT_EQ(recordings::recordingNote(en, items[0]), QStringLiteral("Recording now"));
    EXPECT_EQ(recordings::recordingNote(en, items[1]), QStringLiteral("3 hidden"));
    EXPECT_EQ(recordings::recordingNote(en, items[2]), QStringLiteral("Part 2, Credentials not hidden"));
    EXPECT_EQ(recordings::recordingNote(en, items[3]), QStringLiteral("0 hidden"));
    EXPECT_EQ(recordings::recordingNote(QStringLiteral("fr"), items[1]), QStringLiteral("3 masqués"));
}

class RecordingsLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("QV_TEST_KEYRING")) GTEST_SKIP() << "needs the private keyring";
        ASSERT_TRUE(support.isValid());
        qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        controller = std::make_unique<app::AppController>(data);
        service = new recordings::RecordingService(recordings::RecordingCore::real(), controller.get());
    }
    void TearDown() override
    {
        if (controller) {
            awaitTask(service->stopAll());
            for (const auto &tab : std::vector(controller->tabs())) controller->closeTab(tab.get());
        }
        controller.reset();
    }
    terminal::TerminalSession &localSession()
    {
        controller->openLocal();
        auto &session = controller->tabs().back()->pane().session();
        EXPECT_TRUE(spinUntil([&] { return session.state() == terminal::SessionState::connected; }));
        return session;
    }

    static bool screenShows(terminal::TerminalSession &session, const QString &text)
    {
        for (int row = 0; row < session.rows(); ++row)
            if (session.renderer().rowText(row).contains(text)) return true;
        return false;
    }

    QTemporaryDir support;
    vault::AppData data;
    std::unique_ptr<app::AppController> controller;
    recordings::RecordingService *service = nullptr;
};

TEST_F(RecordingsLive, ALocalTerminalIsRecordedStoppedAndListedAfterARestart)
{
    auto &session = localSession();
    EXPECT_TRUE(awaitTask(service->start(&session, std::nullopt, {}, QStringLiteral("Local Terminal"))));
    EXPECT_TRUE(session.recording());
    EXPECT_TRUE(service->watching());
    ASSERT_EQ(service->live().size(), 1u);
    // Started again: already recorded, nothing new.
    EXPECT_TRUE(awaitTask(service->start(&session, std::nullopt, {}, QStringLiteral("Local Terminal"))));
    session.writeText(QStringLiteral("echo recorded-$((1+1))\r"));
    awaitTask(service->reload());
    ASSERT_EQ(service->recordings().size(), 1u);
    EXPECT_TRUE(service->recordings()[0].active);
    awaitTask(service->stop(&session));
    EXPECT_FALSE(session.recording());
    EXPECT_FALSE(service->watching());
    ASSERT_EQ(service->recordings().size(), 1u);
    EXPECT_FALSE(service->recordings()[0].active);
    EXPECT_EQ(service->recordings()[0].title, "Local Terminal");
    // Stopping what does not record does nothing.
    awaitTask(service->stop(&session));

    // A new service, as after a restart: the same list; settings saved come back.
    service->settings().always = true;
    service->settings().limitGb = 7;
    awaitTask(service->saveSettings());
    recordings::RecordingService again(recordings::RecordingCore::real());
    awaitTask(again.reload());
    ASSERT_EQ(again.recordings().size(), 1u);
    EXPECT_TRUE(again.settings().always);
    EXPECT_EQ(again.settings().limitGb, 7);
    awaitTask(again.remove(QString::fromStdString(again.recordings()[0].id)));
    EXPECT_TRUE(again.recordings().empty());
}

TEST_F(RecordingsLive, AtTheLimitAStartIsRefusedAsFullAndNothingReachesTheCore)
{
    auto &session = localSession();
    awaitTask(service->prepare());
    service->settings().limitGb = 0; // used bytes (0) equal to the limit count as reached
    EXPECT_FALSE(awaitTask(service->start(&session, std::nullopt, {}, QStringLiteral("Local Terminal"))));
    EXPECT_FALSE(session.recording());
    EXPECT_TRUE(session.recordingFull());
    awaitTask(service->reload());
    EXPECT_TRUE(service->recordings().empty());
}

TEST_F(RecordingsLive, ASessionThatClosesLosesItsRecordingAtTheNextCheck)
{
    auto &session = localSession();
    ASSERT_TRUE(awaitTask(service->start(&session, std::nullopt, {}, QStringLiteral("Local Terminal"))));
    session.writeText(QStringLiteral("exit\r"));
    ASSERT_TRUE(spinUntil([&] { return session.state() == terminal::SessionState::closed; }));
    EXPECT_TRUE(session.recording());
    service->check();
    EXPECT_FALSE(session.recording());
    EXPECT_FALSE(session.recordingFailed());
    EXPECT_FALSE(service->watching());
    EXPECT_TRUE(service->live().empty());
    ASSERT_TRUE(spinUntil([&] { return service->recordings().size() == 1 && !service->recordings()[0].active; }));
}

TEST_F(RecordingsLive, ThePageListsDeletesAndShowsItsSettings_ScreenshotsDarkAndLight)
{
    auto &session = localSession();
    ASSERT_TRUE(awaitTask(service->start(&session, std::nullopt, {}, QStringLiteral("Local Terminal"))));
    session.writeText(QStringLiteral("echo one\r"));
    awaitTask(service->stop(&session));
    ASSERT_TRUE(awaitTask(service->start(&session, std::nullopt, {}, QStringLiteral("Local Terminal"))));
    kit::Motion::setReduced(true);
    auto page = std::make_unique<recordings::RecordingsPage>(*service, QStringLiteral("en"));
    page->resize(1100, 480);
    page->show();
    ASSERT_TRUE(spinUntil([&] { return service->recordings().size() == 2; }));
    QCoreApplication::processEvents();
    const auto live = std::find_if(service->recordings().begin(), service->recordings().end(),
                                   [](const auto &r) { return r.active; });
    const auto done = std::find_if(service->recordings().begin(), service->recordings().end(),
                                   [](const auto &r) { return !r.active; });
    ASSERT_NE(live, service->recordings().end());
    ASSERT_NE(done, service->recordings().end());
    const QString liveId = QString::fromStdString(live->id);
    const QString doneId = QString::fromStdString(done->id);
    EXPECT_NE(page->findChild<QWidget *>(QStringLiteral("recording-") + liveId), nullptr);
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("recording-delete-") + liveId), nullptr);
    EXPECT_NE(page->findChild<QWidget *>(QStringLiteral("recording-delete-") + doneId), nullptr);
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        page->update();
        QCoreApplication::processEvents();
        EXPECT_TRUE(page->grab().save(outputPath(QStringLiteral("recordings-page") + suffix)));
        page->toggleSettings();
        QCoreApplication::processEvents();
        EXPECT_TRUE(page->grab().save(outputPath(QStringLiteral("recordings-settings") + suffix)));
        page->toggleSettings();
    }
    // A change to another recording leaves the finished one's row, and the focus on its button.
    QApplication::setActiveWindow(page.get());
    QPointer<QWidget> doneRow = page->findChild<QWidget *>(QStringLiteral("recording-") + doneId);
    QPointer<QWidget> doneDelete = page->findChild<QWidget *>(QStringLiteral("recording-delete-") + doneId);
    ASSERT_TRUE(doneRow && doneDelete);
    doneDelete->setFocus();
    const struct {
        const char *name;
        std::function<void()> change;
        size_t count;
    } changes[] = {
        {"the live recording stops", [&] { awaitTask(service->stop(&session)); }, 2},
        {"another recording starts",
         [&] {
             EXPECT_TRUE(awaitTask(service->start(&session, std::nullopt, {}, QStringLiteral("Local Terminal"))));
             awaitTask(service->stop(&session));
         },
         3},
    };
    for (const auto &c : changes) {
        c.change();
        ASSERT_TRUE(spinUntil([&] { return service->recordings().size() == c.count; })) << c.name;
        QCoreApplication::processEvents();
        EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("recording-") + doneId), doneRow.data())
            << c.name << ": the row was made again";
        EXPECT_EQ(QApplication::focusWidget(), doneDelete.data()) << c.name;
        for (const auto &item : service->recordings())
            EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("recording-") + QString::fromStdString(item.id)))
                << c.name;
    }
    // The one the second change made goes again, so that two are left as before.
    for (const auto &item : std::vector(service->recordings()))
        if (const QString id = QString::fromStdString(item.id); id != doneId && id != liveId)
            awaitTask(service->remove(id));
    ASSERT_EQ(service->recordings().size(), 2u);
    // Delete asks first; Cancel keeps the recording, Delete removes it through the core.
    const auto shownKey = [&](const QString &key) -> QWidget * {
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == key && w->isVisible()) return w;
        return nullptr;
    };
    for (const bool confirm : {false, true}) {
        ASSERT_TRUE(spinUntil([&] { return shownKey(QStringLiteral("recording-delete-") + doneId) != nullptr; }));
        QTest::mouseClick(shownKey(QStringLiteral("recording-delete-") + doneId), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return shownKey(QStringLiteral("recording-delete-dialog")) != nullptr; }));
        QTest::mouseClick(
            shownKey(confirm ? QStringLiteral("recording-delete-confirm") : QStringLiteral("recording-delete-cancel")),
            Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return shownKey(QStringLiteral("recording-delete-dialog")) == nullptr; }));
        if (!confirm) {
            // A list read after the answer: a deletion asked for would have gone before it.
            awaitTask(service->reload());
            EXPECT_EQ(service->recordings().size(), 2u) << "Cancel deletes nothing";
        }
    }
    ASSERT_TRUE(spinUntil([&] { return service->recordings().size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("recording-") + doneId), nullptr);
    page.reset();
}

TEST_F(RecordingsLive, ThePlayerReplaysSearchesAndKeepsTwoQuickNotes_ScreenshotsDarkAndLight)
{
    auto &session = localSession();
    ASSERT_TRUE(awaitTask(service->start(&session, std::nullopt, {}, QStringLiteral("Local Terminal"))));
    session.writeText(QStringLiteral("echo find-$((2+3))-me\r"));
    ASSERT_TRUE(spinUntil([&] { return screenShows(session, QStringLiteral("find-5-me")); }));
    awaitTask(service->stop(&session));
    ASSERT_EQ(service->recordings().size(), 1u);
    const wire::RecordingItem item = service->recordings()[0];
    {
        recordings::RecordingPlayer player(item, {}, service, terminal::TerminalTheme::defaultTheme());
        ASSERT_TRUE(
            spinUntil([&] { return player.started() && screenShows(player.session(), QStringLiteral("find-5-me")); }));
        // Two notes asked for at once: the second waits for the first and both are kept.
        auto first = player.addNote(QString());
        auto second = player.addNote(QStringLiteral("  second  "));
        EXPECT_TRUE(awaitTask(std::move(first)));
        EXPECT_TRUE(awaitTask(std::move(second)));
        ASSERT_EQ(player.notes().size(), 2u);
        awaitTask(player.search(QStringLiteral("find-5")));
        ASSERT_TRUE(player.hits());
        EXPECT_FALSE(player.hits()->empty());
        awaitTask(player.search(QStringLiteral("   ")));
        EXPECT_FALSE(player.hits());
        // Paused, the polling stops after ten quiet polls.
        if (player.playing()) player.toggle();
        ASSERT_TRUE(spinUntil([&] { return !player.polling(); }, 5000));
        kit::Motion::setReduced(true);
        recordings::PlayerScreen screen(player, QStringLiteral("en"), [] {});
        screen.resize(1100, 560);
        screen.show();
        for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::T::usePalette(brightness);
            screen.update();
            QCoreApplication::processEvents();
            const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                       : QStringLiteral("-light.png");
            EXPECT_TRUE(screen.grab().save(outputPath(QStringLiteral("recording-player") + suffix)));
        }
        const auto shownKey = [&](const QString &key) -> QWidget * {
            for (QWidget *w : QApplication::allWidgets())
                if (w->objectName() == key && w->isVisible()) return w;
            return nullptr;
        };
        // A comment asked in a dialog at the position; a blank answer adds nothing.
        const auto answer = [&](const QString &text) {
            ASSERT_TRUE(spinUntil([&] { return shownKey(QStringLiteral("player-comment-dialog")) != nullptr; }));
            auto *field = qobject_cast<kit::Field *>(shownKey(QStringLiteral("player-comment-text")));
            ASSERT_NE(field, nullptr);
            field->setText(text);
            QTest::mouseClick(shownKey(QStringLiteral("player-comment-save")), Qt::LeftButton);
            ASSERT_TRUE(spinUntil([&] { return shownKey(QStringLiteral("player-comment-dialog")) == nullptr; }));
        };
        EXPECT_NE(screen.findChild<QWidget *>(QStringLiteral("player-date")), nullptr);
        QTest::mouseClick(shownKey(QStringLiteral("player-comment")), Qt::LeftButton);
        answer(QStringLiteral("   "));
        QCoreApplication::processEvents();
        EXPECT_EQ(player.notes().size(), 2u) << "a blank comment adds nothing";
        QTest::mouseClick(shownKey(QStringLiteral("player-comment")), Qt::LeftButton);
        answer(QStringLiteral("the build starts"));
        ASSERT_TRUE(spinUntil([&] { return player.notes().size() == 3; }));
        // The note menu edits the bookmark into a comment, and deletes a note.
        const auto bookmark = std::find_if(player.notes().begin(), player.notes().end(),
                                           [](const auto &n) { return n.text.empty(); });
        ASSERT_NE(bookmark, player.notes().end());
        QMenu *menu = screen.openNoteMenu(int(bookmark - player.notes().begin()), screen.mapToGlobal(QPoint(40, 40)));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Add comment…")) << "a bookmark gets its first text";
        menu->actions()[0]->trigger();
        menu->close();
        answer(QStringLiteral("marked"));
        ASSERT_TRUE(spinUntil([&] {
            return std::any_of(player.notes().begin(), player.notes().end(),
                               [](const auto &n) { return n.text == "marked"; });
        }));
        const auto indexOf = [&](const std::string &text) {
            for (size_t i = 0; i < player.notes().size(); ++i)
                if (player.notes()[i].text == text) return int(i);
            return -1;
        };
        menu = screen.openNoteMenu(indexOf("the build starts"), screen.mapToGlobal(QPoint(40, 40)));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Edit comment…"));
        menu->actions()[1]->trigger();
        ASSERT_TRUE(spinUntil([&] { return player.notes().size() == 2; }));
        player.dispose();
    }
    recordings::RecordingPlayer again(item, {}, service, terminal::TerminalTheme::defaultTheme());
    ASSERT_TRUE(spinUntil([&] { return again.notes().size() == 2; }));
    std::vector<std::string> texts;
    for (const auto &note : again.notes()) texts.push_back(note.text);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"marked", "second"}));
}

// The side panel over a real recording: typed lines become rows tagged "typed" (deduced from the
// prompts when typed input is not kept), each a jump to its time; a search puts its hits or "Not
// found" in the list's place and a cleared one brings the notes and commands back.
TEST_F(RecordingsLive, ThePanelListsNotesAndCommandsThatJumpToTheirTime_ScreenshotsDarkAndLight)
{
    std::set<std::string> seen;
    const auto record = [&](bool typed) {
        service->settings().typedInput = typed;
        auto &session = localSession();
        EXPECT_TRUE(awaitTask(service->start(&session, std::nullopt, {}, QStringLiteral("Local Terminal"))));
        session.writeText(QStringLiteral("PS1='q$ '\r"));
        session.writeText(QStringLiteral("echo first-$((1+1))\r"));
        EXPECT_TRUE(spinUntil([&] { return screenShows(session, QStringLiteral("first-2")); }));
        // A second later, so the two commands sit at different times.
        session.writeText(QStringLiteral("sleep 1; echo second-$((2+2))\r"));
        EXPECT_TRUE(spinUntil([&] { return screenShows(session, QStringLiteral("second-4")); }, 10000));
        awaitTask(service->stop(&session));
        const auto &all = service->recordings();
        const auto made = std::find_if(all.begin(), all.end(), [&](const auto &r) { return !seen.contains(r.id); });
        EXPECT_NE(made, all.end());
        seen.insert(made->id);
        return *made;
    };
    const auto rowsOf = [](QWidget &screen) {
        std::vector<std::pair<QString, QString>> rows;
        for (int i = 0;; ++i) {
            auto *row = screen.findChild<QWidget *>(QStringLiteral("player-command-") + QString::number(i));
            if (!row) return rows;
            rows.emplace_back(row->accessibleName(), row->accessibleDescription());
        }
    };
    const auto shown = [](QWidget &screen, const QString &key) {
        auto *w = screen.findChild<QWidget *>(key);
        return w && w->isVisible();
    };
    const wire::RecordingItem typedItem = record(true);
    {
        recordings::RecordingPlayer player(typedItem, {}, service, terminal::TerminalTheme::defaultTheme());
        ASSERT_TRUE(spinUntil([&] { return player.started() && player.commands().size() >= 2; }));
        if (player.playing()) player.toggle();
        ASSERT_TRUE(spinUntil([&] { return !player.playing(); }, 5000));
        kit::Motion::setReduced(true);
        recordings::PlayerScreen screen(player, QStringLiteral("en"), [] {});
        screen.resize(1100, 560);
        screen.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown(screen, QStringLiteral("player-commands")));
        EXPECT_EQ(screen.findChild<QWidget *>(QStringLiteral("player-commands-title"))->accessibleName(),
                  QStringLiteral("Commands"));
        EXPECT_EQ(screen.findChild<QWidget *>(QStringLiteral("player-commands-line"))->accessibleName(),
                  QStringLiteral("Recognized from the text on screen. Some may be missing."));
        EXPECT_TRUE(shown(screen, QStringLiteral("player-notes-none")));
        const auto rows = rowsOf(screen);
        ASSERT_EQ(rows.size(), player.commands().size());
        const auto at = [&](const QString &text) {
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i].first.contains(text)) return int(i);
            return -1;
        };
        const int first = at(QStringLiteral("echo first-"));
        const int second = at(QStringLiteral("echo second-"));
        ASSERT_GE(first, 0);
        ASSERT_GT(second, first);
        for (const auto &row : rows) EXPECT_EQ(row.second, QStringLiteral("typed")) << row.first.toStdString();
        // A tap on a row lands at its time, one way and back.
        for (const int index : {second, first}) {
            const int64_t want = int64_t(player.commands()[size_t(index)].atMs);
            QTest::mouseClick(screen.findChild<QWidget *>(QStringLiteral("player-command-") + QString::number(index)),
                              Qt::LeftButton);
            EXPECT_TRUE(spinUntil([&] { return player.positionMs() == want; })) << index;
        }
        ASSERT_TRUE(awaitTask(player.addNote(QStringLiteral("look here"), 0)));
        ASSERT_TRUE(spinUntil([&] { return shown(screen, QStringLiteral("player-note-0")); }));
        EXPECT_EQ(screen.findChild<QWidget *>(QStringLiteral("player-note-0"))->accessibleDescription(),
                  QStringLiteral("comment"));
        EXPECT_FALSE(shown(screen, QStringLiteral("player-notes-none")));
        for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::T::usePalette(brightness);
            screen.update();
            QCoreApplication::processEvents();
            const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                       : QStringLiteral("-light.png");
            EXPECT_TRUE(screen.grab().save(outputPath(QStringLiteral("recording-player-commands") + suffix)));
        }
        auto *search = screen.findChild<QLineEdit *>(QStringLiteral("player-search"));
        search->setText(QStringLiteral("second-4"));
        ASSERT_TRUE(spinUntil([&] { return shown(screen, QStringLiteral("player-hit-0")); }));
        EXPECT_FALSE(shown(screen, QStringLiteral("player-commands")));
        // A hit is a jump too.
        player.seek(0);
        const int64_t hitAt = int64_t(player.hits()->front().atMs);
        ASSERT_GT(hitAt, 0);
        QTest::mouseClick(screen.findChild<QWidget *>(QStringLiteral("player-hit-0")), Qt::LeftButton);
        EXPECT_TRUE(spinUntil([&] { return player.positionMs() == hitAt; }));
        search->setText(QStringLiteral("nowhere-in-it"));
        ASSERT_TRUE(spinUntil([&] { return shown(screen, QStringLiteral("player-not-found")); }));
        search->clear();
        ASSERT_TRUE(spinUntil([&] { return shown(screen, QStringLiteral("player-commands")); }));
        player.dispose();
    }
    const wire::RecordingItem deducedItem = record(false);
    recordings::RecordingPlayer player(deducedItem, {}, service, terminal::TerminalTheme::defaultTheme());
    ASSERT_TRUE(spinUntil([&] { return player.started() && !player.commands().empty(); }));
    recordings::PlayerScreen screen(player, QStringLiteral("es"), [] {});
    screen.resize(1100, 560);
    screen.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(screen.findChild<QWidget *>(QStringLiteral("player-commands-title"))->accessibleName(),
              QStringLiteral("Comandos"));
    const auto rows = rowsOf(screen);
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const auto &row) {
        return row.first.contains(QStringLiteral("echo second-")) && row.second == QStringLiteral("deducido");
    }));
    player.dispose();
}

// The player's layouts, keys and note marks: side by side from 760 wide with the panel always
// there, else the panel over the terminal when asked for and the transport in two rows; Space and
// the arrows only while the screen has the focus (a repeat moves nothing, a space in the search
// stays text); the marks of a bookmark at the start and a comment at the end sit at the track's
// two ends and jump there. Screenshots of both layouts, dark and light.
// A recording wider than the player's room keeps a readable font and scrolls sideways to its last
// column, by the scroll bar and by a sideways turn of the wheel over the terminal.
TEST_F(RecordingsLive, AWideRecordingStaysReadableAndScrollsSideways)
{
    auto &session = localSession();
    const terminal::CellMetrics cell = session.renderer().metrics(1);
    session.resize(180, 30, cell.width, cell.height);
    ASSERT_TRUE(awaitTask(service->start(&session, std::nullopt, {}, QStringLiteral("Local Terminal"))));
    session.writeText(QStringLiteral("printf '%*s\\n' 178 wide-$((6*7))\r"));
    ASSERT_TRUE(spinUntil([&] { return screenShows(session, QStringLiteral("wide-42")); }));
    awaitTask(service->stop(&session));
    ASSERT_EQ(service->recordings().size(), 1u);
    recordings::RecordingPlayer player(service->recordings()[0], {}, service, terminal::TerminalTheme::defaultTheme());
    ASSERT_TRUE(spinUntil([&] { return player.columns() == 180 && player.rows() == 30; }));
    kit::Motion::setReduced(true);
    recordings::PlayerScreen screen(player, QStringLiteral("en"), [] {});
    // The room beside the panel that a 180-column recording was squeezed into.
    screen.resize(645 + recordings::PlayerScreen::kPanelWidth, 560);
    screen.show();
    QCoreApplication::processEvents();
    ASSERT_FALSE(screen.narrow());
    auto *fitted = screen.findChild<terminal::FittedTerminal *>(QStringLiteral("player-terminal"));
    auto *room = screen.findChild<QScrollArea *>(QStringLiteral("player-terminal-room"));
    ASSERT_TRUE(fitted && room);
    const double font = player.session().renderer().font().size;
    EXPECT_GE(fitted->fitScale() * font, recordings::PlayerScreen::kReadableFont - 1e-9)
        << "drawn at " << fitted->fitScale() * font << " px";
    EXPECT_EQ(fitted->view().gridColumns(), 180);
    QScrollBar *bar = room->horizontalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_GE(bar->maximum() + room->viewport()->width(), fitted->view().width()) << "the last column is reached";
    QWheelEvent sideways(QPointF(40, 40), fitted->view().mapToGlobal(QPointF(40, 40)), QPoint(), QPoint(-120, 0),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&fitted->view(), &sideways);
    EXPECT_GT(bar->value(), 0) << "a sideways turn of the wheel scrolls";
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    const QRect shown(fitted->view().mapTo(room->viewport(), QPoint()), fitted->view().size());
    EXPECT_LE(shown.right(), room->viewport()->width() + 1) << "its right edge in sight";
    EXPECT_TRUE(screen.grab().save(outputPath(QStringLiteral("recording-player-wide-recording.png"))));
    player.dispose();
}

TEST_F(RecordingsLive, ThePlayersLayoutsKeysAndNoteMarks_ScreenshotsDarkAndLight)
{
    auto &session = localSession();
    ASSERT_TRUE(awaitTask(service->start(&session, std::nullopt, {}, QStringLiteral("Local Terminal"))));
    // Two seconds of recording, so that playing from the start is still under way when it is looked at.
    session.writeText(QStringLiteral("echo keys-$((3+4)); sleep 2; echo done-$((1+1))\r"));
    ASSERT_TRUE(spinUntil([&] { return screenShows(session, QStringLiteral("done-2")); }));
    awaitTask(service->stop(&session));
    ASSERT_EQ(service->recordings().size(), 1u);
    recordings::RecordingPlayer player(service->recordings()[0], {}, service, terminal::TerminalTheme::defaultTheme());
    ASSERT_TRUE(spinUntil([&] { return player.started() && player.durationMs() > 0; }));
    if (player.playing()) player.toggle();
    ASSERT_TRUE(spinUntil([&] { return !player.playing(); }, 5000));
    const int64_t end = player.durationMs();
    ASSERT_TRUE(awaitTask(player.addNote(QString(), 0)));
    ASSERT_TRUE(awaitTask(player.addNote(QStringLiteral("the end"), end)));
    kit::Motion::setReduced(true);
    recordings::PlayerScreen screen(player, QStringLiteral("en"), [] {});
    screen.resize(1100, 560);
    screen.show();
    screen.activateWindow();
    QApplication::setActiveWindow(&screen);
    QCoreApplication::processEvents();
    const auto key = [&](const char *name) { return screen.findChild<QWidget *>(QLatin1String(name)); };

    // Wide: the panel beside the terminal, the flat export button, one transport row.
    ASSERT_FALSE(screen.narrow());
    ASSERT_TRUE(key("player-panel") && key("player-panel")->isVisible());
    EXPECT_EQ(key("player-panel")->width(), recordings::PlayerScreen::kPanelWidth);
    EXPECT_FALSE(key("player-panel-toggle")->isVisible());
    EXPECT_TRUE(qobject_cast<kit::FlatButton *>(key("player-export")));
    EXPECT_EQ(key("player-transport")->height(), 56);
    EXPECT_EQ(qobject_cast<QLabel *>(key("player-duration"))->text(), recordings::playerClock(end));

    // The note marks at both ends of the track; a tap on one jumps and gives the keys back.
    QWidget *marks = key("player-note-marks");
    ASSERT_TRUE(marks);
    QWidget *first = key("player-note-mark-0");
    QWidget *last = key("player-note-mark-1");
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->x(), 24 - 7);
    EXPECT_EQ(last->x(), marks->width() - 24 - 7);
    EXPECT_EQ(first->accessibleName(), QStringLiteral("0:00 Bookmark"));
    EXPECT_EQ(last->accessibleName(), recordings::playerClock(end) + QStringLiteral(" the end"));
    key("player-search")->setFocus();
    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_EQ(player.positionMs(), end);
    EXPECT_TRUE(screen.hasFocus());

    // A click on the track seeks to where it fell, as dragging the handle does.
    player.seek(end);
    auto *slider = qobject_cast<QSlider *>(key("player-slider"));
    ASSERT_TRUE(slider);
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() / 4, slider->height() / 2));
    EXPECT_TRUE(spinUntil([&] { return player.positionMs() < end / 2; }))
        << "at " << player.positionMs() << " of " << end;
    screen.setFocus();

    // Keys: the arrows move 5 s, clamped to the recording; a repeat moves nothing.
    QTest::keyClick(&screen, Qt::Key_Left);
    EXPECT_EQ(player.positionMs(), std::max<int64_t>(0, end - 5000));
    player.seek(end / 2);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&screen, &repeat);
    EXPECT_EQ(player.positionMs(), end / 2) << "a held key moves once";
    QTest::keyClick(&screen, Qt::Key_Right);
    EXPECT_EQ(player.positionMs(), end);
    // A space typed into the search is text there, not playback.
    auto *search = qobject_cast<QLineEdit *>(key("player-search"));
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Space);
    EXPECT_EQ(search->text(), QStringLiteral(" "));
    QTest::keyClick(search, Qt::Key_Left);
    EXPECT_EQ(player.positionMs(), end) << "the arrows move the search's cursor";
    search->clear();
    screen.setFocus();
    player.seek(0);
    QTest::keyClick(&screen, Qt::Key_Space);
    EXPECT_TRUE(spinUntil([&] { return player.playing(); }, 5000)) << "Space plays";
    QTest::keyClick(&screen, Qt::Key_Space);
    EXPECT_TRUE(spinUntil([&] { return !player.playing(); }, 5000)) << "and pauses";

    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        screen.update();
        QCoreApplication::processEvents();
        EXPECT_TRUE(screen.grab().save(outputPath(QStringLiteral("recording-player-wide") +
                                                  (brightness == kit::Brightness::dark ? "-dark.png" : "-light.png"))));
    }

    // Narrow: the panel hidden until asked for, then over the terminal's right edge; two rows.
    screen.resize(700, 560);
    QCoreApplication::processEvents();
    ASSERT_TRUE(screen.narrow());
    EXPECT_FALSE(key("player-panel")->isVisible()) << "starts hidden";
    EXPECT_TRUE(key("player-panel-toggle")->isVisible());
    EXPECT_FALSE(qobject_cast<kit::FlatButton *>(key("player-export"))) << "an icon in the narrow bar";
    EXPECT_EQ(key("player-transport")->height(), 50 + 40 + 1);
    QTest::mouseClick(key("player-panel-toggle"), Qt::LeftButton);
    QCoreApplication::processEvents();
    QWidget *panel = key("player-panel");
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->width(), recordings::PlayerScreen::kOverlayMax);
    EXPECT_EQ(panel->geometry().right(), key("player-body")->width() - 1);
    EXPECT_EQ(key("player-terminal")->width(), key("player-body")->width()) << "the terminal keeps the body";
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        screen.update();
        QCoreApplication::processEvents();
        EXPECT_TRUE(screen.grab().save(outputPath(QStringLiteral("recording-player-narrow") +
                                                  (brightness == kit::Brightness::dark ? "-dark.png" : "-light.png"))));
    }
    kit::T::usePalette(kit::Brightness::dark);
    // Back to wide: the panel is there whatever the flag.
    screen.resize(1100, 560);
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen.narrow());
    EXPECT_TRUE(key("player-panel")->isVisible());
    screen.resize(700, 560);
    QCoreApplication::processEvents();
    EXPECT_FALSE(key("player-panel")->isVisible()) << "hidden again each time it turns narrow";
    player.dispose();
}

} // namespace

TEST_F(RecordingsLive, TheSettingsPaneShowsAndStoresEveryChoice_ScreenshotsDarkAndLight)
{
    auto build = std::make_shared<vault::Host>();
    build->label = QStringLiteral("Build box");
    data.hosts.push_back(build);
    auto unnamed = std::make_shared<vault::Host>();
    data.hosts.push_back(unnamed);
    auto serial = std::make_shared<vault::Host>();
    serial->protocol = vault::HostProtocol::serial;
    data.hosts.push_back(serial);
    // An entry for a host that no longer exists is kept and shown nowhere.
    awaitTask(service->prepare());
    service->settings().servers[QStringLiteral("gone")] = QStringLiteral("always");
    awaitTask(service->saveSettings());
    const auto stored = [] {
        const std::optional<std::string> json = awaitTask(recordings::RecordingCore::real()->loadSettings());
        EXPECT_TRUE(json.has_value());
        return appdata::RecordingSettings::fromJson(json.value_or("{}")).value_or(appdata::RecordingSettings{});
    };

    kit::Motion::setReduced(true);
    std::unique_ptr<recordings::RecordingsPage> page;
    // Each scene is built under its palette, as the app builds its screens.
    const auto openPane = [&](const QString &language) {
        page = std::make_unique<recordings::RecordingsPage>(*service, language, &data);
        page->resize(1100, 900);
        page->show();
        page->toggleSettings();
        EXPECT_TRUE(spinUntil([&] {
            auto *empty = page->findChild<QWidget *>(QStringLiteral("recordings-empty"));
            return empty && empty->isVisible();
        }));
    };
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        openPane(QStringLiteral("en"));
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        EXPECT_TRUE(page->grab().save(outputPath(QStringLiteral("recordings-settings-pane") + suffix)));
    }
    const auto find = [&]<typename W = QWidget>(const QString &key)
    {
        W *found = nullptr;
        for (W *one : page->findChildren<W *>(key))
            if (one->isVisibleTo(page.get())) found = one;
        EXPECT_NE(found, nullptr) << key.toStdString();
        return found;
    };
    const auto shows = [&](const QString &text) {
        for (auto *label : page->findChildren<QLabel *>())
            if (label->isVisibleTo(page.get()) && plainText(label) == text) return true;
        for (auto *line : page->findChildren<kit::ElidedText *>())
            if (line->isVisibleTo(page.get()) && line->text() == text) return true;
        return false;
    };
    const auto tone = [&](const QString &key) { return find.operator()<kit::ButtonFrame>(key)->tone(); };

    for (const char *text :
         {"Recordings stay on this device, encrypted. They are not synced, and stay readable after you sign out.",
          "Record every server",
          "Every new connection is recorded. You can also record a single session from its menu.",
          "Hide recognizable credentials", "Also record typed lines", "Storage limit",
          "At this size recording stops with a warning. Nothing is deleted.", "Delete oldest when full", "By server",
          "Build box", "New server", "Serial console"})
        EXPECT_TRUE(shows(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(find.operator()<kit::Switch>(QStringLiteral("record-all"))->value());
    EXPECT_TRUE(find.operator()<kit::Switch>(QStringLiteral("record-hide"))->value());
    EXPECT_FALSE(find.operator()<kit::Switch>(QStringLiteral("record-typed"))->value());
    EXPECT_FALSE(find.operator()<kit::Switch>(QStringLiteral("record-delete-oldest"))->value());
    auto *limit = find.operator()<kit::Choice>(QStringLiteral("record-limit"));
    EXPECT_EQ(limit->shownText(), QStringLiteral("5 GB"));
    EXPECT_EQ(limit->width(), 220);
    EXPECT_EQ(find(QStringLiteral("record-server-") + build->id + QStringLiteral("-above"))->parentWidget()->width(),
              180);
    EXPECT_TRUE(page->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^record-server-gone"))).isEmpty());
    // Switches write the one settings object and store it whole.
    for (const char *key : {"record-all", "record-typed", "record-hide"})
        QTest::mouseClick(find(QString::fromLatin1(key)), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] {
        const auto s = stored();
        return s.always && s.typedInput && !s.redact;
    }));
    ASSERT_TRUE(spinUntil([&] { return find.operator()<kit::Switch>(QStringLiteral("record-all"))->value(); }));

    // The seven limits, the stored one checked; a choice goes through the service's limit.
    QMenu *menu = find.operator()<kit::Choice>(QStringLiteral("record-limit"))->open();
    ASSERT_NE(menu, nullptr);
    QStringList offered;
    for (QAction *a : menu->actions()) offered << a->text() + (a->isChecked() ? QStringLiteral("*") : QString());
    EXPECT_EQ(offered, QStringList({"1 GB", "2 GB", "5 GB*", "10 GB", "20 GB", "50 GB", "100 GB"}));
    menu->actions()[4]->trigger();
    ASSERT_TRUE(spinUntil([&] { return stored().limitGb == 20; }));
    ASSERT_TRUE(spinUntil(
        [&] { return find.operator()<kit::Choice>(QStringLiteral("record-limit"))->shownText() == "20 GB"; }));
    QTest::mouseClick(find(QStringLiteral("record-delete-oldest")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return stored().deleteOldest; }));

    // A server's own choice, and "As above" taking its entry away again.
    const QString server = QStringLiteral("record-server-") + build->id;
    EXPECT_EQ(tone(server + QStringLiteral("-above")), kit::ButtonTone::primary) << "no entry reads as above";
    QTest::mouseClick(find(server + QStringLiteral("-never")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return stored().servers.count(build->id) == 1; }));
    EXPECT_EQ(stored().servers.at(build->id), QStringLiteral("never"));
    EXPECT_FALSE(service->settings().wantedFor(build->id));
    ASSERT_TRUE(spinUntil([&] { return tone(server + QStringLiteral("-never")) == kit::ButtonTone::primary; }));
    EXPECT_EQ(tone(server + QStringLiteral("-above")), kit::ButtonTone::secondary);
    QTest::mouseClick(find(server + QStringLiteral("-above")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return stored().servers.count(build->id) == 0; }));
    EXPECT_EQ(stored().servers.at(QStringLiteral("gone")), QStringLiteral("always"));

    // A stored limit outside the seven shows as itself, among them by size.
    service->settings().limitGb = 7;
    awaitTask(service->saveSettings());
    QCoreApplication::processEvents();
    EXPECT_EQ(find.operator()<kit::Choice>(QStringLiteral("record-limit"))->shownText(), QStringLiteral("7 GB"));

    // In French, and without servers: no "By server" part.
    page.reset();
    data.hosts.clear();
    openPane(QStringLiteral("fr"));
    EXPECT_TRUE(shows(QStringLiteral("Limite d'espace")));
    EXPECT_EQ(find.operator()<kit::Choice>(QStringLiteral("record-limit"))->shownText(), QStringLiteral("7 Go"));
    EXPECT_FALSE(shows(QStringLiteral("Par serveur")));
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("record-by-server")), nullptr);
}
