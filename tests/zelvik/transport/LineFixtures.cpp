#include "tests/zelvik/transport/LineFixtures.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

extern char **environ;

namespace qv::test {

namespace {

std::string makeFolder(const char *pattern)
{
    const char *tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + pattern;
    if (!mkdtemp(path.data())) throw std::runtime_error("mkdtemp failed");
    return path;
}

pid_t spawn(const std::vector<std::string> &args, const std::vector<std::pair<int, int>> &dups)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const auto &[from, to] : dups) posix_spawn_file_actions_adddup2(&actions, from, to);
    std::vector<char *> argv;
    for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
    return pid;
}

void stopProcess(pid_t pid)
{
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

} // namespace

// --- TelnetDaemon --------------------------------------------------------------------------------

TelnetDaemon::TelnetDaemon() : _folder(makeFolder("qv-telnetd-XXXXXX"))
{
    const std::string home = _folder + "/home";
    std::filesystem::create_directories(home);
    _loginProgram = _folder + "/login";
    {
        std::ofstream out(_loginProgram);
        out << "#!/bin/sh\n"
               "printf 'test box\\r\\nlogin: '\n"
               "IFS= read -r user\n"
               // As login(1) does: echo goes off before the prompt shows.
               "stty -echo\n"
               "printf 'Password: '\n"
               "IFS= read -r pass\n"
               "stty echo\n"
               "printf '\\r\\n'\n"
               "if [ \"$user\" = '"
            << user << "' ] && [ \"$pass\" = '" << password
            << "' ]; then\n"
               "  HOME='"
            << home
            << "'; export HOME; cd \"$HOME\"\n"
               "  unset ENV BASH_ENV; PS1='$ '; export PS1\n"
               "  exec /bin/sh -i\n"
               "fi\n"
               "echo 'Login incorrect'\n"
               "exit 1\n";
    }
    chmod(_loginProgram.c_str(), 0755);

    _listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(_listenFd, 8) != 0 ||
        getsockname(_listenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen for the telnet daemon");
    }
    _port = ntohs(address.sin_port);
    _acceptThread = std::thread([this] { acceptLoop(); });
}

TelnetDaemon::~TelnetDaemon()
{
    ::shutdown(_listenFd, SHUT_RDWR); // ends the accept(2) in progress
    if (_acceptThread.joinable()) _acceptThread.join();
    ::close(_listenFd);
    for (pid_t pid : _children) stopProcess(pid);
    std::filesystem::remove_all(_folder);
}

void TelnetDaemon::acceptLoop()
{
    while (true) {
        const int client = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // As inetd starts it: the connection on its standard descriptors.
        const pid_t pid = spawn({"/usr/sbin/telnetd", "-h", "-E", _loginProgram},
                                {{client, 0}, {client, 1}, {client, 2}});
        ::close(client);
        std::lock_guard lock(_mutex);
        _children.push_back(pid);
    }
}

// --- SerialPair ----------------------------------------------------------------------------------

SerialPair::SerialPair() : _folder(makeFolder("qv-serial-XXXXXX"))
{
    _near = _folder + "/near";
    _far = _folder + "/far";
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    _pid = spawn({"/usr/bin/socat", "-d", "-d", "pty,raw,echo=0,link=" + _near, "pty,raw,echo=0,link=" + _far},
                 {{pipeFds[1], 2}});
    ::close(pipeFds[1]);
    // socat says when both terminals exist and it has begun to copy between them.
    std::string log;
    char chunk[512];
    while (log.find("starting data transfer loop") == std::string::npos) {
        const ssize_t n = ::read(pipeFds[0], chunk, sizeof chunk);
        if (n <= 0) {
            ::close(pipeFds[0]);
            throw std::runtime_error("socat ended early: " + log);
        }
        log.append(chunk, size_t(n));
    }
    // Its later notices go nowhere; a full pipe would stop it.
    ::close(pipeFds[0]);
}

SerialPair::~SerialPair()
{
    stop();
    std::filesystem::remove_all(_folder);
}

void SerialPair::stop()
{
    if (_farFd >= 0) ::close(_farFd);
    _farFd = -1;
    stopProcess(_pid);
    _pid = -1;
}

int SerialPair::farFd()
{
    if (_farFd < 0) _farFd = ::open(_far.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (_farFd < 0) throw std::runtime_error("cannot open " + _far);
    return _farFd;
}

void SerialPair::writeFar(const std::string &bytes)
{
    const int fd = farFd();
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 1000);
        } else {
            throw std::runtime_error("cannot write to " + _far);
        }
    }
}

std::string SerialPair::readFarUntil(const std::string &needle, std::chrono::seconds limit)
{
    const int fd = farFd();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string got;
    char chunk[4096];
    while (got.find(needle) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0) continue;
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) got.append(chunk, size_t(n));
    }
    return got;
}

} // namespace qv::test
