#include "zelvik/transport/pty/LocalPtySession.h"

#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/transport/ConnectError.h"
#include "zelvik/transport/LocalAgentSocket.h"
#include "zelvik/transport/SecretText.h"
#include "zelvik/transport/SessionListener.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

extern char **environ;

namespace zelvik::pty {

using transport::ConnectError;
using transport::EnvVar;
using transport::SessionCancelled;
using transport::SessionEnd;
using transport::SessionListener;

namespace {

constexpr const char *defaultTerm = "xterm-256color";
// How long a hung-up shell may take to exit before it is killed.
constexpr int hangUpGraceMs = 2000;
// Output handed to the listener at once, at most.
constexpr size_t kReadBytes = 128 * 1024;
// What the loop takes from its inbox at a time for the shell.
constexpr size_t kHandOnBytes = 64 * 1024;
// Without a pidfd the child's exit is looked for at this pace.
constexpr int exitPollMs = 200;

std::string homeDirectory()
{
    if (const char *home = std::getenv("HOME"); home && *home) return home;
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

// Closes a descriptor when it goes out of scope, unless it was handed on.
class OwnedFd final {
public:
    explicit OwnedFd(int fd) : _fd(fd) { }
    ~OwnedFd()
    {
        if (_fd >= 0) ::close(_fd);
    }
    OwnedFd(const OwnedFd &) = delete;
    OwnedFd &operator=(const OwnedFd &) = delete;
    int get() const { return _fd; }
    int release() { return std::exchange(_fd, -1); }
    void reset()
    {
        if (_fd >= 0) ::close(_fd);
        _fd = -1;
    }

private:
    int _fd;
};

[[noreturn]] void failToStart(const std::string &label, const char *what)
{
    throw ConnectError("Cannot start " + label + ": " + what + ": " + std::strerror(errno));
}

int exitStatusOf(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Starts the shell on the terminal named `slaveName` as a session leader with default signal
// actions and an empty mask, in `directory` (else "/"); 0 when it could not be spawned.
pid_t spawnShell(const std::string &shell, const std::vector<char *> &argv, const std::vector<char *> &envp,
                 const std::string &directory, const char *slaveName)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return 0;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return 0;
    }
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    struct stat folder { };
    const bool folderThere = ::stat(directory.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) &&
        ::access(directory.c_str(), X_OK) == 0;
    bool ready = posix_spawnattr_setflags(&attributes,
                                          POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0 &&
        posix_spawnattr_setsigdefault(&attributes, &all) == 0 && posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, slaveName, O_RDWR, 0) == 0 &&
        posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO) == 0 &&
        posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO) == 0 &&
        posix_spawn_file_actions_addchdir_np(&actions, folderThere ? directory.c_str() : "/") == 0;
    pid_t pid = 0;
    if (ready && posix_spawn(&pid, shell.c_str(), &actions, &attributes, argv.data(), envp.data()) != 0) pid = 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

} // namespace

std::string LocalPtySession::userShell()
{
    if (const char *shell = std::getenv("SHELL"); shell && *shell && access(shell, X_OK) == 0) return shell;
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_shell && *pw->pw_shell && access(pw->pw_shell, X_OK) == 0) {
        return pw->pw_shell;
    }
    return "/bin/sh";
}

