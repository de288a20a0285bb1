#include "server/service/Mail.h"

#include "core_api/accountcrypto/Bytes.h"
#include "server/service/Clock.h"
#include "server/service/ServerKeys.h"

#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace qvsync {

namespace {

constexpr int64_t kMaxAttempts = 8;
constexpr int64_t kFirstRetryMs = 60'000;
constexpr int64_t kLongestRetryMs = 3'600'000;
// A claimed mail that its process never finished (it stopped) is free again after this.
constexpr int64_t kClaimMs = 10 * 60'000;

bool isLoopbackHost(const std::string &host)
{
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

// One SMTP conversation: lines in and out, over TCP and, after STARTTLS, over TLS.
class Session {
public:
    explicit Session(const SmtpOptions &options) : _options(options)
    {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        const std::string port = std::to_string(options.port);
        if (getaddrinfo(options.host.c_str(), port.c_str(), &hints, &found) != 0 || !found)
            throw std::runtime_error("the SMTP server " + options.host + " is not found");
        for (addrinfo *a = found; a && _fd < 0; a = a->ai_next) {
            _fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
            if (_fd >= 0 && ::connect(_fd, a->ai_addr, a->ai_addrlen) != 0) {
                ::close(_fd);
                _fd = -1;
            }
        }
        freeaddrinfo(found);
        if (_fd < 0) throw std::runtime_error("the SMTP server " + options.host + ":" + port + " cannot be reached");
        if (options.security == SmtpOptions::Security::Tls) startTls();
    }
    ~Session()
    {
        if (_ssl) {
            SSL_shutdown(_ssl);
            SSL_free(_ssl);
        }
        if (_ctx) SSL_CTX_free(_ctx);
        if (_fd >= 0) ::close(_fd);
    }
    Session(const Session &) = delete;

    // The reply's code; its text lines in `text`. Multi-line replies ("250-...") are read whole.
    int reply(std::string *text = nullptr)
    {
        for (;;) {
            const std::string line = readLine();
            if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])))
                throw std::runtime_error("the SMTP server's reply is not understood");
            if (text) *text += line.substr(std::min<size_t>(4, line.size())) + "\n";
            _last = line;
            if (line.size() == 3 || line[3] == ' ') return std::stoi(line.substr(0, 3));
        }
    }
    void expect(int wanted, const char *step)
    {
        const int code = reply();
        if (code / 100 != wanted / 100)
            throw std::runtime_error(std::string("the SMTP server refused ") + step + ": " + clean(_last));
    }
    std::string command(const std::string &line, int wanted, const char *step, std::string *text = nullptr)
    {
        write(line + "\r\n");
        std::string answer;
        const int code = reply(&answer);
        if (code / 100 != wanted / 100)
            throw std::runtime_error(std::string("the SMTP server refused ") + step + ": " + clean(_last));
        if (text) *text = answer;
        return answer;
    }
    void write(const std::string &bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n;
            if (_ssl) {
                n = SSL_write(_ssl, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
            } else {
                n = ::send(_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            }
            if (n <= 0) throw std::runtime_error("the connection to the SMTP server broke");
            sent += static_cast<size_t>(n);
        }
    }
    void startTls()
    {
        _ctx = SSL_CTX_new(TLS_client_method());
        if (!_ctx) throw std::runtime_error("TLS is not available");
        SSL_CTX_set_min_proto_version(_ctx, TLS1_2_VERSION);
        SSL_CTX_set_verify(_ctx, SSL_VERIFY_PEER, nullptr);
        const bool trusted = _options.caFile.empty()
            ? SSL_CTX_set_default_verify_paths(_ctx) == 1
            : SSL_CTX_load_verify_locations(_ctx, _options.caFile.c_str(), nullptr) == 1;
        if (!trusted) throw std::runtime_error("the certificates to trust for SMTP cannot be read");
        _ssl = SSL_new(_ctx);
        SSL_set_fd(_ssl, _fd);
        SSL_set_tlsext_host_name(_ssl, _options.host.c_str());
        // The certificate must name the host we meant to reach.
        SSL_set_hostflags(_ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (SSL_set1_host(_ssl, _options.host.c_str()) != 1) throw std::runtime_error("TLS host check failed to start");
        if (SSL_connect(_ssl) != 1) {
            const long verify = SSL_get_verify_result(_ssl);
            throw std::runtime_error(std::string("TLS with the SMTP server failed: ") +
                                     (verify != X509_V_OK ? X509_verify_cert_error_string(verify) : "handshake"));
        }
        _in.clear(); // nothing read before TLS may be trusted after it (RFC 3207 section 4.2)
    }
    bool secure() const { return _ssl != nullptr; }

private:
    static std::string clean(std::string text)
    {
        text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }),
                   text.end());
        return text;
    }
    std::string readLine()
    {
        for (;;) {
            const auto end = _in.find("\r\n");
            if (end != std::string::npos) {
                std::string line = _in.substr(0, end);
                _in.erase(0, end + 2);
                return line;
            }
            if (_in.size() > 64 * 1024) throw std::runtime_error("the SMTP server's reply is too long");
            char buffer[4096];
            ssize_t n;
            if (_ssl && SSL_pending(_ssl) > 0) {
                n = SSL_read(_ssl, buffer, sizeof buffer);
            } else {
                pollfd p{_fd, POLLIN, 0};
                if (::poll(&p, 1, _options.timeoutSeconds * 1000) != 1)
                    throw std::runtime_error("the SMTP server did not answer in time");
                n = _ssl ? SSL_read(_ssl, buffer, sizeof buffer) : ::recv(_fd, buffer, sizeof buffer, 0);
            }
            if (n <= 0) throw std::runtime_error("the SMTP server closed the connection");
            _in.append(buffer, static_cast<size_t>(n));
        }
    }

    const SmtpOptions &_options;
    int _fd = -1;
    SSL_CTX *_ctx = nullptr;
    SSL *_ssl = nullptr;
    std::string _in;
    std::string _last;
};

