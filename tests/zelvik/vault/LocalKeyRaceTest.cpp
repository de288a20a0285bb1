#include "zelvik/crypto/Sodium.h"
#include "zelvik/vault/CrashPoints.h"
#include "zelvik/vault/LocalKeyStore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char **environ;

namespace zelvik::vault::test {
namespace {

// A child started by the test below runs this binary with QV_LOCAL_KEY_RACE set to
// "<scope>|<lock folder>". It asks for the local key; at every named moment of the key's
// creation it reports the moment on fd 3 and waits for a byte on fd 4, so that the parent
// decides the order. At the end it reports "done <reference> <key>" and exits.
constexpr int kReportFd = 3;
constexpr int kGoFd = 4;
constexpr const char *kChildVariable = "QV_LOCAL_KEY_RACE";

void report(const std::string &line)
{
    const std::string text = line + "\n";
    if (::write(kReportFd, text.data(), text.size()) != ssize_t(text.size())) ::_exit(3);
}

bool runChildIfAsked()
{
    const char *value = std::getenv(kChildVariable);
    if (!value) return false;
    const std::string text(value);
    const size_t bar = text.find('|');
    try {
        const std::string folder = text.substr(bar + 1);
        LocalKeyStore keys(text.substr(0, bar), [folder] { return std::optional<std::filesystem::path>(folder); });
        CrashPoints::setHook([](std::string_view point) {
            report(std::string(point));
            char go = 0;
            if (::read(kGoFd, &go, 1) != 1) ::_exit(4);
        });
        const auto reference = keys.reference();
        const auto key = keys.resolve(reference);
        report("done " + std::string(reference.begin(), reference.end()) + " " + crypto::Sodium::hex(key.bytes()));
    } catch (const std::exception &e) {
        report(std::string("failed ") + e.what());
        ::_exit(1);
    }
    ::_exit(0);
}

[[maybe_unused]] const bool s_child = runChildIfAsked();

class RaceChild {
public:
    RaceChild(const std::string &scope, const std::filesystem::path &folder)
    {
        int report[2];
        int go[2];
        if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, report[1], kReportFd);
        posix_spawn_file_actions_adddup2(&actions, go[0], kGoFd);
        std::vector<std::string> env;
        for (char **e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back(std::string(kChildVariable) + "=" + scope + "|" + folder.string());
        std::vector<char *> envp;
        for (auto &e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        char *argv[] = {self.data(), nullptr};
        const int rc = posix_spawn(&_pid, self.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(report[1]);
        ::close(go[0]);
        _report = report[0];
        _go = go[1];
        if (rc != 0) throw std::runtime_error("posix_spawn failed");
    }
    ~RaceChild()
    {
        ::close(_report);
        ::close(_go);
        if (_pid > 0) ::waitpid(_pid, nullptr, 0);
    }

    // The next line the child reports; empty when it ended without one.
    std::string nextLine()
    {
        std::string line;
        char c = 0;
        while (::read(_report, &c, 1) == 1) {
            if (c == '\n') return line;
            line += c;
        }
        return {};
    }
    // Lets the child go on past every moment it reaches until it reports its end.
    std::string finish()
    {
        for (;;) {
            const char go = 'g';
            if (::write(_go, &go, 1) != 1) return {};
            const std::string line = nextLine();
            if (line.empty() || line.starts_with("done ") || line.starts_with("failed ")) {
                int status = 0;
                ::waitpid(_pid, &status, 0);
                _pid = -1;
                return line;
            }
        }
    }

private:
    pid_t _pid = -1;
    int _report = -1;
    int _go = -1;
};

TEST(LocalKeyRace, TwoProcessesCreatingTheKeyEndWithTheOneKeyBothSee)
{
    ASSERT_NE(std::getenv("QV_TEST_KEYRING"), nullptr) << "run this test through tests/support/keyring/with-keyring.sh";
    char pattern[] = "/tmp/qv-local-key-race.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = std::filesystem::path(pattern) / "support";
    const std::string scope = "qvtest-race-" + crypto::Sodium::hex(crypto::Sodium::randomBytes(4));
    LocalKeyStore parent(scope);

    std::string first;
    std::string second;
    {
        // The first process found no key and is about to store one; the second comes now.
        RaceChild a(scope, folder);
        ASSERT_EQ(a.nextLine(), "local-key-absent");
        RaceChild b(scope, folder);
        // It waits for the first instead of finding no key itself.
        EXPECT_EQ(b.nextLine(), "local-key-lock-busy");
        first = a.finish();
        second = b.finish();
    }
    ASSERT_TRUE(first.starts_with("done ")) << first;
    ASSERT_TRUE(second.starts_with("done ")) << second;
    EXPECT_EQ(first, second) << "both processes must use the one key";
    const auto reference = parent.reference();
    EXPECT_EQ(first,
              "done " + std::string(reference.begin(), reference.end()) + " " +
                  crypto::Sodium::hex(parent.resolve(reference).bytes()))
        << "the key the processes use is the one the keyring holds";

    parent.remove();
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
}

} // namespace
} // namespace zelvik::vault::test
