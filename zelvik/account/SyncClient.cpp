#include "zelvik/account/SyncClient.h"

#include "zelvik/account/DeferredSignOut.h"

#include "zelvik/account/AccountLink.h"
#include "zelvik/account/CurlLibrary.h"

#include "core_api/accountcrypto/AuthKdf.h"
#include "core_api/accountcrypto/JsonText.h"

#include <nlohmann/json.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <memory>
#include <regex>

namespace zelvik::account {

namespace {

constexpr size_t kMaxAnswerBytes = 8u << 20;
// A kept connection idle for longer is not used again: the server drops idle connections after
// 60 seconds, and one it is dropping just then would cost a POST its answer.
constexpr long kMaxIdleSeconds = 30;

} // namespace

// Server text reaches the app's error texts: control characters (C0, DEL, C1) and the marks
// that reorder text on screen (Unicode bidi controls, line and paragraph separators) are
// removed, so that a detail cannot forge lines or disguise what it says.
std::string cleanServerText(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) continue;
        const auto next = [&](size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0; };
        if (c == 0xc2 && next(1) >= 0x80 && next(1) <= 0x9f) { // U+0080..U+009F
            i += 1;
            continue;
        }
        if (c == 0xd8 && next(1) == 0x9c) { // U+061C arabic letter mark
            i += 1;
            continue;
        }
        if (c == 0xe2 && next(1) == 0x80 &&
            ((next(2) >= 0x8e && next(2) <= 0x8f) || (next(2) >= 0xa8 && next(2) <= 0xae))) {
            i += 2; // U+200E, U+200F, U+2028..U+202E
            continue;
        }
        if (c == 0xe2 && next(1) == 0x81 && next(2) >= 0xa6 && next(2) <= 0xa9) {
            i += 2; // U+2066..U+2069
            continue;
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}

namespace {

std::string clean(std::string_view text) { return cleanServerText(text); }

// A code is one field of the error line.
std::string cleanCode(std::string_view text)
{
    std::string out = clean(text);
    std::replace(out.begin(), out.end(), '|', '_');
    return out;
}

bool isLoopbackHost(const std::string &host)
{
    return host == "localhost" || host == "[::1]" || std::regex_match(host, std::regex(R"(127\.\d+\.\d+\.\d+)"));
}

struct Collected {
    std::string *out;
    const CurlLibrary *curl;
    CURL *handle;
};

size_t collect(char *data, size_t size, size_t count, void *target)
{
    const auto *collected = static_cast<const Collected *>(target);
    std::string *out = collected->out;
    const size_t n = size * count;
    if (out->size() + n > kMaxAnswerBytes) return 0; // ends the transfer with a write error
    // Room for a whole answer of megabytes at once, rather than grown and copied piece by piece.
    curl_off_t length = -1;
    if (out->empty() &&
        collected->curl->easyGetinfo(collected->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length > 0 && static_cast<uint64_t>(length) <= kMaxAnswerBytes)
        out->reserve(static_cast<size_t>(length));
    out->append(data, n);
    return n;
}

} // namespace

struct SyncClient::Connection {
    std::unique_ptr<CURL, CurlEasyCleanup> handle;
    int opened = 0;
    // Per request: how often libcurl got the request ready on a connection, and whether it may
    // do so again after the first connection died without an answer.
    int attempts = 0;
    bool replayable = false;
    bool replayRefused = false;

