#include "support/TestPostgres.h"

#include "server/store/Database.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace qvsync::test {

namespace fs = std::filesystem;

namespace {

std::unique_ptr<TestPostgres> g_instance;
bool g_tried = false;
bool g_failed = false;
std::string g_missing;

std::string findBin()
{
    std::error_code ec;
    std::string best;
    for (const auto &entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const auto bin = entry.path() / "bin";
        if (fs::exists(bin / "initdb") && fs::exists(bin / "pg_ctl") && bin.string() > best) best = bin.string();
    }
    return best;
}

// initdb and the server refuse to run as root: a root test runs them as the postgres user.
std::optional<passwd> runAs()
{
    if (geteuid() != 0) return std::nullopt;
    if (passwd *pw = getpwnam("postgres")) return *pw;
    return std::nullopt;
}

int run(const std::vector<std::string> &argv)
{
    const auto user = runAs();
    const pid_t pid = fork();
    if (pid == 0) {
        if (user) {
            if (setgid(user->pw_gid) != 0 || setuid(user->pw_uid) != 0) _exit(126);
        }
        std::vector<char *> args;
        for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The cluster's folder must be reachable by the user the cluster runs as: a folder whose every
// ancestor others may pass through.
bool passable(const fs::path &folder)
{
    for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
        struct stat st { };
        if (stat(p.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
        if (p == p.root_path()) break;
    }
    return true;
}

std::string baseFolder()
{
    std::vector<std::string> candidates;
    if (const char *t = std::getenv("TMPDIR")) candidates.emplace_back(t);
    candidates.insert(candidates.end(), {"/tmp", "/var/tmp", "/dev/shm"});
    for (const auto &c : candidates)
        if (!runAs() || passable(c)) return c;
    return "/tmp";
}

int freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// The cluster outlives the tests and goes with the program's end.
struct StopAtEnd : ::testing::Environment {
    void TearDown() override { TestPostgres::shutdown(); }
};
[[maybe_unused]] ::testing::Environment *const g_stopAtEnd = ::testing::AddGlobalTestEnvironment(new StopAtEnd);

} // namespace

TestPostgres *TestPostgres::instance()
{
    if (!g_tried) {
        g_tried = true;
        auto pg = std::unique_ptr<TestPostgres>(new TestPostgres);
        pg->_bin = findBin();
        if (pg->_bin.empty()) {
            g_missing = "PostgreSQL's initdb and pg_ctl are not installed under /usr/lib/postgresql/*/bin "
                        "(Debian package postgresql)";
        } else if (geteuid() == 0 && !runAs()) {
            g_missing = "running as root and there is no postgres user to run the cluster as";
        } else if (!pg->start()) {
            g_failed = true;
        } else {
            g_instance = std::move(pg);
        }
    }
    return g_instance.get();
}

std::string TestPostgres::missingReason() { return g_missing; }

bool TestPostgres::failedToStart() { return g_failed; }

void TestPostgres::shutdown() { g_instance.reset(); }

bool TestPostgres::start()
{
    std::string templ = baseFolder() + "/qv-pg-XXXXXX";
    if (!mkdtemp(templ.data())) {
        std::fprintf(stderr, "cannot make %s: %s\n", templ.c_str(), std::strerror(errno));
        return false;
    }
    _dir = templ;
    if (const auto user = runAs()) {
        if (chown(_dir.c_str(), user->pw_uid, user->pw_gid) != 0) {
            std::fprintf(stderr, "cannot hand %s to postgres: %s\n", _dir.c_str(), std::strerror(errno));
            return false;
        }
    }
    chmod(_dir.c_str(), 0700);
    const std::string data = _dir + "/data";
    if (run({_bin + "/initdb", "-D", data, "-U", "qvtest", "-A", "trust", "-E", "UTF8", "--locale=C", "--no-sync",
             "--no-instructions"}) != 0) {
        std::fprintf(stderr, "initdb failed in %s\n", _dir.c_str());
        return false;
    }
    _port = freePort();
    const std::string options = "-F -p " + std::to_string(_port) + " -k " + _dir +
        " -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off"
        " -c full_page_writes=off -c max_connections=200";
    if (run({_bin + "/pg_ctl", "-D", data, "-o", options, "-l", _dir + "/log", "-w", "-s", "start"}) != 0) {
        std::fprintf(stderr, "PostgreSQL log:\n");
        std::system(("cat " + _dir + "/log >&2").c_str());
        return false;
    }
    _running = true;
    return true;
}

TestPostgres::~TestPostgres()
{
    if (_running) run({_bin + "/pg_ctl", "-D", _dir + "/data", "-m", "immediate", "-s", "stop"});
    std::error_code ec;
    fs::remove_all(_dir, ec);
}

std::string TestPostgres::newDatabase()
{
    const std::string base = "host=127.0.0.1 port=" + std::to_string(_port) + " user=qvtest dbname=";
    const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++_databases);
    auto admin = store::openPostgres(base + "postgres");
    admin->script("CREATE DATABASE " + name + " TEMPLATE template0");
    return base + name;
}

} // namespace qvsync::test
