// The idle watch over a local terminal recorded through the real core, its time moved by hand on
// the session clock: the question at 300 s without input (and, off screen, the notification), the
// stop with the reason idle at 600 s; input closes the question and clears the notification;
// "Continue" counts from the answer; coming back on screen after 600 s stops at once; a recording
// stopped elsewhere closes its question unanswered. Screenshots of the question, dark and light.

#include "app/diagnostics/service/LocalNotify.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/recordings/idle/RecordingIdleWatch.h"
#include "app/recordings/service/RecordingService.h"
#include "app/sessions/AppController.h"
#include "app/sessions/SessionClock.h"
#include "app/sessions/Tabs.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

QString outputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

// Time that moves only when the test says so; due timers fire in order as it passes them.
class HandClock final : public app::SessionClock {
public:
    int64_t nowMs() const override { return _now; }
    int start(int64_t ms, std::function<void()> fire) override
    {
        _timers[++_next] = {_now + ms, std::move(fire)};
        return _next;
    }
    void cancel(int handle) override { _timers.erase(handle); }
    void advance(int64_t ms)
    {
        const int64_t until = _now + ms;
        for (;;) {
            auto due = _timers.end();
            for (auto it = _timers.begin(); it != _timers.end(); ++it)
                if (it->second.first <= until && (due == _timers.end() || it->second.first < due->second.first))
                    due = it;
            if (due == _timers.end()) break;
            _now = due->second.first;
            auto fire = std::move(due->second.second);
            _timers.erase(due);
            fire();
            QCoreApplication::processEvents();
        }
        _now = until;
    }
    // Moves the time without firing anything, as while the app is away and its timers late.
    void jump(int64_t ms) { _now += ms; }

private:
    int64_t _now = 1'000'000;
    int _next = 0;
    std::map<int, std::pair<int64_t, std::function<void()>>> _timers;
};

class RecordingIdle : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("QV_TEST_KEYRING")) GTEST_SKIP() << "needs the private keyring";
        ASSERT_TRUE(support.isValid());
        qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        diagnostics::LocalNotify::reset();
        kit::Motion::setReduced(true);
        controller = std::make_unique<app::AppController>(data);
        service = new recordings::RecordingService(recordings::RecordingCore::real(), controller.get());
        window.resize(900, 560);
        window.show();
        recordings::RecordingIdleWatch::Hooks hooks;
        hooks.onScreen = [this] { return onScreen; };
        hooks.window = [this] { return &window; };
        hooks.language = [this] { return language; };
        watch = std::make_unique<recordings::RecordingIdleWatch>(
            *service, [this]() -> app::SessionClock & { return clock; }, std::move(hooks));
        controller->openLocal();
        session = &controller->tabs().back()->pane().session();
        ASSERT_TRUE(spinUntil([&] { return session->state() == terminal::SessionState::connected; }));
        ASSERT_TRUE(awaitTask(service->start(session, std::nullopt, {}, QStringLiteral("Local Terminal"))));
        ASSERT_TRUE(watch->watching(session));
    }
    void TearDown() override
    {
        watch.reset();
        if (controller) {
            awaitTask(service->stopAll());
            for (const auto &tab : std::vector(controller->tabs())) controller->closeTab(tab.get());
        }
        controller.reset();
        diagnostics::LocalNotify::reset();
    }
    QWidget *question() const
    {
        kit::ModalHost *host = kit::ModalHost::of(const_cast<QWidget *>(&window));
        if (!host->top()) return nullptr;
        QWidget *content = host->top()->content();
        return content && content->objectName() == QStringLiteral("recording-idle-dialog") ? content : nullptr;
    }
    bool noticeShown() const
    {
        const QString id = recordings::RecordingIdleWatch::noticeId(*session);
        const auto &shown = diagnostics::LocalNotify::shown().value();
        return std::any_of(shown.begin(), shown.end(), [&](const auto &n) { return n.id == id; });
    }
    void press(const char *key)
    {
        auto *button = question()->findChild<kit::ButtonFrame *>(QString::fromLatin1(key));
        ASSERT_NE(button, nullptr);
        button->click();
        QCoreApplication::processEvents();
    }

    QTemporaryDir support;
    vault::AppData data;
    std::unique_ptr<app::AppController> controller;
    recordings::RecordingService *service = nullptr;
    HandClock clock;
    bool onScreen = true;
    QString language = QStringLiteral("en");
    QWidget window;
    std::unique_ptr<recordings::RecordingIdleWatch> watch;
    terminal::TerminalSession *session = nullptr;
};

