#include "server/service/Api.h"
#include "server/service/Releases.h"

#include "server/service/DeviceSignIn.h"
#include "server/service/Enrolment.h"
#include "server/service/Fields.h"
#include "server/service/Sends.h"
#include "server/service/SignOn.h"
#include "server/service/StartOver.h"
#include "server/service/Teams.h"
#include "server/store/Schema.h"

#include "core_api/accountcrypto/Bytes.h"
#include "core_api/accountcrypto/JsonText.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace qvsync {

using nlohmann::json;

namespace {

constexpr int kProtocolVersion = 1;

std::string queryValue(const std::string &target, const std::string &name)
{
    const auto q = target.find('?');
    if (q == std::string::npos) return {};
    std::string query = target.substr(q + 1);
    size_t at = 0;
    while (at <= query.size()) {
        const size_t end = std::min(query.find('&', at), query.size());
        const std::string pair = query.substr(at, end - at);
        const auto eq = pair.find('=');
        if (eq != std::string::npos && pair.substr(0, eq) == name) {
            std::string value;
            const std::string raw = pair.substr(eq + 1);
            for (size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '%' && i + 2 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
                    std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
                    value.push_back(static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16)));
                    i += 2;
                } else {
                    value.push_back(raw[i] == '+' ? ' ' : raw[i]);
                }
            }
            return value;
        }
        at = end + 1;
    }
    return {};
}

std::string bearerOf(const std::string &authorization)
{
    constexpr std::string_view prefix = "Bearer ";
    if (authorization.compare(0, prefix.size(), prefix) != 0) return {};
    return authorization.substr(prefix.size());
}

} // namespace

Api::Api(Options options, std::shared_ptr<store::Pool> pool)
    : _options(options), _pool(std::move(pool)), _accounts({options.testMode}, Clock(options.testMode)),
      _recovery(_accounts, Clock(options.testMode)), _sync(Clock(options.testMode)), _clock(options.testMode),
      _reports(_accounts, _clock)
{
    auto db = _pool->acquire();
    // What migrations delete (keys and ephemerals that servers of before kept) is overwritten in
    // the file, not only unlinked from its pages.
    if (db->dialect() == store::Dialect::Sqlite) db->script("PRAGMA secure_delete = ON");
    store::Schema::migrate(*db);
    _accounts.prepare(*db, options.keysFile);
    if (db->dialect() == store::Dialect::Sqlite) db->script("PRAGMA secure_delete = OFF");
    Shares::Options shares;
    shares.testMode = options.testMode;
    shares.dataLimit = options.shareDataLimit;
    _shares = std::make_unique<Shares>(shares, [this] {
        // Only a test's clock is kept in the store: the relay asks for the time as sockets close.
        if (!_options.testMode) return Clock::systemNowMs();
        auto clockDb = _pool->acquire();
        return _clock.nowMs(*clockDb);
    });
}

HttpResponse Api::refusal(int status, const std::string &code, const std::string &detail, const std::string &ref)
{
    json error{{"code", code}, {"detail", detail}};
    if (!ref.empty()) error["ref"] = ref;
    return {status, json{{"error", error}}.dump()};
}

bool Api::isSignInStep(const HttpRequest &request)
{
    if (request.method != "POST") return false;
    const std::string_view target(request.target);
    const std::string_view path = target.substr(0, target.find('?'));
    return path == "/api/v1/signin/start" || path == "/api/v1/signin/finish";
}

HttpResponse Api::failureAnswer(const HttpRequest &request, std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Refusal &r) {
        return refusal(r.status, r.code, r.detail, r.ref);
    } catch (const std::exception &e) {
        // The reference lets an operator find this line in the server's output; the client
        // sees only the reference.
        const std::string ref = "QV-" + std::to_string(1000 + randombytes_uniform(9000));
        std::fprintf(stderr, "quorvane-sync: %s %s failed (%s): %s\n", request.method.c_str(), request.path().c_str(),
                     ref.c_str(), e.what());
        return refusal(500, "internal", "The server could not complete the request", ref);
    }
}