bool hasLineBreak(const std::string &text)
{
    return text.find_first_of("\r\n") != std::string::npos || text.find('\0') != std::string::npos;
}

// A header value: as it is when plain ASCII, else an encoded word (RFC 2047).
std::string headerText(const std::string &text)
{
    if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7f; })) return text;
    return "=?UTF-8?B?" + toBase64(asBytes(text)) + "?=";
}

// The body with CRLF line ends and dot-stuffing (RFC 5321 section 4.5.2).
std::string dataOf(const std::string &body)
{
    std::string out;
    bool lineStart = true;
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '\r') continue;
        if (c == '\n') {
            out += "\r\n";
            lineStart = true;
            continue;
        }
        if (lineStart && c == '.') out.push_back('.');
        out.push_back(c);
        lineStart = false;
    }
    if (!out.ends_with("\r\n")) out += "\r\n";
    return out;
}

std::string dateHeader()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    return text;
}

} // namespace

void sendMail(const SmtpOptions &options, const std::string &to, const std::string &subject, const std::string &body)
{
    if (hasLineBreak(to) || hasLineBreak(options.from) || hasLineBreak(subject) ||
        to.find_first_of("<> ") != std::string::npos)
        throw std::runtime_error("a mail address or subject holds characters SMTP cannot carry");
    if (options.security == SmtpOptions::Security::None && !isLoopbackHost(options.host))
        throw std::runtime_error("plain SMTP is allowed only to a server on this machine");
    Session smtp(options);
    smtp.expect(220, "the connection");
    std::string features = smtp.command("EHLO " + options.heloName, 250, "EHLO");
    if (options.security == SmtpOptions::Security::StartTls) {
        // Without STARTTLS the mail (it carries codes) is not sent at all.
        smtp.command("STARTTLS", 220, "STARTTLS");
        smtp.startTls();
        features = smtp.command("EHLO " + options.heloName, 250, "EHLO");
    }
    if (!options.user.empty()) {
        if (!smtp.secure() && !isLoopbackHost(options.host))
            throw std::runtime_error("the SMTP password is sent only over TLS");
        std::string plain = std::string(1, '\0') + options.user + std::string(1, '\0') + options.password;
        std::string line = "AUTH PLAIN " + toBase64(asBytes(plain));
        wipe(plain);
        try {
            smtp.command(line, 235, "the sign-in");
        } catch (...) {
            wipe(line);
            throw;
        }
        wipe(line);
    }
    smtp.command("MAIL FROM:<" + options.from + ">", 250, "the sender");
    smtp.command("RCPT TO:<" + to + ">", 250, "the recipient");
    smtp.command("DATA", 354, "DATA");
    const std::string id = toHex(randomBytes(12));
    const auto at = options.from.find('@');
    const std::string domain = at == std::string::npos ? options.heloName : options.from.substr(at + 1);
    std::string message = "From: " + options.from + "\r\nTo: " + to + "\r\nSubject: " + headerText(subject) +
        "\r\nDate: " + dateHeader() + "\r\nMessage-ID: <" + id + "@" + domain +
        ">\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
        dataOf(body) + ".\r\n";
    smtp.write(message);
    wipe(message);
    smtp.expect(250, "the message");
    try {
        smtp.command("QUIT", 221, "QUIT");
    } catch (const std::exception &) {
        // The message was taken; how the server ends the conversation changes nothing.
    }
}

