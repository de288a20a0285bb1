#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

using channels::StandardCodec;
using testing_support::awaitTask;

TEST(StandardCodec, EncodesTheStandardShapes)
{
    struct Case {
        const char *what;
        QVariant value;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"null", QVariant(), QByteArray("\x00", 1)},
        {"true", true, QByteArray("\x01", 1)},
        {"int32", 5, QByteArray("\x03\x05\x00\x00\x00", 5)},
        {"int64", qlonglong(1) << 40, QByteArray("\x04\x00\x00\x00\x00\x00\x01\x00\x00", 9)},
        {"string", QString::fromUtf8("\xC3\xA9"), QByteArray("\x07\x02\xC3\xA9", 4)},
        {"double aligned to 8", 1.0,
         QByteArray("\x06\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xF0\x3F", 16)},
        {"bytes", QByteArray("ab"),
         QByteArray("\x08\x02"
                    "ab",
                    4)},
    };
    for (const auto &c : cases) EXPECT_EQ(StandardCodec::encode(c.value), c.bytes) << c.what;
}

TEST(StandardCodec, RoundTripsNestedValuesAndRejectsBadBytes)
{
    QVariantMap map{{"name", "web"}, {"ports", QVariantList{22, 2222}}, {"key", QByteArray(300, 'k')}, {"ratio", 0.5}};
    const auto back = StandardCodec::decode(StandardCodec::encode(map));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toMap(), map);
    EXPECT_FALSE(StandardCodec::decode(QByteArray("\x07\x05"
                                                  "ab",
                                                  4)));             // string longer than the bytes
    EXPECT_FALSE(StandardCodec::decode(QByteArray("\x63", 1)));     // unknown type
    EXPECT_FALSE(StandardCodec::decode(QByteArray("\x01\x01", 2))); // trailing bytes
}

TEST(MethodChannel, CallsTheHostAndCarriesErrors)
{
    channels::BinaryMessenger messenger;
    channels::MethodChannel host(&messenger, "quorvane/window");
    QByteArray seen;
    host.setMethodCallHandler([&](const channels::MethodCall &call, channels::MethodResult result) {
        if (call.method == "echo") result.success(call.arguments);
        else if (call.method == "fail") result.error("denied", "not allowed", 7);
        else result.notImplemented();
    });
    channels::MethodChannel app(&messenger, "quorvane/window");
    EXPECT_EQ(awaitTask(app.invokeMethod("echo", QVariantMap{{"dark", true}})).toMap().value("dark"), true);
    try {
        awaitTask(app.invokeMethod("fail"));
        FAIL() << "no error";
    } catch (const channels::PlatformException &e) {
        EXPECT_EQ(e.code(), "denied");
        EXPECT_EQ(e.message(), "not allowed");
        EXPECT_EQ(e.details(), 7);
    }
    EXPECT_THROW(awaitTask(app.invokeMethod("other")), channels::MissingPluginException);
    channels::MethodChannel nobody(&messenger, "quorvane/none");
    EXPECT_THROW(awaitTask(nobody.invokeMethod("x")), channels::MissingPluginException);
}

TEST(MethodChannel, FailsWhenTheMessengerGoesAway)
{
    auto isClosed = [](const channels::PlatformException &e) {
        return e.code() == channels::kChannelClosed && e.message().contains("quorvane/window") &&
            e.message().contains("echo");
    };
    auto *messenger = new channels::BinaryMessenger;
    channels::MethodChannel host(messenger, "quorvane/window");
    host.setMethodCallHandler(
        [](const channels::MethodCall &call, channels::MethodResult result) { result.success(call.arguments); });
    channels::MethodChannel app(messenger, "quorvane/window");
    // The messenger goes before it delivered the call: the caller gets an error, not a hang.
    auto pending = app.invokeMethod("echo", 1);
    delete messenger;
    try {
        awaitTask(std::move(pending), 5000);
        FAIL() << "no error";
    } catch (const channels::PlatformException &e) {
        EXPECT_TRUE(isClosed(e)) << e.what();
    }
    // A call after it is gone fails at once.
    try {
        awaitTask(app.invokeMethod("echo"), 5000);
        FAIL() << "no error";
    } catch (const channels::PlatformException &e) {
        EXPECT_TRUE(isClosed(e)) << e.what();
    }
}