std::optional<std::string> LocalPtySession::findProgram(const std::string &name)
{
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        if (access(name.c_str(), X_OK) == 0) return name;
        return std::nullopt;
    }
    const char *path = std::getenv("PATH");
    const std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t begin = 0;
    while (begin <= folders.size()) {
        const size_t end = std::min(folders.find(':', begin), folders.size());
        const std::string folder = folders.substr(begin, end - begin);
        begin = end + 1;
        // Empty and relative entries would run whatever the working folder holds.
        if (folder.empty() || folder.front() != '/') continue;
        const std::string candidate = folder + "/" + name;
        struct stat info { };
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

LocalPtySession::LocalPtySession(LocalShellConfig config, SessionListener &listener)
    : _config(std::move(config)), _listener(listener)
{ }

LocalPtySession::~LocalPtySession()
{
    close();
    if (_thread.joinable()) _thread.join();
}

void LocalPtySession::start()
{
    if (_thread.joinable()) return;
    _thread = std::thread([this] { run(); });
}

transport::Written LocalPtySession::write(std::string_view bytes)
{
    // A short write (typing) goes straight to the terminal when nothing waits before it: the pump
    // may be held up handing a flood of output on, and a key would wait behind it.
    std::lock_guard lock(_masterMutex);
    if (!bytes.empty() && bytes.size() <= transport::SessionInbox::kShortWrite && _master >= 0 && _masterOpen &&
        _toShell.empty() && !_inbox.writesWaiting()) {
        const ssize_t n = ::write(_master, bytes.data(), bytes.size());
        if (n == static_cast<ssize_t>(bytes.size())) return transport::Written::Taken;
        if (n > 0) bytes.remove_prefix(static_cast<size_t>(n));
    }
    return _inbox.pushWrite(bytes);
}

void LocalPtySession::resize(uint16_t cols, uint16_t rows)
{
    // Set at once while the terminal is open, under the lock that direct writes take: a short
    // write goes straight to the terminal, and would overtake a size left waiting for the pump,
    // so that a command typed just after a resize ran at the size before.
    std::lock_guard lock(_masterMutex);
    if (_master >= 0 && _masterOpen) {
        _inbox.takeSize(); // one that waited is older
        winsize ws{};
        ws.ws_col = cols;
        ws.ws_row = rows;
        ioctl(_master, TIOCSWINSZ, &ws);
        return;
    }
    _inbox.setSize(cols, rows);
}

void LocalPtySession::close() { _inbox.requestClose(); }

bool LocalPtySession::asksSecret() const
{
    std::lock_guard lock(_masterMutex);
    if (_master < 0) return false;
    termios attributes{};
    if (tcgetattr(_master, &attributes) != 0) return false;
    return (attributes.c_lflag & ECHO) == 0 && (attributes.c_lflag & ICANON) != 0;
}

void LocalPtySession::run()
{
    SessionEnd end;
    try {
        spawn();
        _listener.onConnected();
        end = pump();
    } catch (const SessionCancelled &) {
        end = SessionEnd{};
    } catch (const std::exception &error) {
        end = SessionEnd{error.what(), std::nullopt};
    }
    {
        std::lock_guard lock(_masterMutex);
        if (_master >= 0) ::close(_master);
        _master = -1;
    }
    if (_pidFd >= 0) ::close(_pidFd);
    _pidFd = -1;
    _listener.onClosed(end);
}

void LocalPtySession::spawn()
{
    if (_inbox.closeRequested()) throw SessionCancelled{};
    // Everything the child needs is prepared before fork(2): between fork and exec only
    // async-signal-safe calls are allowed in a threaded process.
    std::string shell;
    std::vector<std::string> arguments;
    if (_config.program.empty()) {
        shell = _config.shell.value_or(userShell());
        arguments.push_back("-" + shell.substr(shell.find_last_of('/') + 1)); // '-' asks for a login shell
    } else {
        const auto found = findProgram(_config.program.front());
        if (!found)
            throw ConnectError("Cannot start " + _config.label + ": " + _config.program.front() + " was not found");
        shell = *found;
        arguments = _config.program;
    }
    const std::string directory = _config.workingDirectory.value_or(homeDirectory());

    std::map<std::string, std::string> variables;
    for (char **entry = environ; entry && *entry; ++entry) {
        const std::string text(*entry);
        const auto eq = text.find('=');
        if (eq != std::string::npos) variables[text.substr(0, eq)] = text.substr(eq + 1);
    }
    variables["TERM"] = _config.term && !_config.term->empty() ? *_config.term : defaultTerm;
    variables["COLORTERM"] = "truecolor";
    if (const auto agent = transport::LocalAgentSocket::get()) variables["SSH_AUTH_SOCK"] = *agent;
    for (const EnvVar &var : _config.env) {
        if (!var.name.empty()) variables[var.name] = var.value;
    }
    std::vector<std::string> envText;
    for (const auto &[name, value] : variables) envText.push_back(name + "=" + value);
    std::vector<char *> envp;
    for (std::string &text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<char *> argv;
    for (std::string &argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    winsize size{};
    size.ws_col = _config.cols;
    size.ws_row = _config.rows;
    if (auto latest = _inbox.takeSize()) {
        size.ws_col = latest->cols;
        size.ws_row = latest->rows;
    }
    // forkpty(3) would mark the master close-on-exec only after forking, so a shell that another
    // session starts in between would inherit it. Both ends open close-on-exec here; the child's
    // standard descriptors are fresh copies, which exec keeps.
    OwnedFd master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (master.get() < 0) failToStart(_config.label, "no pseudo-terminal");
    if (grantpt(master.get()) != 0 || unlockpt(master.get()) != 0)
        failToStart(_config.label, "cannot unlock the pseudo-terminal");
    char slaveName[128];
    if (ptsname_r(master.get(), slaveName, sizeof slaveName) != 0)
        failToStart(_config.label, "no pseudo-terminal name");
    // The parent holds the terminal's other end open until the child has it, so that the master
    // never reads as hung up in between.
    OwnedFd slave(::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (slave.get() < 0) failToStart(_config.label, "cannot open the pseudo-terminal");
    ioctl(master.get(), TIOCSWINSZ, &size);

    // posix_spawn(3) starts the shell without copying this process's page tables (glibc clones
    // with CLONE_VM | CLONE_VFORK), which a fork of a large, many-threaded app pays for on every
    // new pane. setsid() comes before the file actions, so opening the terminal there makes it the
    // controlling terminal (the session leader has none yet). When the spawn itself fails, the
    // fork below reports the shell's failure the same way as before: the child exits with 127.
    pid_t pid = spawnShell(shell, argv, envp, directory, slaveName);
    if (pid <= 0) pid = fork();
    if (pid < 0) failToStart(_config.label, "cannot fork");
    if (pid == 0) {
        // A session of its own with the terminal as its controlling terminal, as login(1) does.
        ::close(master.get());
        if (setsid() < 0 || ioctl(slave.get(), TIOCSCTTY, 0) != 0) _exit(126);
        for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
            // dup2 onto itself would keep close-on-exec.
            if (fd == slave.get() ? fcntl(fd, F_SETFD, 0) != 0 : dup2(slave.get(), fd) < 0) _exit(126);
        }
        if (slave.get() > STDERR_FILENO) ::close(slave.get());
        struct sigaction defaultAction { };
        defaultAction.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &defaultAction, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (chdir(directory.c_str()) != 0 && chdir("/") != 0) _exit(126);
        execve(shell.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    slave.reset();
    // The environment may carry a secret (a session key): the child has its copy now.
    for (std::string &text : envText) transport::wipeText(text);
    for (EnvVar &var : _config.env) transport::wipeText(var.value);
    fcntl(master.get(), F_SETFL, fcntl(master.get(), F_GETFL) | O_NONBLOCK);
    {
        std::lock_guard lock(_masterMutex);
        _master = master.release();
    }
    _pid.store(pid);
    _pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

SessionEnd LocalPtySession::pump()
{
    std::vector<char> buffer(kReadBytes);
    while (true) {
        if (_inbox.closeRequested()) return reap(true);
        {
            std::lock_guard lock(_masterMutex);
            if (auto size = _inbox.takeSize()) {
                winsize ws{};
                ws.ws_col = size->cols;
                ws.ws_row = size->rows;
                ioctl(_master, TIOCSWINSZ, &ws);
            }
        }
        // A piece at a time from the inbox, so that what the shell does not take waits there,
        // under its limit. Under the lock that direct writes take, so that none overtakes these.
        bool masterOpen = true, waiting = false;
        {
            std::lock_guard lock(_masterMutex);
            while (_masterOpen) {
                if (_toShell.size() < kHandOnBytes) {
                    std::string typed = _inbox.takeWrites(kHandOnBytes - _toShell.size());
                    crypto::appendWiping(_toShell, typed);
                    crypto::wipe(typed);
                }
                if (_toShell.empty()) break;
                const ssize_t n = ::write(_master, _toShell.data(), _toShell.size());
                if (n > 0) {
                    crypto::eraseFrontWiping(_toShell, static_cast<size_t>(n));
                } else {
                    if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
                    crypto::wipe(_toShell); // the terminal is gone; the shell's exit follows
                }
            }
            masterOpen = _masterOpen;
            waiting = !_toShell.empty();
        }

        pollfd fds[3] = {
            {masterOpen ? _master : -1, short(POLLIN | (waiting ? POLLOUT : 0)), 0},
            {_inbox.waker().fd(), POLLIN, 0},
            {_pidFd, POLLIN, 0},
        };
        const int ready = ::poll(fds, 3, _pidFd >= 0 ? -1 : exitPollMs);
        if (ready < 0 && errno != EINTR) throw ConnectError(std::string("Local shell: ") + std::strerror(errno));
        if (fds[1].revents) _inbox.waker().drain();
        if (masterOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            // The terminal hands over at most its line buffer (4 KiB) per read; while output floods,
            // the reads go on until it runs dry or the buffer is full, so that the emulator gets
            // one large piece instead of many small ones.
            size_t got = 0;
            while (got < buffer.size()) {
                const ssize_t n = ::read(_master, buffer.data() + got, buffer.size() - got);
                if (n > 0) {
                    got += static_cast<size_t>(n);
                    continue;
                }
                if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    masterOpen = false; // EIO: every process let go
                    std::lock_guard lock(_masterMutex);
                    _masterOpen = false;
                }
                break;
            }
            if (got > 0) _listener.onOutput(std::string_view(buffer.data(), got));
        }
        int status = 0;
        const bool exited = _pidFd >= 0 ? (fds[2].revents != 0)
                                        : (waitpid(_pid.load(), &status, WNOHANG) == _pid.load());
        if (exited) {
            if (_pidFd >= 0) waitpid(_pid.load(), &status, 0);
            // What the shell wrote just before it exited is still in the terminal.
            while (masterOpen) {
                const ssize_t n = ::read(_master, buffer.data(), buffer.size());
                if (n <= 0) break;
                _listener.onOutput(std::string_view(buffer.data(), static_cast<size_t>(n)));
            }
            _pid.store(-1);
            return SessionEnd{std::nullopt, exitStatusOf(status)};
        }
    }
}

SessionEnd LocalPtySession::reap(bool hangUp)
{
    const pid_t pid = _pid.load();
    if (pid <= 0) return SessionEnd{};
    if (hangUp) kill(-pid, SIGHUP);
    int status = 0;
    bool gone = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(hangUpGraceMs);
    while (!gone && std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            gone = true;
            break;
        }
        pollfd fd{_pidFd, POLLIN, 0};
        ::poll(&fd, _pidFd >= 0 ? 1 : 0, _pidFd >= 0 ? hangUpGraceMs : exitPollMs);
    }
    if (!gone) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    _pid.store(-1);
    return SessionEnd{};
}

} // namespace zelvik::pty
