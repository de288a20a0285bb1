// Installing and removing shell integration on a server and importing its shell history, through
// the app's typed bindings and the real core library, against a throw-away sshd. The server's
// account is one the fixture makes for the test (so no real start-up file is touched); without
// root there is none, and the tests that need it skip.

#include "core_api/CoreErrors.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Shell.h"
#include "core_api/modules/Terminal.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/TestSshd.h"

#include <QObject>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

using testing_support::awaitTask;
using testing_support::spinUntil;
namespace fs = std::filesystem;

namespace {

constexpr int kRemoteWaitMs = 60000;

void initCore()
{
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
}

// Until the core registers these operations they answer "not available in this build".
std::optional<std::string> notRegistered()
{
    try {
        core::shell::shellSetupPlan("bash");
    } catch (const std::exception &e) {
        if (std::string(e.what()).find("not available in this build") == std::string::npos) throw;
        return std::string("the shell set-up operations are not registered in this libzelvik.so: ") + e.what();
    }
    return std::nullopt;
}

std::vector<uint8_t> bytes(const std::string &text) { return {text.begin(), text.end()}; }

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// One terminal session: its events, with the server's key accepted.
struct SessionProbe {
    uint64_t id = core::terminal::newSessionId();
    QObject context;
    bool connected = false;
    bool closed = false;

    void listen(const core::EventStream<wire::TerminalEvent> &stream)
    {
        stream.listen(
            &context,
            [this](const wire::TerminalEvent &event) {
                if (std::holds_alternative<wire::TerminalEventConnected>(event)) connected = true;
                else if (std::holds_alternative<wire::TerminalEventClosed>(event)) closed = true;
                else if (auto *k = std::get_if<wire::TerminalEventHostKeyRequest>(&event))
                    core::terminal::answerHostKey(k->requestId, true);
            },
            [this](std::exception_ptr) { closed = true; });
    }
    ~SessionProbe()
    {
        if (connected && !closed) {
            awaitTask(core::terminal::terminalClose(id));
            spinUntil([&] { return closed; }, 15000);
        }
    }
};

class ShellSetupSessions : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        initCore();
        _sshd = std::make_unique<qv::test::TestSshd>();
        _sshd->start();
        const auto &user = _sshd->passwordUser();
        if (!user) return;
        // The account's login shell becomes bash, which reads ~/.bashrc through the ~/.profile
        // that useradd copied from /etc/skel.
        qv::test::TestSshd::runProgram({"/usr/sbin/usermod", "-s", "/bin/bash", user->name});
        const passwd *entry = getpwnam(user->name.c_str());
        if (entry) {
            _home = entry->pw_dir;
            _uid = entry->pw_uid;
            _gid = entry->pw_gid;
        }
    }
    static void TearDownTestSuite() { _sshd.reset(); }

    void SetUp() override
    {
        if (const auto why = notRegistered()) GTEST_SKIP() << *why;
        if (!_sshd->passwordUser() || _home.empty()) GTEST_SKIP() << _sshd->passwordSkipReason();
    }

    // Writes a file in the test account's home as that account's own.
    static void writeHome(const std::string &relative, const std::string &text)
    {
        const fs::path path = fs::path(_home) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        for (fs::path p = path; p != fs::path(_home); p = p.parent_path()) chown(p.c_str(), _uid, _gid);
    }
    static std::string readHome(const std::string &relative) { return readFile((fs::path(_home) / relative).string()); }

    // Opens an SSH session as the test account and waits until it is connected.
    static void openSsh(SessionProbe &probe, std::optional<std::string> command = std::nullopt)
    {
        wire::SshOpenOptions o;
        o.hop.address = _sshd->address();
        o.hop.port = _sshd->port();
        o.hop.username = _sshd->passwordUser()->name;
        o.hop.auths = {wire::SshAuthKey{_sshd->userPrivateKey(), std::nullopt}};
        o.cols = 100;
        o.rows = 30;
        o.command = std::move(command);
        probe.listen(core::terminal::openSsh(probe.id, o));
        ASSERT_TRUE(spinUntil([&] { return probe.connected || probe.closed; }, kRemoteWaitMs));
        ASSERT_TRUE(probe.connected);
    }

    static std::unique_ptr<qv::test::TestSshd> _sshd;
    static std::string _home;
    static uid_t _uid;
    static gid_t _gid;
};

