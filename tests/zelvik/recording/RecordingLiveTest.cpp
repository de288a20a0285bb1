// Recording through the real libzelvik.so, as the app drives it, from a local shell and over the
// test sshd with redaction and typed input on: the session's password, a planted private key and
// a token are in neither the output nor the typed input of the store (opened here with the test
// key and read back), also when each arrives split across two reads; a password typed at a prompt
// without echo is not in the typed input; the store's folder holds no plain output; a session
// that closes while recorded ends its recording.

#include "zelvik/recording/RecordingStore.h"
#include "zelvik/recording/ReportExport.h"
#include "zelvik/vault/LocalKeyStore.h"

#include "tests/support/FrameText.h"
#include "tests/support/RealCore.h"
#include "tests/support/sshd/TestSshd.h"

#include "core_api/wire/records/RecordingRecords.h"
#include "core_api/wire/records/TerminalRecords.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

namespace recording_live_test {

namespace fs = std::filesystem;
using qv::test::RealCore;
using qv::test::TestSshd;
using testing_support::messageShows;

enum : int32_t {
    kAnswerHostKey = 44,
    kLocalKeyRef = 166,
    kNewSessionId = 175,
    kOpenLocal = 177,
    kOpenSsh = 180,
    kRecordingExport = 195,
    kRecordingExportPlayer = 196,
    kRecordingInit = 197,
    kRecordingList = 198,
    kRecordingOutline = 201,
    kRecordingStart = 205,
    kRecordingState = 206,
    kRecordingStop = 207,
    kTerminalClose = 322,
    kTerminalWrite = 354,
};

const std::string kToken = "ghp_16C7e42F292c6912E7710c838347Ae178B4a";
const std::string kKeyBody = "QyNTUxOQAAACDdJ0dm9vZm9vZm9vZm9vZm9vZm9vZm9vZm9vZm9vZm9vAAAAkJ3R8ZKd";
const std::string kKeyFile = "-----BEGIN OPENSSH PRIVATE KEY-----\n"
                             "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW\n" +
    kKeyBody + "\n-----END OPENSSH PRIVATE KEY-----\n";
const std::string kNoEchoSecret = "NoEcho-Typed-5678";

RealCore &core() { return RealCore::instance(); }

std::string errorOf(const RealCore::Message &reply)
{
    if (reply.empty() || reply[0] != uint8_t(wire::ReplyAction::Error)) return {};
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    return reader.string();
}

template<class T> T resultOf(const RealCore::Message &reply)
{
    T value{};
    EXPECT_FALSE(reply.empty());
    if (reply.empty()) return value;
    EXPECT_EQ(reply[0], uint8_t(wire::ReplyAction::Success)) << errorOf(reply);
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    wire::decode(reader, value);
    return value;
}

std::string folderBytes(const fs::path &folder)
{
    std::string all;
    for (const auto &entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), {});
    }
    return all;
}

