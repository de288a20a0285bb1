#pragma once

#include "server/store/Database.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace qvsync {

class ServerKeys;

// Where the outbox goes: an SMTP server (RFC 5321) reached with STARTTLS (RFC 3207), or with TLS
// from the first byte; plain SMTP only to a server on this machine.
struct SmtpOptions {
    enum class Security { StartTls, Tls, None };
    std::string host;
    uint16_t port = 587;
    Security security = Security::StartTls;
    std::string from; // the sender address, envelope and header
    std::string user; // AUTH PLAIN (RFC 4954) after TLS, when set
    std::string password;
    std::string caFile; // certificates to trust instead of the system's
    std::string heloName = "quorvane-sync";
    int timeoutSeconds = 30;
};

// Sends one message. Throws std::runtime_error with what went wrong (the SMTP server's reply
// when it refused).
void sendMail(const SmtpOptions &options, const std::string &to, const std::string &subject, const std::string &body);

// Delivers the outbox: every mail the server wrote, oldest first, each claimed in the store so
// that server processes sharing it send each mail once; a failed one is tried again later, with
// growing waits, and its last failure kept. Once sent, a mail's body is emptied (it holds codes)
// except in test mode, where the outbox is read back; a mail whose code expired unsent is not sent.
class Mailer {
public:
    // `keys` open the mails, which the outbox holds sealed.
    Mailer(SmtpOptions options, std::shared_ptr<store::Pool> pool, std::shared_ptr<const ServerKeys> keys,
           bool testMode);
    ~Mailer();
    Mailer(const Mailer &) = delete;
    Mailer &operator=(const Mailer &) = delete;

    // Looks at the outbox now (after a request that may have written to it).
    void wake();

private:
    void run();
    // Sends the next mail due; false when none was.
    bool deliverOne();

    SmtpOptions _options;
    std::shared_ptr<store::Pool> _pool;
    std::shared_ptr<const ServerKeys> _keys;
    bool _testMode;
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _woken = false;
    bool _stopping = false;
    std::thread _thread;
};

} // namespace qvsync