Mailer::Mailer(SmtpOptions options, std::shared_ptr<store::Pool> pool, std::shared_ptr<const ServerKeys> keys,
               bool testMode)
    : _options(std::move(options)), _pool(std::move(pool)), _keys(std::move(keys)), _testMode(testMode),
      _thread([this] { run(); })
{ }

Mailer::~Mailer()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _changed.notify_all();
    _thread.join();
}

void Mailer::wake()
{
    {
        std::lock_guard lock(_mutex);
        _woken = true;
    }
    _changed.notify_all();
}

void Mailer::run()
{
    for (;;) {
        bool sent = false;
        try {
            while (deliverOne()) sent = true;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "quorvane-sync: the outbox could not be read: %s\n", e.what());
        }
        (void)sent;
        std::unique_lock lock(_mutex);
        // Mails waiting to be tried again are looked at every so often; new ones at once.
        _changed.wait_for(lock, std::chrono::seconds(15), [this] { return _woken || _stopping; });
        if (_stopping) return;
        _woken = false;
    }
}

bool Mailer::deliverOne()
{
    auto db = _pool->acquire();
    const Clock clock(_testMode);
    const int64_t now = clock.nowMs(*db);
    std::optional<store::Row> mail;
    store::inTransaction(*db, [&] {
        // The conditions stand again in the outer WHERE, so that of two processes claiming the
        // same mail one finds it taken.
        mail = db->one("UPDATE outbox SET next_try = $1, attempts = attempts + 1 WHERE id = (SELECT id FROM outbox "
                       "WHERE sent_at IS NULL AND next_try <= $2 AND attempts < $3 AND body <> '' ORDER BY id LIMIT 1) "
                       "AND sent_at IS NULL AND next_try <= $2 RETURNING id, recipient, subject, body, attempts",
                       {now + kClaimMs, now, kMaxAttempts});
    });
    if (!mail) return false;
    const int64_t id = mail->integer(0);
    try {
        std::string body = _keys->openMail(mail->text(3));
        sendMail(_options, mail->text(1), mail->text(2), body);
        wipe(body);
    } catch (const std::exception &e) {
        const int64_t attempts = mail->integer(4);
        const int64_t wait = std::min(kLongestRetryMs, kFirstRetryMs << std::min<int64_t>(attempts - 1, 10));
        std::fprintf(stderr, "quorvane-sync: mail %lld not delivered (try %lld): %s\n", static_cast<long long>(id),
                     static_cast<long long>(attempts), e.what());
        // The wait counts from when the try began.
        db->execute("UPDATE outbox SET failure = $1, next_try = $2 WHERE id = $3",
                    {std::string(e.what()), now + wait, id});
        return true;
    }
    if (_testMode) db->execute("UPDATE outbox SET sent_at = $1, failure = NULL WHERE id = $2", {clock.nowMs(*db), id});
    else db->execute("UPDATE outbox SET sent_at = $1, failure = NULL, body = '' WHERE id = $2", {clock.nowMs(*db), id});
    return true;
}

} // namespace qvsync