class RecordingLive : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        _sshd = std::make_unique<TestSshd>();
        _sshd->start();
    }
    static void TearDownTestSuite() { _sshd.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(core().loaded()) << core().loadError();
        if (!std::getenv("QV_TEST_KEYRING")) GTEST_SKIP() << "needs the private keyring of with-keyring.sh";
        std::random_device random;
        _root = fs::temp_directory_path() / ("qv-recording-live-" + std::to_string(random()));
        fs::create_directories(_root);
        _folder = _root / "recordings";
        _keyRef = resultOf<std::vector<uint8_t>>(core().async(kLocalKeyRef));
        ASSERT_FALSE(_keyRef.empty());
        const auto opened = core().async(kRecordingInit, _folder.string(), _keyRef);
        ASSERT_EQ(opened.at(0), uint8_t(wire::ReplyAction::Success)) << errorOf(opened);
        _id = core().sync<uint64_t>(kNewSessionId);
    }
    void TearDown() override
    {
        if (_id) core().async(kTerminalClose, _id);
        if (!_root.empty()) fs::remove_all(_root);
    }

    void startRecording(std::vector<wire::KnownSecret> secrets, std::optional<std::string> hostId,
                        bool typedInput = true)
    {
        wire::RecordingStart options;
        options.hostId = std::move(hostId);
        options.title = "Local Terminal";
        options.secrets = std::move(secrets);
        options.redact = true;
        options.typedInput = typedInput;
        options.appVersion = "1.0+1";
        options.partBytes = 268435456;
        options.limitBytes = 5ull << 30;
        options.cols = 80;
        options.rows = 24;
        const auto reply = core().async(kRecordingStart, _id, options);
        ASSERT_EQ(reply.at(0), uint8_t(wire::ReplyAction::Success)) << errorOf(reply);
    }

    // A local shell of 80x24 in the session `_id`; its events come on `_events`.
    void openLocalShell()
    {
        wire::Writer args;
        wire::encode(args, _id);
        wire::encode(args, uint16_t(80));
        wire::encode(args, uint16_t(24));
        wire::encode(args, false);
        int64_t setup = 0;
        _events = core().openStream(kOpenLocal, args, setup);
        ASSERT_EQ(core().next(setup).value_or(RealCore::Message{1}).at(0), uint8_t(wire::ReplyAction::Success));
    }

    void type(const std::string &text)
    {
        core().callSync(kTerminalWrite, [&] {
            wire::Writer w;
            wire::encode(w, _id);
            wire::encode(w, std::vector<uint8_t>(text.begin(), text.end()));
            return w;
        }());
    }

    // Waits by the session's events until a frame shows the text.
    bool waitShown(const std::string &text)
    {
        const auto messages = core().waitFor(
            _events,
            [&](const std::vector<RealCore::Message> &all) {
                for (const auto &m : all)
                    if (messageShows(m, text)) return true;
                return false;
            },
            std::chrono::seconds(30));
        for (const auto &m : messages)
            if (messageShows(m, text)) return true;
        return false;
    }

    wire::RecordingState state() { return core().sync<wire::RecordingState>(kRecordingState, _id); }

    // Runs the planted secrets through the session, each whole and split across two reads.
    void plantSecrets(const std::string &password)
    {
        const fs::path keyFile = _root / "planted_key";
        std::ofstream(keyFile) << kKeyFile;
        const std::string half = password.substr(0, password.size() / 2);
        const std::string rest = password.substr(password.size() / 2);
        type("printf '%s\\n' '" + password + "'\r");
        type("printf '" + half + "'; sleep 0.3; printf '" + rest + "\\n'\r");
        type("cat " + keyFile.string() + "\r");
        type("head -c 120 " + keyFile.string() + "; sleep 0.3; tail -c +121 " + keyFile.string() + "\r");
        type("echo " + kToken + "\r");
        type("printf '" + kToken.substr(0, 12) + "'; sleep 0.3; printf '" + kToken.substr(12) + "\\n'\r");
        // A password prompt without echo, as sudo asks: what is typed there is no typed input of
        // the recording. (Over SSH the core sees no terminal modes of the server, only the prompt.)
        type(
            "stty -echo; printf '[sudo] pass''word for tes''ter: '; read -r answer; stty echo; echo \"got-${#answer}\"\r");
        ASSERT_TRUE(waitShown("tester:"));
        type(kNoEchoSecret + "\r");
        ASSERT_TRUE(waitShown("got-" + std::to_string(kNoEchoSecret.size())));
        type("echo all-$((40+2))-done\r");
        ASSERT_TRUE(waitShown("all-42-done"));
    }

    // Stops the recording and reads its only part back with the test's key.
    void checkStore(const std::string &password)
    {
        EXPECT_EQ(state(), wire::RecordingState::On);
        core().async(kRecordingStop, _id);
        EXPECT_EQ(state(), wire::RecordingState::Off);
        const auto list = resultOf<std::vector<wire::RecordingItem>>(core().async(kRecordingList));
        ASSERT_EQ(list.size(), 1u);
        EXPECT_FALSE(list[0].active);
        EXPECT_TRUE(list[0].redacted);
        EXPECT_GE(list[0].hiddenCount, 6u);
        EXPECT_EQ(list[0].droppedBytes, 0u);

        const auto key = zelvik::vault::LocalKeyStore::shared().resolve(_keyRef);
        zelvik::recording::RecordingStore store(_folder, key);
        std::string output;
        std::string typed;
        EXPECT_TRUE(store.readBlocks(list[0].id, [&](const zelvik::recording::Block &b) {
            if (b.kind == zelvik::recording::BlockKind::Output) output += b.bytes;
            if (b.kind == zelvik::recording::BlockKind::Input) typed += b.bytes;
            return true;
        }));
        EXPECT_NE(output.find("all-42-done"), std::string::npos);
        EXPECT_NE(typed.find("echo all-$((40+2))-done"), std::string::npos);
        EXPECT_NE(output.find("[hidden private key]"), std::string::npos);
        EXPECT_NE(output.find("[hidden token]"), std::string::npos);
        EXPECT_NE(output.find("[hidden password]"), std::string::npos);
        for (const std::string &planted : {password, kKeyBody, kToken, kNoEchoSecret}) {
            EXPECT_EQ(output.find(planted), std::string::npos) << planted;
            EXPECT_EQ(typed.find(planted), std::string::npos) << planted;
        }
        const std::string disk = folderBytes(_folder);
        for (const std::string &plain : {password, kKeyBody, kToken, kNoEchoSecret, std::string("all-42-done")})
            EXPECT_EQ(disk.find(plain), std::string::npos) << plain;
        checkExports(list[0].id, {password, kKeyBody, kToken, kNoEchoSecret});
    }

    // Every export form, opened (unzipped, unsealed with its password) and searched.
    void checkExports(const std::string &id, const std::vector<std::string> &planted)
    {
        const std::string labels = R"({"play":"Play"})";
        const std::string pagePassword = "export-pass-1";
        std::vector<std::pair<std::string, std::string>> opened; // form, its readable bytes
        const auto fileOf = [](const fs::path &p) {
            std::ifstream in(p, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        for (const bool sealed : {false, true}) {
            const std::optional<std::string> pass = sealed ? std::optional(pagePassword) : std::nullopt;
            const fs::path report = _root / (sealed ? "report.html" : "report.zip");
            auto reply = core().async(kRecordingExport, id, report.string(), true, std::string("1.0+1"), pass, labels,
                                      std::string("en"), std::string("r.zip"));
            ASSERT_EQ(reply.at(0), uint8_t(wire::ReplyAction::Success)) << errorOf(reply);
            std::string zip = fileOf(report);
            if (sealed) {
                const std::string page = zip;
                const size_t at = page.find("id=\"qv-sealed\">") + 15;
                const auto plain = zelvik::recording::openFromBrowser(page.substr(at, page.find("</script>", at) - at),
                                                                      pagePassword);
                ASSERT_TRUE(plain);
                opened.push_back({"sealed report page", page});
                zip = *plain;
            }
            for (const char *member : {"recording.qvb", "recording.txt", "manifest.json"}) {
                const auto bytes = zelvik::recording::zipMember(zip, member);
                ASSERT_TRUE(bytes) << member;
                opened.push_back({std::string(member), *bytes});
            }
            const fs::path player = _root / (sealed ? "sealed-player.html" : "player.html");
            reply = core().async(kRecordingExportPlayer, id, player.string(), true, std::string("1.0+1"), pass, labels,
                                 std::string("en"));
            ASSERT_EQ(reply.at(0), uint8_t(wire::ReplyAction::Success)) << errorOf(reply);
            std::string page = fileOf(player);
            opened.push_back({"player page", page});
            if (sealed) {
                const size_t at = page.find("id=\"qv-sealed\">") + 15;
                const auto plain = zelvik::recording::openFromBrowser(page.substr(at, page.find("</script>", at) - at),
                                                                      pagePassword);
                ASSERT_TRUE(plain);
                page = *plain;
            }
            opened.push_back({"player data", page});
        }
        bool shown = false;
        for (const auto &[form, bytes] : opened) {
            shown = shown || bytes.find("all-42-done") != std::string::npos;
            for (const std::string &secret : planted) EXPECT_EQ(bytes.find(secret), std::string::npos) << form;
        }
        EXPECT_TRUE(shown); // the exports hold the session's output
    }

    static inline std::unique_ptr<TestSshd> _sshd;
    fs::path _root;
    fs::path _folder;
    std::vector<uint8_t> _keyRef;
    uint64_t _id = 0;
    int64_t _events = 0;
};

TEST_F(RecordingLive, ALocalShellIsRecordedWithItsSecretsHidden)
{
    const std::string password = "Local-Pass-9182";
    ASSERT_NO_FATAL_FAILURE(startRecording({{password, "password"}}, std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openLocalShell());
    ASSERT_NO_FATAL_FAILURE(plantSecrets(password));
    ASSERT_NO_FATAL_FAILURE(checkStore(password));
}

// A recording started at a prompt that is already shown, without typed input: the outline still
// finds the command typed after that prompt.
TEST_F(RecordingLive, TheCommandTypedAtAPromptShownBeforeTheStartIsInTheOutline)
{
    ASSERT_NO_FATAL_FAILURE(openLocalShell());
    // A shell without line editing, whose prompt the echo of a line does not show. Its second
    // prompt comes once it has read the line, so it stands alone on its row (the first may follow
    // the first shell's, printed after the echo of what was typed before it was ready).
    type("exec env PS1='tester@''box:~$ ' sh\r");
    ASSERT_TRUE(waitShown("tester@box:~$"));
    type("PS1='ready@''box:~$ '\r");
    ASSERT_TRUE(waitShown("ready@box:~$"));
    ASSERT_NO_FATAL_FAILURE(startRecording({}, std::nullopt, false));
    type("echo first-$((40 + 2))\r");
    ASSERT_TRUE(waitShown("first-42"));
    core().async(kRecordingStop, _id);
    const auto list = resultOf<std::vector<wire::RecordingItem>>(core().async(kRecordingList));
    ASSERT_EQ(list.size(), 1u);
    const auto outline = resultOf<wire::RecordingOutline>(core().async(kRecordingOutline, list[0].id));
    EXPECT_TRUE(outline.intact);
    ASSERT_EQ(outline.commands.size(), 1u);
    EXPECT_EQ(outline.commands[0].command, "echo first-$((40 + 2))");
    EXPECT_FALSE(outline.commands[0].typed);
}

TEST_F(RecordingLive, AnSshSessionSignedInWithAPasswordIsRecordedWithItHidden)
{
    if (!_sshd->passwordUser()) GTEST_SKIP() << _sshd->passwordSkipReason();
    const auto &user = *_sshd->passwordUser();
    ASSERT_NO_FATAL_FAILURE(startRecording({{user.password, "password"}}, std::string("host-1")));
    wire::SshOpenOptions options;
    options.hop.address = _sshd->address();
    options.hop.port = _sshd->port();
    options.hop.username = user.name;
    options.hop.auths = {wire::SshAuthPassword{user.password}};
    options.cols = 80;
    options.rows = 24;
    wire::Writer args;
    wire::encode(args, _id);
    wire::encode(args, options);
    int64_t setup = 0;
    _events = core().openStream(kOpenSsh, args, setup);
    ASSERT_EQ(core().next(setup).value_or(RealCore::Message{1}).at(0), uint8_t(wire::ReplyAction::Success));
    bool connected = false;
    core().waitFor(_events, [&](const std::vector<RealCore::Message> &all) {
        for (const auto &m : all) {
            const auto event = testing_support::terminalEventOf(m);
            if (!event) continue;
            if (auto *question = std::get_if<wire::TerminalEventHostKeyRequest>(&*event); question && !connected)
                core().async(kAnswerHostKey, question->requestId, true);
            if (std::holds_alternative<wire::TerminalEventConnected>(*event)) connected = true;
        }
        return connected;
    });
    ASSERT_TRUE(connected);
    // The key file is written where the server's shell reads it: the same machine.
    ASSERT_NO_FATAL_FAILURE(plantSecrets(user.password));
    ASSERT_NO_FATAL_FAILURE(checkStore(user.password));
}

TEST_F(RecordingLive, ASessionThatClosesEndsItsRecording)
{
    ASSERT_NO_FATAL_FAILURE(startRecording({}, std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openLocalShell());
    type("echo bye-$((1+1)); exit\r");
    const auto log = core().waitForLog<wire::TerminalEvent>(
        _events, [](const qv::test::StreamLog<wire::TerminalEvent> &l) { return l.closed; });
    ASSERT_TRUE(log.closed);
    // The writer ends on its own thread once the session told it; its state follows.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (state() == wire::RecordingState::On && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(state(), wire::RecordingState::Off);
    const auto list = resultOf<std::vector<wire::RecordingItem>>(core().async(kRecordingList));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].active);
    core().async(kRecordingStop, _id);
    _id = 0;
}

} // namespace recording_live_test