HttpResponse Api::handle(const HttpRequest &request)
{
    try {
        auto db = _pool->acquire();
        try {
            HttpResponse answer = *route(*db, request, nullptr);
            loseIfArmed(request, answer);
            return answer;
        } catch (const store::StoreError &) {
            if (!db->healthy()) db.discard();
            throw;
        }
    } catch (...) {
        return failureAnswer(request, std::current_exception());
    }
}

void Api::handle(const HttpRequest &request, const Respond &respond)
{
    std::optional<HttpResponse> answer;
    try {
        auto db = _pool->acquire();
        try {
            answer = route(*db, request, &respond);
            if (answer) loseIfArmed(request, *answer);
        } catch (const store::StoreError &) {
            if (!db->healthy()) db.discard();
            throw;
        }
    } catch (...) {
        answer = failureAnswer(request, std::current_exception());
    }
    if (answer) respond(std::move(*answer));
}

void Api::loseIfArmed(const HttpRequest &request, HttpResponse &answer)
{
    if (!_options.testMode || answer.status >= 400) return;
    const std::lock_guard lock(_loseMutex);
    if (_loseAnswerOf.empty() || request.path() != _loseAnswerOf) return;
    _loseAnswerOf.clear();
    answer.lost = true;
}

std::variant<Api::WatchAccess, HttpResponse> Api::authorizeWatch(const HttpRequest &request)
{
    if (request.path() != "/api/v1/watch") return refusal(404, "not_found", "No such path");
    if (request.method != "GET") return refusal(405, "method_not_allowed", "Use GET");
    try {
        auto db = _pool->acquire();
        const std::string bearer = bearerOf(request.authorization);
        const SignedIn who = _accounts.authenticate(*db, Caller{request.peerAddress, bearer});
        WatchAccess access{{}, who.accountId, toHex(sha256(asBytes(bearer)))};
        // A team vault whose team asks for two-factor is not watched while the account has it off.
        for (const auto &row : db->query("SELECT m.vault_id FROM vault_members m JOIN vaults v ON v.id = m.vault_id "
                                         "JOIN accounts a ON a.id = m.account_id LEFT JOIN teams t ON t.id = v.team_id "
                                         "WHERE m.account_id = $1 AND NOT (COALESCE(t.require_two_factor, 0) = 1 "
                                         "AND a.totp_sealed IS NULL)",
                                         {who.accountId}))
            access.vaults.insert(row.text(0));
        return access;
    } catch (const Refusal &r) {
        return refusal(r.status, r.code, r.detail, r.ref);
    } catch (const std::exception &e) {
        const std::string ref = "QV-" + std::to_string(1000 + randombytes_uniform(9000));
        std::fprintf(stderr, "quorvane-sync: the watch failed (%s): %s\n", ref.c_str(), e.what());
        return refusal(500, "internal", "The server could not complete the request", ref);
    }
}

