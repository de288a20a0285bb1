#include "data/DevicePrefs.h"
#include "data/AppFolders.h"

#include "tests/support/AwaitTask.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace appdata;

namespace {

class DevicePrefsTest : public testing::Test {
protected:
    void SetUp() override { qputenv(SystemPathProvider::kSupportVariable, _root.path().toUtf8()); }
    void TearDown() override { qunsetenv(SystemPathProvider::kSupportVariable); }

    void writeFile(const QByteArray &content)
    {
        QFile file(DevicePrefs::file());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    std::unique_ptr<DevicePrefs> loaded()
    {
        auto prefs = std::make_unique<DevicePrefs>();
        testing_support::awaitTask(prefs->load());
        return prefs;
    }

    QTemporaryDir _root;
};

} // namespace

TEST_F(DevicePrefsTest, NoFileGivesEveryDefaultAndNotifiesOnce)
{
    DevicePrefs prefs;
    QSignalSpy spy(&prefs, &DevicePrefs::changed);
    testing_support::awaitTask(prefs.load());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(prefs.keyBar, BarKey::defaults());
    EXPECT_EQ(prefs.keepaliveSecs, 15);
    EXPECT_TRUE(prefs.autoSave);
    EXPECT_EQ(prefs.scrollback, 10000);
    EXPECT_FALSE(prefs.toJson().contains("keepaliveSecs"));
}

TEST_F(DevicePrefsTest, ACorruptValueFallsBackAloneAndTheOthersKeepTheirValues)
{
    writeFile(R"({"autoReconnect":"yes","bell":false,"scrollback":"many","uploadFolder":"/srv","swipe":"sideways",
        "capsLock":"escape","autoSave":false,"terminalEditor":"emacs","telnetAccepted":"h1"})");
    const auto prefs = loaded();
    EXPECT_TRUE(prefs->autoReconnect) << "a string where a bool belongs falls back to the default";
    EXPECT_FALSE(prefs->bell);
    EXPECT_EQ(prefs->scrollback, 10000);
    EXPECT_EQ(prefs->uploadFolder, QStringLiteral("/srv"));
    EXPECT_EQ(prefs->swipe, TouchSwipe::scroll) << "an unknown name falls back";
    EXPECT_EQ(prefs->capsLock, CapsLockAs::escape);
    EXPECT_FALSE(prefs->autoSave);
    EXPECT_EQ(prefs->terminalEditor, QStringLiteral("vi"));
    EXPECT_TRUE(prefs->telnetAccepted.isEmpty());
}

TEST_F(DevicePrefsTest, ATextThatIsNoJsonObjectLeavesTheDefaults)
{
    for (const QByteArray &content : {QByteArray("not json"), QByteArray("[1,2]")}) {
        writeFile(content);
        const auto prefs = loaded();
        EXPECT_TRUE(prefs->autoReconnect);
        EXPECT_EQ(prefs->keyBar, BarKey::defaults());
    }
}

