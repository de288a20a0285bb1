#include "server/service/SignOn.h"

#include "core_api/accountcrypto/AuthKdf.h"
#include "core_api/accountcrypto/Srp.h"
#include "server/service/AccountRules.h"
#include "server/service/Fields.h"
#include "server/service/NewAccountKeys.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>

namespace qvsync {

using nlohmann::json;

namespace {

using namespace account_rules;

constexpr int64_t kFlowLifetimeMs = 10 * kMinute;
constexpr int64_t kAppCodeLifetimeMs = 5 * kMinute;
constexpr int64_t kSignUpLifetimeMs = 30 * kMinute;
constexpr int64_t kTicketLifetimeMs = 2 * kMinute;
constexpr const char *kGoogle = "google";
constexpr const char *kTestClientId = "quorvane-test-client";

std::string percentDecoded(std::string_view raw)
{
    std::string value;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
            value.push_back(static_cast<char>(std::stoi(std::string(raw.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            value.push_back(raw[i] == '+' ? ' ' : raw[i]);
        }
    }
    return value;
}

// The parameters of a query or of a form body (application/x-www-form-urlencoded); the first of
// a repeated name counts.
std::map<std::string, std::string> formFields(std::string_view text)
{
    std::map<std::string, std::string> out;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find('&', at), text.size());
        const std::string_view pair = text.substr(at, end - at);
        const auto eq = pair.find('=');
        if (!pair.empty())
            out.emplace(percentDecoded(pair.substr(0, eq)),
                        eq == std::string_view::npos ? std::string() : percentDecoded(pair.substr(eq + 1)));
        at = end + 1;
    }
    return out;
}

std::map<std::string, std::string> queryOf(const std::string &target)
{
    const auto q = target.find('?');
    return q == std::string::npos ? std::map<std::string, std::string>() : formFields(target.substr(q + 1));
}

std::string value(const std::map<std::string, std::string> &fields, const std::string &name)
{
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

// A query component (RFC 3986): unreserved characters as they are, every other byte escaped.
std::string encoded(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') out.push_back(static_cast<char>(c));
        else out += {'%', kHex[c >> 4], kHex[c & 15]};
    }
    return out;
}

std::string base64Url(std::span<const uint8_t> bytes)
{
    std::string text = toBase64(bytes);
    for (char &c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
    text.erase(std::remove(text.begin(), text.end(), '='), text.end());
    return text;
}

std::optional<std::string> fromBase64Url(std::string text)
{
    for (char &c : text) c = c == '-' ? '+' : c == '_' ? '/' : c;
    while (text.size() % 4) text.push_back('=');
    auto bytes = fromBase64(text, 64 * 1024);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool isBase64Url(std::string_view text, size_t least, size_t most)
{
    return text.size() >= least && text.size() <= most && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
           });
}

// RFC 7636 S256: BASE64URL(SHA256(ASCII(code_verifier))).
std::string challengeOf(std::string_view verifier) { return base64Url(sha256(asBytes(verifier))); }

std::string hashed(std::string_view secret) { return toHex(sha256(asBytes(secret))); }

std::string escapedHtml(std::string_view text)
{
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            // Control characters never reach the page.
            if (c >= 0x20 && c != 0x7f) out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

HttpResponse page(int status, const std::string &title, const std::string &bodyHtml)
{
    HttpResponse r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + escapedHtml(title) +
        "</title></head><body style=\"font-family:system-ui;max-width:40em;margin:60px auto\">" + bodyHtml +
        "</body></html>";
    return r;
}

HttpResponse redirect(const std::string &location)
{
    HttpResponse r;
    r.status = 303;
    r.contentType = "text/html; charset=utf-8";
    r.location = location;
    return r;
}

// The app's listener: only the IPv4 loopback address with a port and the path /callback
// (RFC 8252 section 7.3), so that a code never goes anywhere else.
bool isAppRedirect(const std::string &redirect)
{
    static const std::regex loopback(R"(http://127\.0\.0\.1:([0-9]{1,5})/callback)");
    std::smatch m;
    if (!std::regex_match(redirect, m, loopback)) return false;
    const int port = std::stoi(m[1].str());
    return port > 0 && port < 65536;
}

std::string withParameters(const std::string &base, const std::vector<std::pair<std::string, std::string>> &params)
{
    std::string out = base;
    char separator = base.find('?') == std::string::npos ? '?' : '&';
    for (const auto &[name, v] : params) {
        out += separator + encoded(name) + "=" + encoded(v);
        separator = '&';
    }
    return out;
}

size_t collect(char *data, size_t size, size_t count, void *out)
{
    auto *text = static_cast<std::string *>(out);
    if (text->size() + size * count > (1 << 20)) return 0;
    text->append(data, size * count);
    return size * count;
}

// A form POST to the provider's token endpoint; its status and body.
std::pair<long, std::string> postForm(const std::string &url, const std::string &form)
{
    CURL *curl = curl_easy_init();
    if (!curl) throw std::runtime_error("libcurl did not start");
    std::string body;
    curl_slist *headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    headers = curl_slist_append(headers, "Accept: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) throw std::runtime_error(std::string("the token endpoint: ") + curl_easy_strerror(rc));
    return {status, body};
}

bool isLoopbackUrl(const std::string &url)
{
    return url.rfind("http://127.", 0) == 0 || url.rfind("http://[::1]", 0) == 0 ||
        url.rfind("http://localhost", 0) == 0;
}

std::string newSecret() { return toHex(randomBytes(32)); }

} // namespace

SignOn::SignOn(Options options, Clock clock) : _options(std::move(options)), _clock(clock)
{
    // Once, before the worker threads: libcurl's global set-up is not thread-safe.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    if (!_options.placesFile.empty()) _places = Places::load(_options.placesFile);
    // The provider's endpoints carry the code and the client's secret: HTTPS only, but for the
    // test provider on loopback.
    for (const auto *url : {&_options.googleAuthorizeUrl, &_options.googleTokenUrl})
        if (!_options.googleClientId.empty() && url->rfind("https://", 0) != 0 &&
            !(_options.testMode && isLoopbackUrl(*url)))
            throw std::runtime_error("the provider's address must be https: " + *url);
    _publicUrl = _options.publicUrl;
}

void SignOn::setPublicUrl(const std::string &url)
{
    std::lock_guard lock(_mutex);
    if (_publicUrl.empty()) _publicUrl = url;
}

std::string SignOn::publicUrl() const
{
    std::lock_guard lock(_mutex);
    std::string url = _publicUrl;
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

bool SignOn::googleOffered() const { return !_options.googleClientId.empty() || _options.testMode; }
std::string SignOn::clientId() const
{
    return _options.googleClientId.empty() ? kTestClientId : _options.googleClientId;
}
std::string SignOn::authorizeUrl() const
{
    return _options.googleClientId.empty() ? publicUrl() + "/test/v1/provider/authorize" : _options.googleAuthorizeUrl;
}
std::string SignOn::tokenUrl() const
{
    return _options.googleClientId.empty() ? publicUrl() + "/test/v1/provider/token" : _options.googleTokenUrl;
}
std::string SignOn::issuer() const
{
    return _options.googleClientId.empty() ? publicUrl() + "/test/v1/provider" : _options.googleIssuer;
}

std::optional<HttpResponse> SignOn::route(store::Database &db, const HttpRequest &request, Accounts &accounts)
{
    const std::string path = request.path();
    const auto json200 = [](const json &body) { return HttpResponse{200, body.dump()}; };
    const auto requireMethod = [&](const char *method) {
        if (request.method != method) throw Refusal(405, "method_not_allowed", std::string("Use ") + method);
    };
    const auto body = [&] {
        json parsed = json::parse(request.body, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object())
            throw Refusal(400, "malformed_request", "The request body is not a JSON object");
        return parsed;
    };
    if (path == "/portal/v1/auth/providers") {
        requireMethod("GET");
        json providers = json::array();
        if (googleOffered()) providers.push_back({{"id", kGoogle}});
        return json200({{"providers", providers}});
    }
    if (path == "/portal/v1/auth/google/start") {
        requireMethod("GET");
        return start(db, request);
    }
    if (path == "/portal/v1/auth/google/callback") {
        requireMethod("GET");
        return callback(db, request);
    }
    if (path == "/api/v1/sso/exchange") {
        requireMethod("POST");
        return json200(exchange(db, body()));
    }
    if (path == "/api/v1/sso/pending") {
        requireMethod("POST");
        return json200(pendingSignUp(db, body()));
    }
    if (path == "/api/v1/sso/register") {
        requireMethod("POST");
        return json200(registerSignUp(db, body()));
    }
    if (path == "/api/v1/web/link") {
        requireMethod("POST");
        const json parsed = body();
        constexpr std::string_view prefix = "Bearer ";
        const std::string bearer = request.authorization.rfind(prefix, 0) == 0
            ? request.authorization.substr(prefix.size())
            : std::string();
        return json200(webLink(db, parsed, accounts.authenticate(db, {request.peerAddress, bearer})));
    }
    if (path == "/web/v1/open") {
        requireMethod("GET");
        return webOpen(db, request);
    }
    // The provider of test mode, with a hook that sets who signs in there.
    if (_options.testMode && request.peerIsLoopback && _options.googleClientId.empty()) {
        if (path == "/test/v1/provider/authorize" && request.method == "GET") return testAuthorize(request);
        if (path == "/test/v1/provider/token" && request.method == "POST") return testToken(request);
        if (path == "/test/v1/provider/identity" && request.method == "POST") {
            const json parsed = body();
            std::lock_guard lock(_mutex);
            _identity.subject = parsed.value("sub", _identity.subject);
            _identity.email = parsed.value("email", _identity.email);
            _identity.emailVerified = parsed.value("email_verified", true);
            _identity.error = parsed.value("error", std::string());
            return json200(json::object());
        }
    }
    return std::nullopt;
}

HttpResponse SignOn::start(store::Database &db, const HttpRequest &request)
{
    const auto q = queryOf(request.target);
    const std::string challenge = value(q, "challenge");
    const std::string appRedirect = value(q, "redirect");
    const std::string appState = value(q, "app_state");
    if (!googleOffered()) return page(404, "Quorvane", "<p>Google sign-in is not offered by this server.</p>");
    if (value(q, "client") != "app" || !isBase64Url(challenge, 43, 43) || !isAppRedirect(appRedirect) ||
        !isBase64Url(appState, 16, 128))
        return page(400, "Quorvane", "<p>This sign-in link is not valid. Start again from the app.</p>");
    const std::string flowId = toHex(randomBytes(16));
    const std::string verifier = base64Url(randomBytes(32));
    const std::string nonce = toHex(randomBytes(16));
    store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        db.execute("DELETE FROM sso_flows WHERE expires_at <= $1", {now});
        db.execute(
            "INSERT INTO sso_flows (id, provider, app_challenge, app_redirect, app_state, provider_verifier, "
            "nonce, expires_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
            {flowId, std::string(kGoogle), challenge, appRedirect, appState, verifier, nonce, now + kFlowLifetimeMs});
    });
    return redirect(withParameters(authorizeUrl(),
                                   {{"response_type", "code"},
                                    {"client_id", clientId()},
                                    {"redirect_uri", publicUrl() + "/portal/v1/auth/google/callback"},
                                    {"scope", "openid email"},
                                    {"state", flowId},
                                    {"nonce", nonce},
                                    {"code_challenge", challengeOf(verifier)},
                                    {"code_challenge_method", "S256"},
                                    {"prompt", "select_account"}}));
}

HttpResponse SignOn::callback(store::Database &db, const HttpRequest &request)
{
    const auto q = queryOf(request.target);
    const std::string state = value(q, "state");
    std::optional<store::Row> flow;
    int64_t now = 0;
    store::inTransaction(db, [&] {
        now = _clock.nowMs(db);
        // A flow answers one callback.
        flow = db.one("DELETE FROM sso_flows WHERE id = $1 RETURNING app_challenge, app_redirect, app_state, "
                      "provider_verifier, nonce, expires_at",
                      {state});
    });
    if (!flow || flow->integer(5) <= now)
        return page(400, "Quorvane", "<p>This sign-in has expired or was used. Start again from the app.</p>");
    const std::string appRedirect = flow->text(1);
    const std::string appState = flow->text(2);
    const auto backToApp = [&](const std::vector<std::pair<std::string, std::string>> &params) {
        auto all = params;
        all.emplace_back("state", appState);
        return redirect(withParameters(appRedirect, all));
    };
    const std::string error = value(q, "error");
    const std::string code = value(q, "code");
    if (!error.empty() || code.empty()) {
        // The provider's own word for it ("access_denied"), in the characters an error code has.
        const bool plain = isBase64Url(error, 1, 64);
        return backToApp({{"error", plain ? error : "sso_failed"}});
    }
    json idToken;
    try {
        std::string form = "grant_type=authorization_code&code=" + encoded(code) +
            "&redirect_uri=" + encoded(publicUrl() + "/portal/v1/auth/google/callback") +
            "&client_id=" + encoded(clientId()) + "&code_verifier=" + encoded(flow->text(3));
        if (!_options.googleClientSecret.empty()) form += "&client_secret=" + encoded(_options.googleClientSecret);
        const auto [status, answerText] = postForm(tokenUrl(), form);
        wipe(form);
        const json answer = json::parse(answerText, nullptr, false);
        if (status != 200 || !answer.is_object() || !answer.contains("id_token") || !answer["id_token"].is_string())
            throw std::runtime_error("the token endpoint answered " + std::to_string(status));
        // The ID token came straight from the token endpoint over TLS, so the channel vouches
        // for its issuer (OpenID Connect Core 1.0, section 3.1.3.7); its claims are checked.
        const std::string token = answer["id_token"].get<std::string>();
        const auto dot1 = token.find('.');
        const auto dot2 = token.find('.', dot1 == std::string::npos ? 0 : dot1 + 1);
        if (dot1 == std::string::npos || dot2 == std::string::npos)
            throw std::runtime_error("the ID token is malformed");
        const auto payload = fromBase64Url(token.substr(dot1 + 1, dot2 - dot1 - 1));
        idToken = payload ? json::parse(*payload, nullptr, false) : json();
        if (!idToken.is_object()) throw std::runtime_error("the ID token is malformed");
        const json aud = idToken.value("aud", json());
        const bool forUs = (aud.is_string() && aud == clientId()) ||
            (aud.is_array() && std::find(aud.begin(), aud.end(), json(clientId())) != aud.end());
        const std::string iss = idToken.value("iss", "");
        const bool fromIssuer = iss == issuer() ||
            (iss == "accounts.google.com" && issuer() == "https://accounts.google.com");
        const json exp = idToken.value("exp", json());
        if (!forUs || !fromIssuer || !exp.is_number_integer() || exp.get<int64_t>() * 1000 <= now ||
            idToken.value("nonce", "") != flow->text(4) || !idToken.value("sub", json()).is_string() ||
            idToken["sub"].get<std::string>().empty() || !idToken.value("email", json()).is_string())
            throw std::runtime_error("the ID token's claims do not hold");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quorvane-sync: Google sign-in failed: %s\n", e.what());
        return backToApp({{"error", "sso_failed"}});
    }
    const json verified = idToken.value("email_verified", json(false));
    const bool emailVerified = verified == json(true) || verified == json("true");
    const std::string appCode = newSecret();
    store::inTransaction(db, [&] {
        db.execute("DELETE FROM sso_codes WHERE expires_at <= $1", {now});
        db.execute("INSERT INTO sso_codes (code_hash, app_challenge, provider, subject, email, email_verified, "
                   "expires_at) VALUES ($1, $2, $3, $4, $5, $6, $7)",
                   {hashed(appCode), flow->text(0), std::string(kGoogle), idToken["sub"].get<std::string>(),
                    idToken["email"].get<std::string>(), int64_t(emailVerified ? 1 : 0), now + kAppCodeLifetimeMs});
    });
    return backToApp({{"code", appCode}});
}

json SignOn::exchange(store::Database &db, const json &body)
{
    const std::string code = fields::text(body, "code", 128);
    const std::string verifier = fields::text(body, "verifier", 128, 43);
    json answer;
    std::optional<Refusal> refusal;
    store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        // A code is spent by its first exchange, right or wrong.
        const auto row = db.one(
            "DELETE FROM sso_codes WHERE code_hash = $1 RETURNING app_challenge, provider, subject, "
            "email, email_verified, expires_at",
            {hashed(code)});
        const Refusal invalid(400, "invalid_sso_code", "The sign-in code is unknown, used or expired");
        if (!row || row->integer(5) <= now) {
            refusal = invalid;
            return;
        }
        if (!equalConstantTime(asBytes(challengeOf(verifier)), asBytes(row->text(0)))) {
            refusal = invalid;
            return;
        }
        if (row->integer(4) != 1) {
            refusal = Refusal(403, "email_not_verified", "The provider has not confirmed this address");
            return;
        }
        const std::string provider = row->text(1);
        const std::string subject = row->text(2);
        const std::string email = Accounts::normalizeEmail(row->text(3));
        auto account = db.one(
            "SELECT a.id, a.email, a.state FROM sso_identities i JOIN accounts a ON a.id = i.account_id "
            "WHERE i.provider = $1 AND i.subject = $2",
            {provider, subject});
        if (!account) {
            account = db.one("SELECT id, email, state FROM accounts WHERE email = $1", {email});
            if (account) {
                if (db.one("SELECT 1 FROM sso_identities WHERE provider = $1 AND account_id = $2",
                           {provider, account->text(0)})) {
                    refusal = Refusal(409, "identity_conflict", "This address is linked to another Google account");
                    return;
                }
                // The provider confirmed the address the account proved with its code: the
                // identity is linked. Signing in still takes the password and the Secret Key.
                db.execute(
                    "INSERT INTO sso_identities (provider, subject, account_id, linked_at) VALUES ($1, $2, $3, $4)",
                    {provider, subject, account->text(0), now});
                db.execute("INSERT INTO activity (account_id, at, event, device, method, risk, signals, provider) "
                           "VALUES ($1, $2, 'provider.linked', '', $3, 'low', '[]', $3)",
                           {account->text(0), now, provider});
            }
        }
        if (account) {
            if (account->text(2) == "suspended") {
                refusal = Refusal(403, "account_suspended", "This account is suspended");
                return;
            }
            if (account->text(2) == "deletion_scheduled") {
                refusal = Refusal(403, "deletion_scheduled", "This account is set to be deleted");
                return;
            }
            answer = {{"action", "sign-in"}, {"email", account->text(1)}, {"has_keys", true}};
            return;
        }
        const std::string token = newSecret();
        db.execute("DELETE FROM sso_signups WHERE expires_at <= $1", {now});
        db.execute(
            "INSERT INTO sso_signups (token_hash, provider, subject, email, expires_at) VALUES ($1, $2, $3, $4, $5)",
            {hashed(token), provider, subject, email, now + kSignUpLifetimeMs});
        answer = {{"action", "sign-up"}, {"email", email}, {"has_keys", false}, {"sso_token", token}};
    });
    if (refusal) throw *refusal;
    return answer;
}

