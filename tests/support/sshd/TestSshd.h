#pragma once

// A throw-away OpenSSH server for integration tests, on a free port of 127.0.0.1 only.
//
// It runs /usr/sbin/sshd (Debian package openssh-server) in the foreground (-D -e) as the current
// user, with everything in its own temporary folder: a generated ed25519 host key, a generated
// ed25519 user key listed in the authorized keys, optionally an RSA host key of a chosen length, the configuration, the pid file and the log.
// StrictModes is off so the temporary folder's owner and modes do not matter.
//
// The current user's logins get a home of their own (home(), see tests/support/home): sshd sets
// HOME, ZDOTDIR and XDG_CONFIG_HOME for them (SetEnv in a Match block), so the login shell reads
// the empty start-up files there and never the machine user's; ~/.ssh/rc is not run
// (PermitUserRC no). The password account keeps the home useradd made for it.
//
// Signing in, as tested on Debian 12 (OpenSSH 9.2):
// - keys: the current user (root in CI) signs in with userPrivateKey();
// - passwords and keyboard-interactive need a user with a known password and PAM (UsePAM yes,
//   which also provides keyboard-interactive through /etc/pam.d/sshd). When running as root the
//   fixture creates a dedicated local account (useradd, chpasswd) with a random password, removes
//   it again in its destructor and offers passwordUser(); otherwise sshd runs without PAM and
//   passwordUser() is absent: tests of passwords then skip with passwordSkipReason().
//
// Every wait is bounded; stop() (also run by the destructor) kills the sessions and the server.
// Accounts and folders left by test processes that died early are removed by the next fixture.

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qv::test {

class TestSshd final {
public:
    struct Options {
        bool passwordUser = true;  // create the password account when running as root
        std::string banner;        // text shown before sign-in, none when empty
        std::string kexAlgorithms; // KexAlgorithms line, sshd's default when empty
        std::string logLevel = "VERBOSE";
        std::vector<std::string> extraConfig; // further sshd_config lines (Ciphers, MACs, MaxSessions instead of 50...)
        int rsaHostKeyBits = 0;               // also an RSA host key of this length when not 0
        std::vector<std::string> userEnv;     // further NAME=value set for the current user's logins
        bool keyboardInteractive = true;      // off: passwords only by the password method (Debian's default)
        bool passwordUserOwnKeys = false;     // the password account's keys are its ~/.ssh/authorized_keys

        // The command of the sftp subsystem.
        std::string sftpSubsystem = "internal-sftp";
    };

    struct PasswordUser {
        std::string name;
        std::string password;
    };

    TestSshd();
    explicit TestSshd(Options options);
    ~TestSshd();
    TestSshd(const TestSshd &) = delete;
    TestSshd &operator=(const TestSshd &) = delete;

    // Throws std::runtime_error with sshd's log when the server does not come up.
    void start();
    void stop();
    // Kills every process the server started for its connections (the per-connection sshd
    // processes and the shells under them), as if the server's side of each connection died.
    void killSessions();
    // Stops (SIGSTOP) those processes instead: the connections stay open but nothing answers.
    void freezeSessions();
    // Lets the frozen processes go on (SIGCONT).
    void thawSessions();

    std::string address() const { return "127.0.0.1"; }
    uint16_t port() const { return _port; }
    const std::string &folder() const { return _dir; }
    // The home the current user's shells see on this server.
    std::string home() const { return _dir + "/home"; }
    std::string userName() const;
    // Adds a one-line public key to the authorized keys (read by sshd at each sign-in).
    void authorizeKey(const std::string &publicKeyLine);
    std::string userPrivateKey() const; // OpenSSH private key text, no passphrase
    std::string userPublicKey() const;  // one-line OpenSSH public key
    std::string hostPublicKey() const;  // one-line OpenSSH public key of the server
    const std::optional<PasswordUser> &passwordUser() const { return _passwordUser; }
    std::string passwordSkipReason() const;
    std::string log() const;

    // Runs a program and returns its exit status; output goes to `outputFile` when given.
    static int runProgram(const std::vector<std::string> &argv, const std::string &outputFile = {},
                          const std::string &input = {});

private:
    void prepare();
    void createPasswordUser();
    void removePasswordUser();
    void writeConfig();
    bool launch();
    bool waitUntilReady();
    void signalSessions(int signal);

    Options _options;
    std::string _dir;
    uint16_t _port = 0;
    pid_t _pid = -1;
    std::optional<PasswordUser> _passwordUser;
    std::string _passwordSkip;
};

} // namespace qv::test