TEST_F(RecordingIdle, AsksAt300SecondsAndStopsAsIdleAt600_ScreenshotsDarkAndLight)
{
    onScreen = false;
    clock.advance(299'000);
    EXPECT_FALSE(watch->asked(session));
    EXPECT_EQ(question(), nullptr);
    clock.advance(1'000);
    EXPECT_TRUE(watch->asked(session));
    ASSERT_NE(question(), nullptr);
    EXPECT_TRUE(noticeShown()); // off screen: the notification too
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        for (QWidget *w : window.findChildren<QWidget *>()) {
            QEvent change(QEvent::ApplicationPaletteChange);
            QCoreApplication::sendEvent(w, &change);
        }
        window.update();
        QCoreApplication::processEvents();
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        EXPECT_TRUE(window.grab().save(outputPath(QStringLiteral("recording-idle") + suffix)));
    }
    kit::T::usePalette(kit::Brightness::dark);
    clock.advance(299'000);
    EXPECT_TRUE(session->recording());
    clock.advance(1'000);
    ASSERT_TRUE(spinUntil([&] { return !session->recording(); }));
    EXPECT_TRUE(session->recordingIdle());
    ASSERT_TRUE(spinUntil([&] { return !watch->watching(session); }));
    EXPECT_EQ(question(), nullptr);
    EXPECT_FALSE(noticeShown());
}

TEST_F(RecordingIdle, InputClosesTheQuestionAndContinueCountsFromTheAnswer)
{
    onScreen = false;
    clock.advance(300'000);
    ASSERT_NE(question(), nullptr);
    ASSERT_TRUE(noticeShown());
    // Typing while asked: the question closes, the notification goes, a new 300 s begin.
    session->writeText(QStringLiteral("echo still-here\r"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(watch->asked(session));
    EXPECT_TRUE(spinUntil([&] { return question() == nullptr; }));
    EXPECT_FALSE(noticeShown());
    clock.advance(299'000);
    EXPECT_FALSE(watch->asked(session));
    clock.advance(1'000);
    ASSERT_NE(question(), nullptr);

    // Continue 100 s into the question: the next question comes 300 s after the answer.
    onScreen = true;
    clock.advance(100'000);
    press("recording-idle-continue");
    EXPECT_FALSE(watch->asked(session));
    EXPECT_TRUE(spinUntil([&] { return question() == nullptr; }));
    clock.advance(299'000);
    EXPECT_FALSE(watch->asked(session));
    EXPECT_TRUE(session->recording());
    clock.advance(1'000);
    EXPECT_TRUE(watch->asked(session));
    EXPECT_FALSE(noticeShown()); // on screen: the dialog alone

    // "Stop" ends the recording at once, with no idle reason.
    press("recording-idle-stop");
    ASSERT_TRUE(spinUntil([&] { return !session->recording(); }));
    EXPECT_FALSE(session->recordingIdle());
}

TEST_F(RecordingIdle, BackOnScreenAfter600SecondsStopsAtOnce)
{
    // The app was away and its timers late: coming back looks at the clock.
    clock.jump(650'000);
    watch->back();
    ASSERT_TRUE(spinUntil([&] { return !session->recording(); }));
    EXPECT_TRUE(session->recordingIdle());
}

TEST_F(RecordingIdle, AStopFromTheMenuClosesTheQuestionUnanswered)
{
    // The question speaks the app's language, whatever the system's locale.
    language = QStringLiteral("it");
    window.setLocale(QLocale(QLocale::French, QLocale::France));
    onScreen = false;
    clock.advance(300'000);
    ASSERT_NE(question(), nullptr);
    auto *go = question()->findChild<kit::ButtonFrame *>(QStringLiteral("recording-idle-continue"));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->accessibleName(), QStringLiteral("Continua"));
    awaitTask(service->stop(session));
    EXPECT_TRUE(spinUntil([&] { return question() == nullptr; }));
    EXPECT_FALSE(noticeShown());
    EXPECT_FALSE(watch->watching(session));
    EXPECT_FALSE(session->recordingIdle());
}

TEST_F(RecordingIdle, AQuestionWhoseDialogWentWithItsWindowIsAskedAgainLater)
{
    clock.advance(300'000);
    ASSERT_NE(question(), nullptr);
    // The window's modal layer goes with the question up, before the loop turns again, as when
    // the window closes at exit: the wait for its answer ends there.
    delete kit::ModalHost::of(&window);
    EXPECT_TRUE(watch->asked(session));
    session->writeText(QStringLiteral("echo back\r"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(watch->asked(session));
    clock.advance(300'000);
    EXPECT_TRUE(watch->asked(session));
    ASSERT_NE(question(), nullptr);
    press("recording-idle-continue");
    EXPECT_FALSE(watch->asked(session));
    EXPECT_TRUE(session->recording());
}

} // namespace