json SignOn::pendingSignUp(store::Database &db, const json &body)
{
    const std::string token = fields::text(body, "sso_token", 128);
    const auto row = db.one("SELECT email, expires_at FROM sso_signups WHERE token_hash = $1", {hashed(token)});
    if (!row || row->integer(1) <= _clock.nowMs(db))
        throw Refusal(400, "invalid_sso_code", "The sign-up token is unknown, used or expired");
    return {{"email", row->text(0)}};
}

json SignOn::registerSignUp(store::Database &db, const json &body)
{
    const std::string token = fields::text(body, "sso_token", 128);
    const auto [params, salt, verifier, publicKey, sealedKeyset, escrow, vaultId,
                wrappedVaultKey] = readNewAccountKeys(body, _options.testMode);

    json answer;
    std::optional<Refusal> refusal;
    try {
        store::inTransaction(db, [&] {
            const int64_t now = _clock.nowMs(db);
            // The token is spent by the registration that takes it.
            const auto signUp = db.one("DELETE FROM sso_signups WHERE token_hash = $1 "
                                       "RETURNING provider, subject, email, expires_at",
                                       {hashed(token)});
            if (!signUp || signUp->integer(3) <= now) {
                refusal = Refusal(400, "invalid_sso_code", "The sign-up token is unknown, used or expired");
                return;
            }
            const std::string email = signUp->text(2);
            if (db.one("SELECT 1 FROM accounts WHERE email = $1", {email}))
                throw Refusal(409, "user_already_exists", "An account with this e-mail address exists");
            if (db.one("SELECT 1 FROM sso_identities WHERE provider = $1 AND subject = $2",
                       {signUp->text(0), signUp->text(1)}))
                throw Refusal(409, "identity_conflict", "This Google account is linked to another account");
            if (db.one("SELECT 1 FROM vaults WHERE id = $1", {vaultId}))
                throw Refusal(409, "vault_of_other_account", "This vault belongs to another account");
            const std::string accountId = toHex(randomBytes(16));
            db.execute("INSERT INTO accounts (id, email, state, created_at, auth_salt, auth_verifier, kdf_ops, "
                       "kdf_mem, auth_version, public_key, sealed_keyset) "
                       "VALUES ($1, $2, 'active', $3, $4, $5, $6, $7, 1, $8, $9)",
                       {accountId, email, now, toBase64(salt), toBase64(verifier), int64_t(params.ops),
                        int64_t(params.memBytes), toBase64(publicKey), toBase64(sealedKeyset)});
            db.execute("INSERT INTO vaults (id, kind, owner_account, created_at, revision) "
                       "VALUES ($1, 'personal', $2, $3, 0)",
                       {vaultId, accountId, now});
            db.execute("INSERT INTO vault_members (vault_id, account_id, role, wrapped_key, key_version) "
                       "VALUES ($1, $2, 'owner', $3, 1)",
                       {vaultId, accountId, toBase64(wrappedVaultKey)});
            db.execute("INSERT INTO sso_identities (provider, subject, account_id, linked_at) VALUES ($1, $2, $3, $4)",
                       {signUp->text(0), signUp->text(1), accountId, now});
            db.execute("INSERT INTO activity (account_id, at, event, device, method, risk, signals, provider) "
                       "VALUES ($1, $2, 'provider.linked', '', $3, 'low', '[]', $3)",
                       {accountId, now, signUp->text(0)});
            answer = {{"account_id", accountId}, {"email", email}, {"server_time", now}};
        });
    } catch (const store::ConflictError &) {
        throw Refusal(409, "user_already_exists", "An account with this e-mail address exists");
    }
    if (refusal) throw *refusal;
    return answer;
}