std::unique_ptr<qv::test::TestSshd> ShellSetupSessions::_sshd;
std::string ShellSetupSessions::_home;
uid_t ShellSetupSessions::_uid = 0;
gid_t ShellSetupSessions::_gid = 0;

TEST_F(ShellSetupSessions, InstallKeepsACopyNewSessionsMarkCommandsAndRemoveTakesOutExactlyTheBlock)
{
    const std::string original = "# my own settings\nalias ll='ls -l'"; // no newline at the end
    writeHome(".bashrc", original);
    const auto plan = core::shell::shellSetupPlan("bash");
    ASSERT_TRUE(plan);

    SessionProbe probe;
    openSsh(probe);

    const auto added = awaitTask(core::shell::shellSetupInstall(probe.id, "bash"), kRemoteWaitMs);
    EXPECT_EQ(added.outcome, "added");
    EXPECT_EQ(added.file, "~/.bashrc");
    EXPECT_EQ(added.copyPath, "~/.bashrc.quorvane-backup");
    EXPECT_EQ(readHome(".bashrc"), original + "\n" + plan->lines);
    EXPECT_EQ(readHome(".bashrc.quorvane-backup"), original);

    const auto again = awaitTask(core::shell::shellSetupInstall(probe.id, "bash"), kRemoteWaitMs);
    EXPECT_EQ(again.outcome, "already");
    EXPECT_EQ(readHome(".bashrc"), original + "\n" + plan->lines);

    {
        // A login shell started afterwards marks its prompts and commands.
        SessionProbe fresh;
        openSsh(fresh);
        EXPECT_TRUE(spinUntil([&] { return core::shell::terminalHasShellIntegration(fresh.id); }, kRemoteWaitMs));
        core::terminal::terminalWrite(fresh.id, bytes("false\r"));
        EXPECT_TRUE(spinUntil(
            [&] {
                const auto last = core::shell::terminalLastCommand(fresh.id);
                return last && !last->running && last->exitCode == 1;
            },
            kRemoteWaitMs));
        EXPECT_EQ(core::terminal::terminalReportedFolder(fresh.id).value_or(""), _home);
    }

    const auto removed = awaitTask(core::shell::shellSetupRemove(probe.id, "bash"), kRemoteWaitMs);
    EXPECT_EQ(removed.outcome, "removed");
    EXPECT_EQ(removed.file, "~/.bashrc");
    // Only the block goes; the line end added before it stays.
    EXPECT_EQ(readHome(".bashrc"), original + "\n");
    EXPECT_EQ(readHome(".bashrc.quorvane-backup"), original + "\n" + plan->lines);

    const auto gone = awaitTask(core::shell::shellSetupRemove(probe.id, "bash"), kRemoteWaitMs);
    EXPECT_NE(gone.outcome, "removed");
    EXPECT_NE(gone.outcome, "already");
    EXPECT_EQ(readHome(".bashrc"), original + "\n");
}

TEST_F(ShellSetupSessions, FishGetsItsFolderMadeAndAFileWithoutTheBlockIsLeftAlone)
{
    fs::remove_all(fs::path(_home) / ".config/fish");
    SessionProbe probe;
    openSsh(probe);
    const auto added = awaitTask(core::shell::shellSetupInstall(probe.id, "fish"), kRemoteWaitMs);
    EXPECT_EQ(added.outcome, "added");
    EXPECT_EQ(added.file, "~/.config/fish/config.fish");
    EXPECT_FALSE(added.copyPath) << "there was no file to copy";
    EXPECT_EQ(readHome(".config/fish/config.fish"), core::shell::shellSetupPlan("fish")->lines);

    writeHome(".zshrc", "setopt autocd\n");
    const auto absent = awaitTask(core::shell::shellSetupRemove(probe.id, "zsh"), kRemoteWaitMs);
    EXPECT_EQ(absent.file, "~/.zshrc");
    EXPECT_NE(absent.outcome, "removed");
    EXPECT_EQ(readHome(".zshrc"), "setopt autocd\n");
    EXPECT_FALSE(fs::exists(fs::path(_home) / ".zshrc.quorvane-backup"));
}

