// The app's side of the dictation channel against a host played over a paired messenger: the
// texts reach the one listener until the final one, a stop ends with the last partial text when
// the host cannot answer, a start while listening stops first, and a refusal names its permission.
#include "app/agents/service/Dictation.h"
#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "tests/support/AwaitTask.h"

#include <QVariantMap>

#include <gtest/gtest.h>

using agents::Dictation;
using testing_support::awaitTask;

namespace {

const QString channel = QStringLiteral("com.quorvane/dictation");

struct Heard {
    QString text;
    bool final;
    bool operator==(const Heard &) const = default;
};

// The host end: answers the app's calls as told and records them.
struct Host {
    channels::BinaryMessenger hostEnd, appEnd;
    QStringList calls;
    QVariantMap lastArguments;
    // What "start" answers: true, false, or an error code and message.
    QVariant startAnswer = true;
    QString startError, startMessage;
    bool stopAnswers = true; // else "stop" is not implemented
    bool finalOnStop = true; // the final text follows a stop
    QString finalText = QStringLiteral("final words");

    Host()
    {
        channels::BinaryMessenger::pair(hostEnd, appEnd);
        Dictation::messenger() = &appEnd;
        channels::MethodChannel(&hostEnd, channel)
            .setMethodCallHandler([this](const channels::MethodCall &call, channels::MethodResult result) {
                calls << call.method;
                lastArguments = call.arguments.toMap();
                if (call.method == QLatin1String("start")) {
                    if (!startError.isEmpty()) return result.error(startError, startMessage);
                    return result.success(startAnswer);
                }
                if (call.method == QLatin1String("stop")) {
                    if (!stopAnswers) return result.notImplemented();
                    result.success();
                    if (finalOnStop) send(finalText, true);
                    return;
                }
                result.success();
            });
    }
    ~Host()
    {
        // The shared state ends idle for the next test.
        if (Dictation::listening()) {
            finalOnStop = true;
            stopAnswers = true;
            awaitTask(Dictation::stop());
        }
        Dictation::messenger() = nullptr;
    }
    void send(const QString &text, QVariant final)
    {
        QVariantMap arguments{{QStringLiteral("text"), text}};
        if (final.isValid()) arguments.insert(QStringLiteral("final"), final);
        channels::MethodChannel(&hostEnd, channel).invokeMethod(QStringLiteral("text"), arguments);
    }
};

} // namespace

TEST(Dictation, TextsReachTheListenerUntilTheFinalOne)
{
    Host host;
    EXPECT_FALSE(Dictation::listening());
    awaitTask(Dictation::stop());
    EXPECT_TRUE(host.calls.isEmpty()) << "a stop with nothing running sends nothing";

    std::vector<Heard> heard;
    ASSERT_TRUE(awaitTask(Dictation::start(QStringLiteral("it-IT"), [&](const QString &t, bool f) {
        heard.push_back({t, f});
    })));
    EXPECT_EQ(host.lastArguments.value(QStringLiteral("locale")).toString(), QStringLiteral("it-IT"));
    EXPECT_TRUE(Dictation::listening());
    host.send(QStringLiteral("hello"), QStringLiteral("true")); // not a flag: partial
    host.send(QStringLiteral("hello there"), QVariant());       // missing: partial
    ASSERT_TRUE(testing_support::spinUntil([&] { return heard.size() == 2; }));
    awaitTask(Dictation::stop());
    host.send(QStringLiteral("late"), false);
    QCoreApplication::processEvents();
    const std::vector<Heard> expected{{QStringLiteral("hello"), false},
                                      {QStringLiteral("hello there"), false},
                                      {QStringLiteral("final words"), true}};
    EXPECT_EQ(heard, expected) << "a partial text after the final one reaches nobody";
    EXPECT_FALSE(Dictation::listening());
}

TEST(Dictation, AStopTheHostCannotAnswerEndsWithTheLastPartialText)
{
    Host host;
    host.stopAnswers = false;
    std::vector<Heard> heard;
    ASSERT_TRUE(awaitTask(Dictation::start(QStringLiteral("en-US"), [&](const QString &t, bool f) {
        heard.push_back({t, f});
    })));
    host.send(QStringLiteral("list the files"), false);
    ASSERT_TRUE(testing_support::spinUntil([&] { return heard.size() == 1; }));
    awaitTask(Dictation::stop());
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], (Heard{QStringLiteral("list the files"), true}));
    EXPECT_FALSE(Dictation::listening());
}

TEST(Dictation, AStartWhileListeningStopsTheRunningOneFirst)
{
    Host host;
    std::vector<Heard> first, second;
    ASSERT_TRUE(awaitTask(Dictation::start(QStringLiteral("en-US"), [&](const QString &t, bool f) {
        first.push_back({t, f});
    })));
    ASSERT_TRUE(awaitTask(Dictation::start(QStringLiteral("fr-FR"), [&](const QString &t, bool f) {
        second.push_back({t, f});
    })));
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("start"), QStringLiteral("stop"), QStringLiteral("start")}));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0].final) << "the running one's listener got its final text";
    host.send(QStringLiteral("bonjour"), true);
    ASSERT_TRUE(testing_support::spinUntil([&] { return second.size() == 1; }));
    EXPECT_EQ(first.size(), 1u);
}

TEST(Dictation, ARefusalNamesThePermissionForTheSettings)
{
    const struct {
        const char *error, *message;
        std::optional<QString> denied;
    } cases[] = {
        {"denied", "", QStringLiteral("microphone")},
        {"denied", "speech", QStringLiteral("speech")},
        {"busy", "", std::nullopt},
    };
    for (const auto &c : cases) {
        Host host;
        host.startError = QLatin1String(c.error);
        host.startMessage = QLatin1String(c.message);
        EXPECT_FALSE(awaitTask(Dictation::start(QStringLiteral("en-US"), [](const QString &, bool) {})));
        EXPECT_FALSE(Dictation::listening());
        EXPECT_EQ(Dictation::denied(), c.denied) << c.error << " " << c.message;
        awaitTask(Dictation::openSettings());
        EXPECT_EQ(host.calls.back(), QStringLiteral("openSettings"));
        EXPECT_EQ(host.lastArguments.value(QStringLiteral("what")).toString(),
                  c.denied.value_or(QStringLiteral("microphone")));
    }
    // Without the host nothing is available and nothing starts.
    EXPECT_FALSE(awaitTask(Dictation::available(QStringLiteral("en-US"))));
    EXPECT_FALSE(awaitTask(Dictation::start(QStringLiteral("en-US"), [](const QString &, bool) {})));
}