json SignOn::webLink(store::Database &db, const json &body, const SignedIn &who)
{
    const std::string path = fields::text(body, "path", 256);
    // A path on this server's site, never another site's address.
    const bool plain = path.front() == '/' && path.rfind("//", 0) != 0 &&
        std::all_of(path.begin(), path.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f && c != '\\'; });
    if (!plain) throw fields::malformed("\"path\" must be a path on this site");
    const std::string ticket = newSecret();
    store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        db.execute("DELETE FROM web_tickets WHERE expires_at <= $1", {now});
        db.execute("INSERT INTO web_tickets (ticket_hash, account_id, path, expires_at) VALUES ($1, $2, $3, $4)",
                   {hashed(ticket), who.accountId, path, now + kTicketLifetimeMs});
    });
    return {{"path", "/web/v1/open?ticket=" + ticket}, {"server_time", _clock.nowMs(db)}};
}

HttpResponse SignOn::webOpen(store::Database &db, const HttpRequest &request)
{
    const std::string ticket = value(queryOf(request.target), "ticket");
    std::optional<store::Row> row;
    int64_t now = 0;
    store::inTransaction(db, [&] {
        now = _clock.nowMs(db);
        row = db.one("DELETE FROM web_tickets WHERE ticket_hash = $1 RETURNING account_id, path, expires_at",
                     {hashed(ticket)});
    });
    if (!row || row->integer(2) <= now)
        return page(403, "Quorvane", "<p>This link has expired or was used. Open it again from the app.</p>");
    const std::string path = row->text(1);
    if (path != "/account" && path.rfind("/account/", 0) != 0 && path.rfind("/account?", 0) != 0)
        return page(404, "Quorvane", "<p>This page is not on this server.</p>");
    const auto account = db.one("SELECT email, state FROM accounts WHERE id = $1", {row->text(0)});
    if (!account) return page(404, "Quorvane", "<p>This account no longer exists.</p>");
    std::string html = "<h1>Your Quorvane account</h1><p>" + escapedHtml(account->text(0)) + "</p><h2>Devices</h2><ul>";
    for (const auto &d : db.query("SELECT d.name FROM devices d WHERE d.account_id = $1 AND d.removed_at IS NULL "
                                  "ORDER BY d.last_seen DESC, d.id",
                                  {row->text(0)}))
        html += "<li>" + escapedHtml(d.text(0)) + "</li>";
    html += "</ul><h2>Sign-in providers</h2><ul>";
    for (const auto &p :
         db.query("SELECT provider FROM sso_identities WHERE account_id = $1 ORDER BY provider", {row->text(0)}))
        html += "<li>" + escapedHtml(p.text(0)) + "</li>";
    html += "</ul>";
    return page(200, "Quorvane account", html);
}