TEST_F(ShellSetupSessions, RefusesWhatItCannotDoWithAClearError)
{
    auto message = [](auto task) -> std::string {
        try {
            awaitTask(std::move(task), kRemoteWaitMs);
        } catch (const core::CoreError &e) {
            return e.message();
        }
        return "(no error)";
    };
    EXPECT_FALSE(core::shell::shellSetupPlan("tcsh"));
    EXPECT_NE(message(core::shell::shellSetupInstall(987654321, "bash")).find("no open session"), std::string::npos);

    SessionProbe local;
    local.listen(core::terminal::openLocal(local.id, 80, 24, false));
    ASSERT_TRUE(spinUntil([&] { return local.connected || local.closed; }));
    EXPECT_NE(message(core::shell::shellSetupInstall(local.id, "bash")).find("not an SSH session"), std::string::npos);
    EXPECT_NE(message(core::shell::shellHistoryImport(local.id)).find("not an SSH session"), std::string::npos);

    SessionProbe probe;
    openSsh(probe);
    EXPECT_NE(message(core::shell::shellSetupInstall(probe.id, "tcsh")).find("bash, zsh and fish"), std::string::npos);
}

TEST_F(ShellSetupSessions, ImportsTheServersHistoriesLeavingOutSecrets)
{
    fs::remove(fs::path(_home) / ".zsh_history");
    fs::remove(fs::path(_home) / ".zhistory");
    writeHome(
        ".bash_history",
        "#1700000000\nls -la\n#1700000060\nmysql -uroot -pS3cret\n#1700000120\nfor f in *; do\n  echo $f\ndone\n");
    writeHome(
        ".local/share/fish/fish_history",
        "- cmd: git status\n  when: 1700000200\n- cmd: curl -H 'Authorization: Bearer x' h\n  when: 1700000300\n");

    SessionProbe probe;
    openSsh(probe);
    const auto imported = awaitTask(core::shell::shellHistoryImport(probe.id), kRemoteWaitMs);
    ASSERT_EQ(imported.items.size(), 3u);
    EXPECT_EQ(imported.items[0].text, "ls -la");
    EXPECT_EQ(imported.items[0].time, 1700000000000);
    EXPECT_EQ(imported.items[1].text, "for f in *; do\n  echo $f\ndone");
    EXPECT_EQ(imported.items[2].text, "git status");
    EXPECT_EQ(imported.items[2].time, 1700000200000);
    EXPECT_EQ(imported.leftOut, 2u);
    EXPECT_EQ(imported.files, (std::vector<std::string>{"~/.bash_history", "~/.local/share/fish/fish_history"}));
}

TEST(ShellHistoryImportHere, ReadsThisMachinesHomeWhenNoSessionIsGiven)
{
    initCore();
    if (const auto why = notRegistered()) GTEST_SKIP() << *why;
    char pattern[] = "/tmp/qv-home-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::string home = pattern;
    const char *previous = std::getenv("HOME");
    const std::string saved = previous ? previous : "";
    setenv("HOME", home.c_str(), 1);
    std::ofstream(home + "/.zsh_history")
        << ": 1700000000:0;make\n: 1700000001:0;export API_KEY=1 && deploy --token x\n";
    const auto imported = awaitTask(core::shell::shellHistoryImport(std::nullopt));
    fs::remove(home + "/.zsh_history");
    const auto empty = awaitTask(core::shell::shellHistoryImport(std::nullopt));
    if (previous) setenv("HOME", saved.c_str(), 1);
    fs::remove_all(home);

    ASSERT_EQ(imported.items.size(), 1u);
    EXPECT_EQ(imported.items[0].text, "make");
    EXPECT_EQ(imported.leftOut, 1u);
    EXPECT_EQ(imported.files, std::vector<std::string>{"~/.zsh_history"});
    EXPECT_TRUE(empty.files.empty());
    EXPECT_TRUE(empty.items.empty());
}

} // namespace
