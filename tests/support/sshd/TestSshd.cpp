#include "tests/support/sshd/TestSshd.h"

#include "tests/support/home/PrivateHome.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

namespace qv::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *sshdPath = "/usr/sbin/sshd";
constexpr auto readyTimeout = std::chrono::seconds(10);
constexpr auto stopTimeout = std::chrono::seconds(5);
constexpr int launchAttempts = 5;

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string &path, const std::string &text, mode_t mode)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    chmod(path.c_str(), mode);
}

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

uint16_t freeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length);
    close(fd);
    return ntohs(addr.sin_port);
}

std::string randomText(size_t length)
{
    static constexpr char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device device;
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 2);
    std::string text;
    for (size_t i = 0; i < length; ++i) text += alphabet[pick(device)];
    return text;
}

// Parent of every process, from /proc.
std::map<pid_t, pid_t> parentsOfAll()
{
    std::map<pid_t, pid_t> parents;
    DIR *proc = opendir("/proc");
    if (!proc) return parents;
    while (dirent *entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        const std::string stat = readFile("/proc/" + std::string(entry->d_name) + "/stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        parents[pid] = parent;
    }
    closedir(proc);
    return parents;
}

bool processGone(pid_t pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

// Removes what fixtures of test processes that died without their destructor left behind: the
// password accounts (named after their process) and the temporary folders (marked with it).
void removeLeftovers()
{
    if (geteuid() == 0) {
        std::istringstream passwd(readFile("/etc/passwd"));
        std::string line;
        while (std::getline(passwd, line)) {
            if (line.rfind("qvt", 0) != 0) continue;
            const std::string name = line.substr(0, line.find(':'));
            if (processGone(static_cast<pid_t>(std::atoi(name.c_str() + 3)))) {
                TestSshd::runProgram({"/usr/sbin/userdel", "-r", "-f", name});
            }
        }
    }
    if (DIR *tmp = opendir("/tmp")) {
        while (dirent *entry = readdir(tmp)) {
            const std::string name = entry->d_name;
            if (name.rfind("qv-sshd-", 0) != 0) continue;
            const std::string owner = readFile("/tmp/" + name + "/owner.pid");
            if (!owner.empty() && processGone(static_cast<pid_t>(std::atoi(owner.c_str())))) {
                TestSshd::runProgram({"/bin/rm", "-rf", "/tmp/" + name});
            }
        }
        closedir(tmp);
    }
}

} // namespace

TestSshd::TestSshd() : TestSshd(Options{}) { }

TestSshd::TestSshd(Options options) : _options(std::move(options)) { }

TestSshd::~TestSshd()
{
    stop();
    removePasswordUser();
    if (!_dir.empty()) runProgram({"/bin/rm", "-rf", _dir});
}

int TestSshd::runProgram(const std::vector<std::string> &argv, const std::string &outputFile, const std::string &input)
{
    int inputPipe[2] = {-1, -1};
    if (!input.empty() && pipe2(inputPipe, O_CLOEXEC) != 0) return -1;
    std::vector<char *> args;
    for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (inputPipe[0] >= 0) dup2(inputPipe[0], 0);
        const int out = open(outputFile.empty() ? "/dev/null" : outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                             0600);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        execv(args[0], args.data());
        _exit(127);
    }
    if (inputPipe[0] >= 0) {
        close(inputPipe[0]);
        [[maybe_unused]] auto n = write(inputPipe[1], input.data(), input.size());
        close(inputPipe[1]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void TestSshd::start()
{
    prepare();
    for (int attempt = 0; attempt < launchAttempts; ++attempt) {
        _port = freeLoopbackPort();
        writeConfig();
        if (launch() && waitUntilReady()) return;
        stop(); // most likely another process took the port in between; try another one
    }
    throw std::runtime_error("sshd did not start; its log:\n" + log());
}

void TestSshd::prepare()
{
    if (!_dir.empty()) return;
    if (access(sshdPath, X_OK) != 0) throw std::runtime_error("sshd is missing: install the package openssh-server");
    removeLeftovers();
    char pattern[] = "/tmp/qv-sshd-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot create a temporary folder");
    _dir = pattern;
    writeFile(_dir + "/owner.pid", std::to_string(getpid()), 0644);
    // Readable by the password account too: sshd reads authorized keys as the signing-in user.
    chmod(_dir.c_str(), 0755);

    const std::string log = _dir + "/keygen.log";
    if (runProgram({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "qv-test-host", "-f",
                    _dir + "/host_ed25519"},
                   log) != 0 ||
        runProgram({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "qv-test-user", "-f",
                    _dir + "/user_ed25519"},
                   log) != 0) {
        throw std::runtime_error("ssh-keygen failed: " + readFile(log));
    }
    if (_options.rsaHostKeyBits != 0 &&
        runProgram({"/usr/bin/ssh-keygen", "-q", "-t", "rsa", "-b", std::to_string(_options.rsaHostKeyBits), "-N", "",
                    "-C", "qv-test-host-rsa", "-f", _dir + "/host_rsa"},
                   log) != 0) {
        throw std::runtime_error("ssh-keygen failed: " + readFile(log));
    }
    writeFile(_dir + "/authorized_keys", readFile(_dir + "/user_ed25519.pub"), 0644);
    const PrivateHome startupFiles(home());
    if (!_options.banner.empty()) writeFile(_dir + "/banner", _options.banner, 0644);

    if (geteuid() == 0) {
        mkdir("/run/sshd", 0755); // sshd's privilege separation folder
        if (_options.passwordUser) createPasswordUser();
    } else {
        _passwordSkip = "password sign-in needs a local account with a known password; the tests run as " + userName() +
            ", not as root, so they cannot create one";
    }
}

void TestSshd::createPasswordUser()
{
    PasswordUser user{"qvt" + std::to_string(getpid()) + "x" + randomText(4), randomText(24)};
    for (char &c : user.name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string log = _dir + "/useradd.log";
    if (runProgram({"/usr/sbin/useradd", "-m", "-s", "/bin/sh", user.name}, log) != 0) {
        _passwordSkip = "useradd failed: " + readFile(log);
        return;
    }
    _passwordUser = user; // from here on the destructor removes the account
    if (runProgram({"/usr/sbin/chpasswd"}, log, user.name + ":" + user.password + "\n") != 0) {
        _passwordSkip = "chpasswd failed: " + readFile(log);
        removePasswordUser();
    }
}

void TestSshd::removePasswordUser()
{
    if (!_passwordUser) return;
    runProgram({"/usr/sbin/userdel", "-r", "-f", _passwordUser->name});
    _passwordUser.reset();
}

void TestSshd::writeConfig()
{
    const bool pam = _passwordUser.has_value();
    std::ostringstream c;
    c << "Port " << _port << "\n"
      << "ListenAddress 127.0.0.1\n"
      << "HostKey " << _dir << "/host_ed25519\n";
    if (_options.rsaHostKeyBits != 0) c << "HostKey " << _dir << "/host_rsa\n";
    c << "PidFile " << _dir << "/sshd.pid\n"
      << "AuthorizedKeysFile " << _dir << "/authorized_keys\n"
      << "StrictModes no\n"
      << "UsePAM " << (pam ? "yes" : "no") << "\n"
      << "PermitRootLogin yes\n"
      << "PubkeyAuthentication yes\n"
      << "PasswordAuthentication " << (pam ? "yes" : "no") << "\n"
      << "KbdInteractiveAuthentication " << (pam && _options.keyboardInteractive ? "yes" : "no") << "\n"
      << "AllowTcpForwarding yes\n"
      << "PermitTTY yes\n"
      << "PrintMotd no\n"
      << "PrintLastLog no\n"
      << "UseDNS no\n"
      << "AcceptEnv LANG LC_* QV_*\n"
      << "PermitUserRC no\n"
      << "MaxAuthTries 20\n"
      << "MaxStartups 100\n";
    // sshd keeps the first value of a keyword: a test's own MaxSessions must come alone.
    const bool ownSessions = std::any_of(
        _options.extraConfig.begin(), _options.extraConfig.end(),
        [](const auto &line) { return strncasecmp(line.c_str(), "MaxSessions", 11) == 0; });
    if (!ownSessions) c << "MaxSessions 50\n";
    c << "LogLevel " << _options.logLevel << "\n"
      << "Subsystem sftp " << _options.sftpSubsystem << "\n";
    if (!_options.banner.empty()) c << "Banner " << _dir << "/banner\n";
    if (!_options.kexAlgorithms.empty()) c << "KexAlgorithms " << _options.kexAlgorithms << "\n";
    for (const std::string &line : _options.extraConfig) c << line << "\n";
    // Last: a Match block runs to the end of the file.
    c << "Match User " << userName() << "\n  SetEnv";
    for (const auto &[name, value] : PrivateHome::environmentFor(home())) {
        if (name == "HOME" || name == "ZDOTDIR" || name == "XDG_CONFIG_HOME") c << " " << name << "=" << value;
    }
    for (const std::string &pair : _options.userEnv) c << " " << pair;
    c << "\n";
    if (_passwordUser && _options.passwordUserOwnKeys)
        c << "Match User " << _passwordUser->name << "\n  AuthorizedKeysFile .ssh/authorized_keys\n";
    writeFile(_dir + "/sshd_config", c.str(), 0644);
}

bool TestSshd::launch()
{
    const std::string config = _dir + "/sshd_config";
    const std::string logPath = _dir + "/sshd.log";
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (in >= 0) dup2(in, 0);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        execl(sshdPath, sshdPath, "-D", "-e", "-f", config.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    _pid = pid;
    return true;
}

bool TestSshd::waitUntilReady()
{
    const auto deadline = Clock::now() + readyTimeout;
    while (Clock::now() < deadline) {
        int status = 0;
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            _pid = -1;
            return false;
        }
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(_port);
        if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
            pollfd p{fd, POLLIN, 0};
            char hello[4] = {};
            const bool greeted = poll(&p, 1, 2000) == 1 && recv(fd, hello, 4, 0) == 4 &&
                std::memcmp(hello, "SSH-", 4) == 0;
            close(fd);
            if (greeted) return true;
        } else {
            close(fd);
        }
        poll(nullptr, 0, 50); // retry pace while sshd binds its port
    }
    return false;
}

void TestSshd::killSessions() { signalSessions(SIGKILL); }

void TestSshd::freezeSessions() { signalSessions(SIGSTOP); }

void TestSshd::thawSessions() { signalSessions(SIGCONT); }

void TestSshd::signalSessions(int signal)
{
    if (_pid <= 0) return;
    const auto parents = parentsOfAll();
    std::vector<pid_t> found;
    std::vector<pid_t> frontier = {_pid};
    while (!frontier.empty()) {
        const pid_t parent = frontier.back();
        frontier.pop_back();
        for (const auto &[pid, ppid] : parents) {
            if (ppid == parent) {
                found.push_back(pid);
                frontier.push_back(pid);
            }
        }
    }
    for (pid_t pid : found) kill(pid, signal);
}

void TestSshd::stop()
{
    if (_pid <= 0) return;
    killSessions();
    kill(_pid, SIGTERM);
    const auto deadline = Clock::now() + stopTimeout;
    int status = 0;
    while (Clock::now() < deadline) {
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            _pid = -1;
            return;
        }
        poll(nullptr, 0, 20);
    }
    kill(_pid, SIGKILL);
    waitpid(_pid, &status, 0);
    _pid = -1;
}

std::string TestSshd::userName() const
{
    const passwd *pw = getpwuid(geteuid());
    return pw ? pw->pw_name : "root";
}

void TestSshd::authorizeKey(const std::string &publicKeyLine)
{
    std::ofstream out(_dir + "/authorized_keys", std::ios::app);
    out << publicKeyLine << "\n";
}

std::string TestSshd::userPrivateKey() const { return readFile(_dir + "/user_ed25519"); }

std::string TestSshd::userPublicKey() const { return trimmed(readFile(_dir + "/user_ed25519.pub")); }

std::string TestSshd::hostPublicKey() const { return trimmed(readFile(_dir + "/host_ed25519.pub")); }

std::string TestSshd::passwordSkipReason() const
{
    return _passwordSkip.empty() ? "no password account" : _passwordSkip;
}

std::string TestSshd::log() const { return readFile(_dir + "/sshd.log"); }

} // namespace qv::test