std::optional<HttpResponse> Api::routeShares(store::Database &db, const HttpRequest &request, const Caller &caller)
{
    const std::string path = request.path();
    const auto post = [&] {
        if (request.method != "POST") throw Refusal(405, "method_not_allowed", "Use POST");
        return fields::bodyObject(request.body);
    };
    if (path == "/join/" || path == "/join") {
        if (request.method != "GET") throw Refusal(405, "method_not_allowed", "Use GET");
        // Linux lets no app claim a site's links: the page hands the invitation, which lives in
        // the fragment and so never reaches this server, to the app's own link.
        HttpResponse page{
            200,
            R"(<!doctype html><meta charset="utf-8"><title>Join a shared terminal</title>)"
            R"(<p>Opening Quorvane…</p><script>location.replace("quorvane://join"+location.hash)</script>)"};
        page.contentType = "text/html; charset=utf-8";
        return page;
    }
    if (path == "/api/v1/shares") {
        const json body = post();
        SignedIn who;
        try {
            who = _accounts.authenticate(db, caller);
        } catch (const Refusal &r) {
            if (r.code == "unauthorized") throw Refusal(401, "sign_in_required", "Sign in to share a terminal");
            throw;
        }
        return HttpResponse{200, _shares->create(who.accountId, who.deviceId, body, _clock.nowMs(db)).dump()};
    }
    if (path == "/api/v1/shares/join") {
        const json body = post();
        return HttpResponse{200,
                            _shares->join(db, body, Limits::clientKey(request.peerAddress), _clock.nowMs(db)).dump()};
    }
    constexpr std::string_view prefix = "/api/v1/shares/";
    if (path.rfind(prefix, 0) == 0) {
        const std::string rest = path.substr(prefix.size());
        const auto slash = rest.find('/');
        const std::string action = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        if (action == "invite") {
            const json body = post();
            return HttpResponse{
                200,
                _shares->newInvite(rest.substr(0, slash), fields::text(body, "secret", 64), _clock.nowMs(db)).dump()};
        }
        if (action == "end") {
            const json body = post();
            _shares->end(rest.substr(0, slash), fields::text(body, "secret", 64),
                         body.contains("reason") ? fields::text(body, "reason", 32) : std::string("stopped"));
            return HttpResponse{200, "{}"};
        }
        if (action.rfind("guests/", 0) == 0 && action.size() > 13 &&
            action.compare(action.size() - 6, 6, "/leave") == 0) {
            const json body = post();
            _shares->leave(rest.substr(0, slash), action.substr(7, action.size() - 13),
                           fields::text(body, "secret", 64));
            return HttpResponse{200, "{}"};
        }
        if (action == "host" || action.rfind("guests/", 0) == 0)
            throw Refusal(400, "malformed_request", "A share's socket is a WebSocket (RFC 6455)");
    }
    if (_options.testMode && request.peerIsLoopback) {
        if (path == "/test/v1/share-relay" && request.method == "GET") {
            // The record's size, and its bytes from `from` on: a test that follows a record of
            // megabytes fetches only what is new to it.
            const std::string record = _shares->recorded();
            const std::string fromText = queryValue(request.target, "from");
            size_t from = 0;
            if (!fromText.empty()) {
                try {
                    size_t used = 0;
                    from = std::stoull(fromText, &used);
                    if (used != fromText.size() || fromText[0] == '-') throw std::invalid_argument(fromText);
                } catch (const std::exception &) {
                    throw fields::malformed("\"from\" must be a whole number");
                }
            }
            from = std::min(from, record.size());
            return HttpResponse{
                200, json{{"size", record.size()}, {"bytes", toBase64(asBytes(record.substr(from)))}}.dump()};
        }
        if (path == "/test/v1/share-swap" && request.method == "POST") {
            _shares->setSwapKeys(fields::boolean(post(), "on"));
            return HttpResponse{200, "{}"};
        }
        if (path == "/test/v1/share-hold-hosts" && request.method == "POST") {
            _shares->setHoldHosts(fields::boolean(post(), "on"));
            return HttpResponse{200, "{}"};
        }
    }
    return std::nullopt;
}

std::optional<HttpResponse> Api::route(store::Database &db, const HttpRequest &request, const Respond *respond)
{
    const std::string path = request.path();
    const Caller caller{request.peerAddress, bearerOf(request.authorization)};
    const auto ok = [](const json &body) { return HttpResponse{200, qvsync::jsonText(body)}; };

    // Starting over; what start-overs kept is erased once its window has passed.
    StartOver(_accounts, _clock).purgeNowAndThen(db);
    if (path.rfind("/api/v1/startover", 0) == 0)
        if (auto answer = StartOver(_accounts, _clock).route(db, request.method, path, request.body, caller))
            return ok(*answer);
    if (path.rfind("/api/v1/device-sign-in/", 0) == 0 || path == "/api/v1/account/device-sign-in")
        if (auto answer = DeviceSignIn(_accounts, _clock, _signOn ? &_signOn->places() : nullptr)
                              .route(db, request.method, path, request.body, caller))
            return ok(*answer);

    using Post = json (Accounts::*)(store::Database &, const json &, const Caller &);
    static const std::pair<const char *, Post> posts[] = {
        {"/api/v1/signup/code", &Accounts::sendSignupCode},      {"/api/v1/signup/check", &Accounts::checkSignupCode},
        {"/api/v1/signup/register", &Accounts::registerAccount}, {"/api/v1/signin/start", &Accounts::signInStart},
        {"/api/v1/signin/finish", &Accounts::signInFinish},      {"/api/v1/totp/change", &Accounts::totpChange},
        {"/api/v1/password/start", &Accounts::passwordStart},    {"/api/v1/password/finish", &Accounts::passwordFinish},
        {"/api/v1/account/delete", &Accounts::deleteAccount},
    };
    if (auto answer = _recovery.route(db, request.method, path, request.body, caller)) return ok(*answer);
    if (path.rfind("/api/v1/enrol/", 0) == 0)
        if (auto answer = Enrolment(_accounts, _clock, _signOn ? &_signOn->places() : nullptr)
                              .route(db, request.method, path, request.body, caller))
            return ok(*answer);
    for (const auto &[p, op] : posts) {
        if (path != p) continue;
        if (request.method != "POST") throw Refusal(405, "method_not_allowed", "Use POST");
        const json answer = (_accounts.*op)(db, fields::bodyObject(request.body), caller);
        if (_signOn) _signOn->placeSignIn(db, answer, request.peerAddress);
        return ok(answer);
    }
    if (path == "/api/v1/server") {
        if (request.method != "GET") throw Refusal(405, "method_not_allowed", "Use GET");
        return ok({{"name", "quorvane-sync"},
                   {"version", _options.version},
                   {"protocol", kProtocolVersion},
                   {"time", _clock.nowMs(db)},
                   {"test_mode", _options.testMode}});
    }
    if (path == "/api/v1/release/latest") {
        if (request.method != "GET") throw Refusal(405, "method_not_allowed", "Use GET");
        return ok(latestRelease(_options.releaseFile, queryValue(request.target, "platform")));
    }
    if (path == "/api/v1/feedback") {
        if (request.method != "POST") throw Refusal(405, "method_not_allowed", "Use POST");
        return ok(_reports.feedback(db, fields::bodyObject(request.body), caller));
    }
    if (path == "/api/v1/crash/report" || path == "/api/v1/usage/ping") {
        if (request.method != "POST") throw Refusal(405, "method_not_allowed", "Use POST");
        const bool crash = path == "/api/v1/crash/report";
        const json body = fields::bodyObject(request.body);
        if (!respond) return ok(crash ? _reports.crashReport(db, body, caller) : _reports.usagePing(db, body, caller));
        // What the log line of a failure names, kept past this request's frame.
        HttpRequest named{request.method, request.target, {}, {}, request.peerAddress, request.peerIsLoopback};
        auto taken = [this, respond = *respond, named = std::move(named)](std::exception_ptr failure) {
            HttpResponse answer = failure ? failureAnswer(named, failure) : HttpResponse{200, "{}"};
            loseIfArmed(named, answer);
            respond(std::move(answer));
        };
        crash ? _reports.crashReport(db, body, caller, std::move(taken))
              : _reports.usagePing(db, body, caller, std::move(taken));
        return std::nullopt;
    }
    if (path == "/api/v1/devices/report") {
        if (request.method != "POST") throw Refusal(405, "method_not_allowed", "Use POST");
        return ok(_reports.deviceReport(db, fields::bodyObject(request.body), _accounts.authenticate(db, caller)));
    }
    if (path == "/api/v1/signout") {
        if (request.method != "POST") throw Refusal(405, "method_not_allowed", "Use POST");
        return ok(_accounts.signOut(db, caller));
    }
    if (path == "/api/v1/account") {
        if (request.method != "GET") throw Refusal(405, "method_not_allowed", "Use GET");
        return ok(_accounts.accountStatus(db, caller));
    }
    if (path == "/api/v1/devices") {
        if (request.method != "GET") throw Refusal(405, "method_not_allowed", "Use GET");
        return ok(_accounts.devices(db, caller));
    }
    if (path == "/api/v1/devices/signout-others") {
        if (request.method != "POST") throw Refusal(405, "method_not_allowed", "Use POST");
        return ok(_accounts.signOutOthers(db, fields::bodyObject(request.body), caller));
    }
    if (path == "/api/v1/totp/setup") {
        if (request.method != "POST") throw Refusal(405, "method_not_allowed", "Use POST");
        fields::bodyObject(request.body);
        return ok(_accounts.totpSetup(db, caller));
    }
    if (path == "/api/v1/wipe-order") {
        if (request.method != "GET") throw Refusal(405, "method_not_allowed", "Use GET");
        return ok(_accounts.wipeOrder(db, caller));
    }
    if (path == "/api/v1/activity") {
        if (request.method != "GET") throw Refusal(405, "method_not_allowed", "Use GET");
        return ok(_accounts.activity(db, caller));
    }
    constexpr std::string_view devicesPrefix = "/api/v1/devices/";
    if (path.rfind(devicesPrefix, 0) == 0 && path.ends_with("/remove")) {
        const std::string deviceId = path.substr(
            devicesPrefix.size(), path.size() - devicesPrefix.size() - std::string_view("/remove").size());
        if (!deviceId.empty() && deviceId.find('/') == std::string::npos) {
            if (request.method != "POST") throw Refusal(405, "method_not_allowed", "Use POST");
            return ok(_accounts.removeDevice(db, fields::bodyObject(request.body), caller, deviceId));
        }
    }
    if (path.rfind("/api/v1/team", 0) == 0)
        if (auto answer = Teams(_accounts, _clock).route(db, request.method, path, request.body, caller))
            return ok(*answer);
    if (path.rfind(Sends::kPathPrefix, 0) == 0) {
        Sends sends(_accounts, _clock, _options.sends);
        // A sealed copy alone when asked for, as its bytes or their base64: the client need not
        // read megabytes of base64 as JSON.
        const bool bytes = request.accept == "application/octet-stream";
        if (bytes || request.accept == "text/plain")
            if (auto copy = sends.copyAlone(db, request.method, path, caller)) {
                HttpResponse alone(200, {});
                if (bytes) alone.body = std::move(*copy);
                else appendBase64Sealed(alone.body, asBytes(*copy));
                alone.contentType = request.accept;
                return alone;
            }
        if (auto answer = sends.route(db, request.method, path, request.body, caller,
                                      request.contentType == "application/octet-stream"))
            return ok(*answer);
    }
    if (path == "/api/v1/watch") throw Refusal(400, "malformed_request", "The watch is a WebSocket (RFC 6455)");
    if (auto answer = routeShares(db, request, caller)) return std::move(*answer);
    if (path == "/api/v1/vaults") {
        if (request.method != "GET") throw Refusal(405, "method_not_allowed", "Use GET");
        return ok(_sync.vaults(db, _accounts.authenticate(db, caller)));
    }
    constexpr std::string_view vaultsPrefix = "/api/v1/vaults/";
    if (path.rfind(vaultsPrefix, 0) == 0) {
        const std::string rest = path.substr(vaultsPrefix.size());
        const auto slash = rest.find('/');
        const std::string vaultId = rest.substr(0, slash);
        const std::string action = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        if (!vaultId.empty() && action == "push") {
            if (request.method != "POST") throw Refusal(405, "method_not_allowed", "Use POST");
            const SignedIn who = _accounts.authenticate(db, caller);
            if (!respond) return ok(_sync.push(db, who, vaultId, fields::bodyObject(request.body)));
            // What the log line of a failure names, kept past this request's frame.
            HttpRequest named{request.method, request.target, {}, {}, request.peerAddress, request.peerIsLoopback};
            _sync.push(db, who, vaultId, fields::bodyObject(request.body),
                       [respond = *respond, named = std::move(named)](std::exception_ptr failure, json answer) {
                           respond(failure ? failureAnswer(named, failure) : HttpResponse{200, answer.dump()});
                       });
            return std::nullopt;
        }
        if (!vaultId.empty() && action == "pull") {
            if (request.method != "GET") throw Refusal(405, "method_not_allowed", "Use GET");
            const auto number = [&](const char *name, int64_t fallback) {
                const std::string text = queryValue(request.target, name);
                if (text.empty()) return fallback;
                try {
                    size_t used = 0;
                    const int64_t n = std::stoll(text, &used);
                    if (used == text.size() && n >= 0) return n;
                } catch (const std::exception &) { }
                throw fields::malformed(std::string("\"") + name + "\" must be a whole number");
            };
            std::optional<Accounts::VaultHead> vault;
            _accounts.authenticateAt(db, caller, vaultId, vault);
            if (vault && vault->twoFactorMissing)
                throw Refusal(403, "team_2fa_required", "The team requires two-factor sign-in; turn it on first");
            const int64_t since = number("since", 0);
            const int64_t limit = number("limit", Sync::kMaxPullItems);
            Sync::PullAnswer page = _sync.pull(db, vault, vaultId, since, limit);
            HttpResponse answer{200, std::move(page.tail)};
            // The page's bytes go out from the cache; the answer keeps them alive while it does.
            answer.shared = std::shared_ptr<const std::string>(page.page, &page.page->text);
            for (const auto &slice : page.page->slices) answer.pieces.push_back(slice.bytes);
            if (!page.page->after.empty()) answer.pieces.push_back(page.page->after);
            return answer;
        }
    }
    if (_signOn)
        if (auto answer = _signOn->route(db, request, _accounts)) return std::move(*answer);
    // Test hooks: only in test mode (which the server allows only on loopback), and only for
    // loopback peers.
    if (_options.testMode && request.peerIsLoopback && path.rfind("/test/v1/", 0) == 0) {
        if (path == "/test/v1/outbox" && request.method == "GET") {
            const std::string to = queryValue(request.target, "to");
            json mails = json::array();
            for (const auto &row : db.query("SELECT id, recipient, subject, body, created_at FROM outbox "
                                            "WHERE recipient = $1 ORDER BY id",
                                            {to}))
                mails.push_back({{"id", row.integer(0)},
                                 {"to", row.text(1)},
                                 {"subject", row.text(2)},
                                 {"body", _accounts.keys()->openMail(row.text(3))},
                                 {"created_at", row.integer(4)}});
            return ok({{"mails", mails}});
        }
        if (path == "/test/v1/feedback" && request.method == "GET") return ok(Reports::storedFeedback(db));
        if (path == "/test/v1/device-reports" && request.method == "GET") return ok(Reports::storedDeviceReports(db));
        if (path == "/test/v1/crash-reports" && request.method == "GET") return ok(Reports::storedCrashReports(db));
        if (path == "/test/v1/usage-pings" && request.method == "GET") return ok(Reports::storedUsagePings(db));
        if (path == "/test/v1/lose-answer" && request.method == "POST") {
            const std::string armed = fields::text(fields::bodyObject(request.body), "path", 1024);
            const std::lock_guard lock(_loseMutex);
            _loseAnswerOf = armed;
            return ok(json::object());
        }
        if (path == "/test/v1/clock" && request.method == "POST") {
            const json body = fields::bodyObject(request.body);
            const bool held = body.contains("held") && fields::boolean(body, "held");
            _clock.setOffset(db, fields::integer(body, "offset_ms", -(1ll << 50), 1ll << 50), held);
            return ok({{"time", _clock.nowMs(db)}});
        }
    }
    throw Refusal(404, "not_found", "No such path");
}

} // namespace qvsync