TEST_F(DevicePrefsTest, ValuesAreCheckedWhenRead)
{
    struct Case {
        const char *json;
        std::function<void(const DevicePrefs &)> check;
    };
    const Case cases[] = {
        {R"({"keepaliveSecs":-4})",
         [](const DevicePrefs &p) {
             EXPECT_EQ(p.keepaliveSecs, 15);
             EXPECT_TRUE(p.keepaliveChosen);
         }},
        {R"({"keepaliveSecs":0})", [](const DevicePrefs &p) { EXPECT_EQ(p.keepaliveSecs, 0); }},
        {R"({"keepaliveSecs":45})", [](const DevicePrefs &p) { EXPECT_EQ(p.keepaliveSecs, 30); }},
        {R"({"keepaliveSecs":1000})", [](const DevicePrefs &p) { EXPECT_EQ(p.keepaliveSecs, 120); }},
        {R"({"scrollback":7000})", [](const DevicePrefs &p) { EXPECT_EQ(p.scrollback, 10000); }},
        {R"({"scrollback":40000})", [](const DevicePrefs &p) { EXPECT_EQ(p.scrollback, 40000); }},
        {R"({"uiTheme":"dark"})", [](const DevicePrefs &p) { EXPECT_EQ(p.uiTheme, QStringLiteral("system")); }},
        {R"({"uiTheme":"dark","uiThemeChosen":true})",
         [](const DevicePrefs &p) { EXPECT_EQ(p.uiTheme, QStringLiteral("dark")); }},
        {R"({"desktopFontSize":14})", [](const DevicePrefs &p) { EXPECT_FALSE(p.terminalFontSize); }},
        {R"({"desktopFontSize":15})", [](const DevicePrefs &p) { EXPECT_EQ(p.terminalFontSize, 15.0); }},
        {R"({"terminalNotices":false})", [](const DevicePrefs &p) { EXPECT_FALSE(p.sessionAlerts); }},
        {R"({"listViews":{"servers":"tiles,nameDesc,tag"}})",
         [](const DevicePrefs &p) { EXPECT_EQ(p.listViews2.value("servers"), QStringLiteral(",nameDesc,tag")); }},
        {R"({"autoLock":"forever"})", [](const DevicePrefs &p) { EXPECT_EQ(p.autoLock(), AutoLock::minutes5); }},
        {R"({"autoLock":"hour1"})", [](const DevicePrefs &p) { EXPECT_EQ(p.autoLock(), AutoLock::hour1); }},
        {R"({"keyBar":["esc","tab","ctrl","alt","left","down","up","right","sym:|","sym:/","sym:-","sym:~","sym:\\","sym:$","sym:_","sym::","sym:*","sym:&","sym:\"","sym:'"]})",
         [](const DevicePrefs &p) { EXPECT_EQ(p.keyBar, BarKey::defaults()); }},
        {R"({"keyBar":["esc","sym:%","key:nokey","cmd:","cmd:s1",5]})",
         [](const DevicePrefs &p) {
             EXPECT_EQ(p.keyBar, (QStringList{"esc", "cmd:s1"}));
         }},
    };
    for (const Case &c : cases) {
        writeFile(c.json);
        c.check(*loaded());
    }
}

TEST_F(DevicePrefsTest, ChangesAreWrittenOwnerOnlyAndReadBack)
{
    DevicePrefs prefs;
    testing_support::awaitTask(prefs.load());
    prefs.setKeepalive(90);
    prefs.setSerialPath(QStringLiteral("h1"), QStringLiteral("/dev/ttyUSB0"));
    prefs.moveKey(0, 99);
    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(DevicePrefs::file()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const auto back = loaded();
    EXPECT_EQ(back->keepaliveSecs, 60);
    EXPECT_EQ(back->serialPath(QStringLiteral("h1")), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(back->keyBar.last(), QStringLiteral("esc"));
}

TEST(KeySequences, DecodeToBytes)
{
    struct Case {
        QString text;
        std::optional<QByteArray> bytes;
    };
    const Case cases[] = {
        {"^C", QByteArray("\x03")},
        {"^c", QByteArray("\x03")},
        {"^[", QByteArray("\x1b")},
        {"^?", QByteArray("\x7f")},
        {"\\e[A", QByteArray("\x1b[A")},
        {"\\x1b", QByteArray("\x1b")},
        {"\\x02c",
         QByteArray("\x02"
                    "c")},
        {"\\x1", std::nullopt},
        {"\\xZZ", std::nullopt},
        {"\\x", std::nullopt},
        {"\\0\\\\", QByteArray("\0\\", 2)},
        {"\\q", std::nullopt},
        {"abc\\", std::nullopt},
        {"", std::nullopt},
        {QString::fromUtf8("é"), QByteArray("\xc3\xa9")},
        {QString(64, QLatin1Char('a')), QByteArray(64, 'a')},
        {QString(65, QLatin1Char('a')), std::nullopt},
        {"^1", QByteArray("^1")},
        {"^", QByteArray("^")},
    };
    for (const Case &c : cases) EXPECT_EQ(BarKey::decodeKeySequence(c.text), c.bytes) << c.text.toStdString();
}