    static int beforeSending(void *self, char *, char *, int, int)
    {
        auto *c = static_cast<Connection *>(self);
        if (++c->attempts > 1 && !c->replayable) {
            c->replayRefused = true;
            return CURL_PREREQFUNC_ABORT;
        }
        return CURL_PREREQFUNC_OK;
    }
    static curl_socket_t openSocket(void *self, curlsocktype, curl_sockaddr *address)
    {
        ++static_cast<Connection *>(self)->opened;
        return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    }
};

SyncError::SyncError(int status, const std::string &code, const std::string &detail, const std::string &ref,
                     const std::string &subject)
    : Refusal(status, cleanCode(code), clean(detail), clean(ref), cleanCode(subject))
{ }

SyncClient::SyncClient(std::string_view server)
{
    std::string base(server);
    while (!base.empty() && (base.back() == '/' || base.back() == ' ')) base.pop_back();
    while (!base.empty() && base.front() == ' ') base.erase(0, 1);
    std::smatch m;
    if (!std::regex_match(base, m, std::regex(R"((https?)://(\[[0-9a-fA-F:]+\]|[A-Za-z0-9.-]+)(:\d{1,5})?(/[^?#]*)?)")))
        throw SyncError(0, "invalid_server", "The sync server address is not an http(s) address");
    // Session tokens and sealed items do not cross a network in the clear.
    if (m[1] == "http" && !isLoopbackHost(m[2].str()))
        throw SyncError(0, "invalid_server", "The sync server address must start with https://");
    _base = base;
    _connection = std::make_unique<Connection>();
}

SyncClient::~SyncClient() = default;

int SyncClient::connectionsOpened() const { return _connection->opened; }

nlohmann::json SyncClient::post(std::string_view path, const nlohmann::json &body, const std::string &token) const
{
    const std::string text = qvsync::jsonText(body);
    return request("POST", path, &text, token);
}

nlohmann::json SyncClient::postText(std::string_view path, const std::string &body, const std::string &token,
                                    const char *contentType) const
{
    return request("POST", path, &body, token, nullptr, "application/json", contentType);
}

nlohmann::json SyncClient::get(std::string_view path, const std::string &token) const
{
    return request("GET", path, nullptr, token);
}

std::string SyncClient::getText(std::string_view path, const std::string &token, const char *accept,
                                std::string *contentType) const
{
    std::string text;
    request("GET", path, nullptr, token, &text, accept, "application/json", contentType);
    return text;
}

nlohmann::json SyncClient::request(const char *method, std::string_view path, const std::string *body,
                                   const std::string &token, std::string *text, const char *accept,
                                   const char *contentType, std::string *answerType) const
{
    // A sign-out this server did not hear before goes first, at this connection.
    DeferredSignOut::sendFor(_base);
    const CurlLibrary *curl = nullptr;
    try {
        curl = &curlLibrary();
    } catch (const std::exception &error) {
        throw SyncError(0, "network", std::string("The HTTP client could not start: ") + error.what());
    }
    Connection &connection = *_connection;
    if (!connection.handle) connection.handle.reset(curl->easyInit());
    if (!connection.handle) throw SyncError(0, "network", "The HTTP client could not start");
    // The options start afresh for every request; the open connection stays in the handle.
    CURL *c = connection.handle.get();
    curl->easyReset(c);
    const std::string url = _base + std::string(path);
    std::string answer;
    char error[CURL_ERROR_SIZE] = {};
    const std::string acceptHeader = std::string("Accept: ") + accept;
    curl_slist *headers = curl->slistAppend(nullptr, acceptHeader.c_str());
    const std::string typeHeader = std::string("Content-Type: ") + contentType;
    if (body) headers = curl->slistAppend(headers, typeHeader.c_str());
    // No "Expect: 100-continue" round trip before larger bodies.
    headers = curl->slistAppend(headers, "Expect:");
    std::string authorization;
    if (!token.empty()) {
        authorization = "Authorization: Bearer " + token;
        headers = curl->slistAppend(headers, authorization.c_str());
    }
    std::unique_ptr<curl_slist, CurlSlistFree> headerList(headers);
    curl->easySetopt(c, CURLOPT_URL, url.c_str());
    curl->easySetopt(c, CURLOPT_CUSTOMREQUEST, method);
    if (body) {
        curl->easySetopt(c, CURLOPT_POSTFIELDS, body->data());
        curl->easySetopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    curl->easySetopt(c, CURLOPT_HTTPHEADER, headers);
    curl->easySetopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl->easySetopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl->easySetopt(c, CURLOPT_NOSIGNAL, 1L);
    curl->easySetopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
    curl->easySetopt(c, CURLOPT_TIMEOUT, 60L);
    curl->easySetopt(c, CURLOPT_MAXAGE_CONN, kMaxIdleSeconds);
    curl->easySetopt(c, CURLOPT_WRITEFUNCTION, collect);
    Collected collected{&answer, curl, c};
    curl->easySetopt(c, CURLOPT_WRITEDATA, &collected);
    curl->easySetopt(c, CURLOPT_ERRORBUFFER, error);
    curl->easySetopt(c, CURLOPT_USERAGENT, "Quorvane");
    curl->easySetopt(c, CURLOPT_OPENSOCKETFUNCTION, &Connection::openSocket);
    curl->easySetopt(c, CURLOPT_OPENSOCKETDATA, &connection);
    // libcurl sends a request again on a new connection when a reused one closed before any
    // byte of the answer came; that is safe for reads only.
    connection.attempts = 0;
    connection.replayable = std::string_view(method) == "GET";
    connection.replayRefused = false;
    curl->easySetopt(c, CURLOPT_PREREQFUNCTION, &Connection::beforeSending);
    curl->easySetopt(c, CURLOPT_PREREQDATA, &connection);
    const CURLcode rc = curl->easyPerform(c);
    if (rc != CURLE_OK && connection.replayRefused)
        throw SyncError(0, "network",
                        "The connection to the sync server closed before it answered; the request may have been "
                        "applied and was not sent again");
    if (rc != CURLE_OK) throw SyncError(0, "network", *error ? error : curl->easyStrerror(rc));
    long status = 0;
    curl->easyGetinfo(c, CURLINFO_RESPONSE_CODE, &status);

    if (text && status == 200) {
        *text = std::move(answer);
        if (answerType) {
            const char *type = nullptr;
            curl->easyGetinfo(c, CURLINFO_CONTENT_TYPE, &type);
            *answerType = type ? type : "";
        }
        return nullptr;
    }
    const nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
    if (status >= 400) {
        if (parsed.is_object() && parsed.contains("error") && parsed["error"].is_object()) {
            const auto &e = parsed["error"];
            const auto field = [&](const char *name) {
                return e.contains(name) && e[name].is_string() ? e[name].get<std::string>() : std::string();
            };
            const std::string ref = field("ref");
            // The session this device holds was ended by the server (signed out from another
            // device): the device is no longer linked, and keeps what a wipe check needs.
            if (status == 401 && field("code") == "unauthorized" && !token.empty())
                AccountLink::signedOutByServer(token);
            if (status == 401 && field("code") == "account_deleted" && !token.empty())
                AccountLink::deletedByServer(token);
            throw SyncError(static_cast<int>(status), field("code").empty() ? "server_error" : field("code"),
                            field("detail"), std::regex_match(ref, std::regex(R"(QV-\d{4})")) ? ref : std::string());
        }
        throw SyncError(static_cast<int>(status), "server_error",
                        "The sync server answered with status " + std::to_string(status));
    }
    if (status != 200 || !parsed.is_object())
        throw SyncError(static_cast<int>(status), "bad_answer", "The sync server's answer is not understood");
    return parsed;
}

qvsync::KdfParams leastCost(const SyncClient &client)
{
    if (client.base().starts_with("http://")) {
        const nlohmann::json info = client.get("/api/v1/server");
        if (info.value("test_mode", false)) return qvsync::KdfParams::light();
    }
    return qvsync::KdfParams::standard();
}

} // namespace zelvik::account
