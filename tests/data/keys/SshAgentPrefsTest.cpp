// The SSH agent choices: the JSON document read leniently, and load, change and save through the
// real core library and a real file, including a file that another program changed.

#include "data/keys/SshAgentPrefs.h"
#include "data/keys/ZelvAgentRulesStore.h"

#include "core_api/Zelvik.h"
#include "core_api/modules/SshAgent.h"
#include "tests/support/AwaitTask.h"

#include <nlohmann/json.hpp>

#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

using keys::AgentPolicy;
using keys::AlwaysAllowed;
using keys::KeyAgentChoice;
using keys::SshAgentPrefs;
using testing_support::awaitTask;
using testing_support::spinUntil;
using Json = nlohmann::ordered_json;

QStringList g_log;
void keepLog(QtMsgType, const QMessageLogContext &, const QString &message) { g_log << message; }

class SshAgentPrefsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("QV_TEST_KEYRING"), nullptr)
            << "run this test through tests/support/keyring/with-keyring.sh";
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        char pattern[] = "/tmp/qv-agentprefs.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        qputenv("QUORVANE_APP_SUPPORT", QByteArray::fromStdString(root.string()));
        g_log.clear();
        qInstallMessageHandler(keepLog);
    }
    void TearDown() override
    {
        qInstallMessageHandler(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // What the core hands back for the file now.
    std::pair<std::optional<QString>, QString> stored()
    {
        keys::ZelvAgentRulesStore store;
        return awaitTask(store.load(SshAgentPrefs::file()));
    }
    // Saves are not awaited by change(): wait until the file holds the document.
    bool savedAs(const Json &document)
    {
        return spinUntil([&] {
            const auto [text, status] = stored();
            return text && Json::parse(text->toStdString()) == document;
        });
    }

    std::filesystem::path root;
};

TEST(SshAgentPrefsJson, ReadsEachMemberLeniently)
{
    struct Case {
        const char *name;
        const char *choice;
        KeyAgentChoice expected;
    };
    const Case cases[] = {
        {"minutes 0", R"({"minutes": 0})", {true, AgentPolicy::remember, 1}},
        {"minutes 5000", R"({"minutes": 5000})", {true, AgentPolicy::remember, 1440}},
        {"minutes 2.9", R"({"minutes": 2.9})", {true, AgentPolicy::remember, 2}},
        {"minutes missing", R"({"policy": "always"})", {true, AgentPolicy::always, 5}},
        {"unknown policy", R"({"policy": "never"})", {true, AgentPolicy::remember, 5}},
        {"offered as text", R"({"offered": "no", "policy": "ask"})", {true, AgentPolicy::ask, 5}},
        {"offered false", R"({"offered": false})", {false, AgentPolicy::remember, 5}},
        {"not an object", R"("ask")", {true, AgentPolicy::remember, 5}},
    };
    for (const Case &c : cases) EXPECT_EQ(KeyAgentChoice::fromJson(Json::parse(c.choice)), c.expected) << c.name;

    SshAgentPrefs prefs;
    prefs.apply(Json::parse(R"({"agentOn": "true", "keys": {},
        "always": [{"keyId": "k", "appId": "a", "scope": ""},
                   {"keyId": 7, "appId": "a", "scope": "login:x"},
                   {"keyId": "k", "appId": "com.example.git", "scope": "sshsig:git"}]})"));
    EXPECT_FALSE(prefs.agentOn);
    ASSERT_EQ(prefs.always.size(), 1);
    EXPECT_EQ(prefs.always[0], (AlwaysAllowed{"k", "com.example.git", "com.example.git", "sshsig:git"}));
    // Nothing stored for a key: offered, asking only when asking is the default.
    EXPECT_EQ(prefs.choiceFor("x"), (KeyAgentChoice{true, AgentPolicy::remember, 5}));
    prefs.askByDefault = true;
    EXPECT_EQ(prefs.choiceFor("x").policy, AgentPolicy::ask);

    EXPECT_THROW(prefs.apply(Json::parse(R"({"agentOn": true, "keys": {"k": {"minutes": "5"}}})")), std::exception);
    EXPECT_TRUE(prefs.agentOn) << "what was applied before the failure stays";
    EXPECT_TRUE(prefs.keys.empty());
}

TEST_F(SshAgentPrefsFile, ChangesRoundTripThroughTheCoreInOrder)
{
    SshAgentPrefs prefs;
    awaitTask(prefs.load());
    EXPECT_TRUE(prefs.loaded());
    EXPECT_FALSE(prefs.agentOn) << "no file yet: the defaults";
    EXPECT_EQ(stored().second, "none");

    prefs.change([](SshAgentPrefs &p) {
        p.agentOn = true;
        p.rememberInTerminals = true;
        p.keys = {{"zeta", {false, AgentPolicy::always, 30}}, {"alpha", {true, AgentPolicy::ask, 5}}};
        p.always = {AlwaysAllowed{"zeta", "com.example.git", "Git", "login:me@SHA256:abc"}};
    });
    const Json written = prefs.toJson();
    EXPECT_EQ(
        written.dump(),
        R"({"agentOn":true,"rememberInTerminals":true,"keys":{"zeta":{"offered":false,"policy":"always","minutes":30},"alpha":{"offered":true,"policy":"ask","minutes":5}},"always":[{"keyId":"zeta","appId":"com.example.git","appName":"Git","scope":"login:me@SHA256:abc"}]})");
    ASSERT_TRUE(savedAs(written));

    const std::filesystem::path file = SshAgentPrefs::file().toStdString();
    struct stat info { };
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    SshAgentPrefs again;
    awaitTask(again.load());
    EXPECT_EQ(again.toJson(), written);
    EXPECT_EQ(again.keys.front().first, "zeta") << "keys keep the document's order";
    EXPECT_FALSE(again.tampered);
}

TEST_F(SshAgentPrefsFile, AFileChangedByAnotherProgramFallsBackToSafeChoices)
{
    SshAgentPrefs prefs;
    awaitTask(prefs.load());
    prefs.change([](SshAgentPrefs &p) {
        p.agentOn = true;
        p.keys = {{"k", {true, AgentPolicy::always, 60}}};
    });
    ASSERT_TRUE(savedAs(prefs.toJson()));

    // Another program writes choices that would let it use every key.
    std::ofstream(SshAgentPrefs::file().toStdString(), std::ios::trunc)
        << R"({"agentOn":true,"keys":{"k":{"offered":true,"policy":"always","minutes":1440}},"always":[]})";

    SshAgentPrefs reread;
    int notified = 0;
    QObject::connect(&reread, &SshAgentPrefs::changed, [&] { ++notified; });
    awaitTask(reread.load());
    EXPECT_TRUE(reread.tampered);
    EXPECT_TRUE(reread.askByDefault);
    EXPECT_FALSE(reread.agentOn);
    EXPECT_TRUE(reread.keys.empty());
    EXPECT_EQ(notified, 1);

    // The next change replaces the file with a fresh document that keeps every key asking.
    reread.change([](SshAgentPrefs &p) { p.agentOn = true; });
    ASSERT_TRUE(savedAs(Json::parse(R"({"agentOn":true,"askByDefault":true,"keys":{},"always":[]})")));
    SshAgentPrefs third;
    awaitTask(third.load());
    EXPECT_FALSE(third.tampered);
    EXPECT_TRUE(third.agentOn);
    EXPECT_EQ(third.choiceFor("k").policy, AgentPolicy::ask);
}

TEST_F(SshAgentPrefsFile, AStoredDocumentOfTheWrongShapeIsLoggedAndKeepsWhatWasRead)
{
    const std::string path = SshAgentPrefs::file().toStdString();
    const std::string text = R"({"agentOn": true, "keys": ["k"]})";
    awaitTask(core::ssh_agent::sshAgentRulesSave(path, text));

    SshAgentPrefs prefs;
    awaitTask(prefs.load());
    EXPECT_TRUE(g_log.contains(QStringLiteral("SSH agent choices not read: \"keys\" is not an object")));
    EXPECT_TRUE(prefs.agentOn);
    EXPECT_TRUE(prefs.keys.empty());
    EXPECT_FALSE(prefs.tampered);
}

} // namespace