HttpResponse SignOn::testAuthorize(const HttpRequest &request)
{
    const auto q = queryOf(request.target);
    const std::string redirectUri = value(q, "redirect_uri");
    if (value(q, "client_id") != kTestClientId || redirectUri != publicUrl() + "/portal/v1/auth/google/callback")
        return page(400, "Test provider", "<p>Unknown client or redirect.</p>");
    if (value(q, "response_type") != "code" || value(q, "code_challenge_method") != "S256" ||
        !isBase64Url(value(q, "code_challenge"), 43, 43))
        return redirect(withParameters(redirectUri, {{"error", "invalid_request"}, {"state", value(q, "state")}}));
    std::lock_guard lock(_mutex);
    if (!_identity.error.empty())
        return redirect(withParameters(redirectUri, {{"error", _identity.error}, {"state", value(q, "state")}}));
    const std::string code = newSecret();
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    _providerCodes[code] = {kTestClientId,     redirectUri,     value(q, "code_challenge"), value(q, "nonce"),
                            _identity.subject, _identity.email, _identity.emailVerified,    now + kMinute};
    return redirect(withParameters(redirectUri, {{"code", code}, {"state", value(q, "state")}}));
}

HttpResponse SignOn::testToken(const HttpRequest &request)
{
    const auto form = formFields(request.body);
    const auto refuse = [](const char *error) { return HttpResponse{400, json{{"error", error}}.dump()}; };
    ProviderCode code;
    {
        std::lock_guard lock(_mutex);
        const auto it = _providerCodes.find(value(form, "code"));
        if (it == _providerCodes.end()) return refuse("invalid_grant");
        code = it->second;
        _providerCodes.erase(it);
    }
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    if (value(form, "grant_type") != "authorization_code" || value(form, "client_id") != code.clientId ||
        value(form, "redirect_uri") != code.redirectUri || code.expiresAt <= now ||
        challengeOf(value(form, "code_verifier")) != code.challenge)
        return refuse("invalid_grant");
    const json header{{"alg", "none"}, {"typ", "JWT"}};
    const json claims{{"iss", issuer()},
                      {"aud", code.clientId},
                      {"sub", code.subject},
                      {"email", code.email},
                      {"email_verified", code.emailVerified},
                      {"nonce", code.nonce},
                      {"iat", now / 1000},
                      {"exp", now / 1000 + 600}};
    const auto part = [](const json &j) { return base64Url(asBytes(j.dump())); };
    return HttpResponse{200,
                        json{{"access_token", newSecret()},
                             {"token_type", "Bearer"},
                             {"expires_in", 600},
                             {"id_token", part(header) + "." + part(claims) + "."}}
                            .dump()};
}

void SignOn::placeSignIn(store::Database &db, const json &answer, const std::string &peerAddress) const
{
    if (_places.empty() || !answer.is_object() || !answer.contains("account_id") || !answer["account_id"].is_string() ||
        !answer.contains("server_time") || !answer["server_time"].is_number_integer())
        return;
    store::inTransaction(db, [&] {
        _places.placeActivity(db, answer["account_id"].get<std::string>(), answer["server_time"].get<int64_t>(),
                              peerAddress);
    });
}

} // namespace qvsync
