// After a password sign-in, a sign-in with a passphrase-protected key and a locked vault, none of
// the three secrets is left in the memory of the process that did it: a child program
// (SecretMemoryChild) does it through the app's bindings and the real libzelvik.so against a
// throw-away sshd, and the test reads every writable region of the child's memory
// (/proc/PID/maps, /proc/PID/mem; a parent may read its child's) for the secrets as UTF-8 and as
// UTF-16, the form of a QString.

#include "tests/support/sshd/TestSshd.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Secret {
    std::string name;
    std::string text;
};

std::string randomText(const std::string &prefix)
{
    static const char letters[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device device;
    std::string text = prefix;
    for (int i = 0; i < 20; ++i) text += letters[device() % (sizeof letters - 1)];
    return text;
}

std::string utf16(const std::string &ascii)
{
    std::string out;
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// What the bytes before a find hold, for telling where it came from.
std::string printable(std::string_view bytes)
{
    std::string out;
    for (unsigned char c : bytes) out += c >= 0x20 && c < 0x7f ? char(c) : '.';
    return out;
}

// Where each secret is found in the writable memory of `pid`, one line a place.
std::vector<std::string> findInMemory(pid_t pid, const std::vector<Secret> &secrets)
{
    std::vector<std::pair<std::string, std::string>> needles;
    size_t longest = 0;
    for (const Secret &s : secrets) {
        needles.push_back({s.name, s.text});
        needles.push_back({s.name + " (UTF-16)", utf16(s.text)});
        longest = std::max(longest, utf16(s.text).size());
    }
    std::vector<std::string> found;
    const int mem = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
    if (mem < 0) return {"cannot open the child's memory: " + std::string(std::strerror(errno))};
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    size_t regions = 0;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, path;
        fields >> range >> perms >> offset >> device >> inode;
        std::getline(fields, path);
        if (perms.size() < 2 || perms[1] != 'w') continue;
        const size_t dash = range.find('-');
        const uint64_t start = std::stoull(range.substr(0, dash), nullptr, 16);
        const uint64_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer's shadow (on x86-64 from 0x7fff8000 to 0x10007fff8000) holds which bytes
        // may be read, never what they hold, and is terabytes long: the scan did not end.
        if (start >= 0x7fff8000ULL && end <= 0x10007fff8000ULL) continue;
#endif
        ++regions;
        constexpr size_t chunk = 1 << 20;
        std::vector<char> buffer(chunk + longest);
        for (uint64_t at = start; at < end; at += chunk) {
            const size_t want = size_t(std::min<uint64_t>(chunk + longest, end - at));
            const ssize_t got = ::pread(mem, buffer.data(), want, off_t(at));
            if (got <= 0) continue; // a guard page or a hole
            const std::string_view bytes(buffer.data(), size_t(got));
            for (const auto &[name, needle] : needles) {
                for (size_t hit = bytes.find(needle); hit != std::string_view::npos && hit < chunk;
                     hit = bytes.find(needle, hit + 1)) {
                    std::ostringstream where;
                    where << name << " at 0x" << std::hex << (at + hit) << " in " << perms << path << ", after \""
                          << printable(bytes.substr(hit >= 64 ? hit - 64 : 0, std::min<size_t>(hit, 64))) << "\"";
                    found.push_back(where.str());
                }
            }
        }
    }
    ::close(mem);
    if (regions == 0) found.push_back("no writable region was read");
    return found;
}

// What the child says before it is scanned, where the secrets were found, and how it ended.
struct ChildRun {
    std::string said;
    std::vector<std::string> found;
    int status = -1;
};

ChildRun runChild(const qv::test::TestSshd &sshd, const std::filesystem::path &folder, const std::string &keyFile,
                  const std::vector<Secret> &secrets)
{
    std::filesystem::create_directories(folder);
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) return {"no pipe"};
    setenv("QUORVANE_APP_SUPPORT", folder.c_str(), 1);
    const std::string vaultFile = (folder / "vault.db").string();
    const std::string port = std::to_string(sshd.port());
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        execl(QV_SECRET_MEMORY_CHILD, QV_SECRET_MEMORY_CHILD, vaultFile.c_str(), port.c_str(),
              sshd.passwordUser()->name.c_str(), sshd.userName().c_str(), keyFile.c_str(), nullptr);
        _exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    ChildRun run;
    std::string input;
    for (const Secret &secret : secrets) input += secret.text + "\n";
    if (pid > 0 && ::write(toChild[1], input.data(), input.size()) == ssize_t(input.size())) {
        while (run.said.find('\n') == std::string::npos) {
            pollfd readable{fromChild[0], POLLIN, 0};
            if (::poll(&readable, 1, 180000) <= 0) break;
            char piece[256];
            const ssize_t n = ::read(fromChild[0], piece, sizeof piece);
            if (n <= 0) break;
            run.said.append(piece, size_t(n));
        }
    }
    const bool ready = run.said == "ready\n";
    if (ready) run.found = findInMemory(pid, secrets);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    if (pid > 0) {
        if (!ready) ::kill(pid, SIGKILL);
        ::waitpid(pid, &run.status, 0);
    }
    return run;
}

TEST(SecretMemory, NoSecretStaysInMemoryAfterSignInsAndALock)
{
    ASSERT_NE(std::getenv("QV_TEST_KEYRING"), nullptr) << "run this test through tests/support/keyring/with-keyring.sh";
    qv::test::TestSshd sshd;
    sshd.start();
    if (!sshd.passwordUser()) GTEST_SKIP() << sshd.passwordSkipReason();

    char pattern[] = "/tmp/qv-secretmem.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    // The password account's own password is the login's; the other two are made here.
    const std::vector<Secret> secrets = {{"the login password", sshd.passwordUser()->password},
                                         {"the key's passphrase", randomText("phrase-")},
                                         {"the vault password", randomText("vault-")}};
    const std::string keyFile = (root / "key").string();
    ASSERT_EQ(qv::test::TestSshd::runProgram({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", secrets[1].text, "-C",
                                              "qv-test", "-f", keyFile}),
              0);
    std::ifstream pub(keyFile + ".pub");
    std::string pubLine;
    std::getline(pub, pubLine);
    sshd.authorizeKey(pubLine);

    const ChildRun run = runChild(sshd, root / "support", keyFile, secrets);
    EXPECT_EQ(run.said, "ready\n");
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "child status " << run.status;
    std::string list;
    for (const std::string &place : run.found) list += "\n  " + place;
    EXPECT_TRUE(run.found.empty()) << run.found.size() << " copies of secrets in the child's memory:" << list;
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

} // namespace
