#pragma once

#include "server/service/Accounts.h"
#include "server/service/Recovery.h"
#include "server/service/Reports.h"
#include "server/service/Sends.h"
#include "server/service/Shares.h"
#include "server/service/Sync.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qvsync {

class SignOn;

struct HttpRequest {
    std::string method; // "GET", "POST", ...
    std::string target; // path and query
    std::string authorization;
    std::string body;
    std::string peerAddress;
    bool peerIsLoopback = false;
    // The Accept header: "application/octet-stream" or "text/plain" asks for a sealed copy alone,
    // as its bytes or as their base64.
    std::string accept;
    // The Content-Type header: "application/octet-stream" sends a new copy's bytes as they are.
    std::string contentType;

    std::string path() const { return target.substr(0, target.find('?')); }
};

struct HttpResponse {
    HttpResponse() = default;
    HttpResponse(int status, std::string body) : status(status), body(std::move(body)) { }
    int status = 200;
    // Bytes sent before `body`, shared with other answers (a pull page), so that they are
    // neither copied nor encoded again for each request.
    std::shared_ptr<const std::string> shared;
    // Bytes sent after `shared` and before `body`, kept alive by what `shared` belongs to (the
    // items of a page that are sent from where they are held).
    std::vector<std::string_view> pieces;
    std::string body; // JSON
    std::string contentType = "application/json";
    std::string location; // where a redirect (303) sends the browser
    // Test mode: the request was applied and its answer is lost (the connection closes unanswered).
    bool lost = false;
};

// Takes a request's answer; called once, from any thread.
using Respond = std::function<void(HttpResponse)>;

// The request router: paths to operations, JSON in and out, refusals to error bodies. It knows
// nothing of sockets; the network front end hands it whole requests on its worker threads.
class Api {
public:
    struct Options {
        bool testMode = false;
        std::string version = "0.1.0";
        // The server's keys, kept outside the database (made at the first start).
        std::string keysFile = "quorvane-sync.keys";
        // The operator's file of the latest releases (Releases.h); none: no release is named.
        std::string releaseFile;
        // Bytes a shared terminal may relay in all before it ends with "data_limit".
        uint64_t shareDataLimit = 4ull << 30;
        // The mailbox's limits.
        Sends::Options sends;
    };
    Api(Options options, std::shared_ptr<store::Pool> pool);

    // The server's keys (the outbox's mails are sealed under one).
    const std::shared_ptr<const ServerKeys> &keys() const { return _accounts.keys(); }

    HttpResponse handle(const HttpRequest &request);
    // The same, answered through `respond`: a push that waits for its turn at a vault is
    // answered later, by the request that applies it, and holds no thread meanwhile.
    void handle(const HttpRequest &request, const Respond &respond);
    // Where sign-in steps' write transactions run (Accounts::setSignInWrites).
    void setSignInWrites(Accounts::Runner run) { _accounts.setSignInWrites(std::move(run)); }
    // Single sign-on, the web link and the places of sign-ins (SignOn), when set.
    void setSignOn(std::shared_ptr<SignOn> signOn) { _signOn = std::move(signOn); }
    // The vault watch (`/api/v1/watch`): the vaults the bearer's account is a member of, or the
    // refusal to answer the upgrade with.
    // The account and the session's token hash come with them.
    struct WatchAccess {
        std::set<std::string> vaults;
        std::string accountId;
        std::string session;
    };
    std::variant<WatchAccess, HttpResponse> authorizeWatch(const HttpRequest &request);
    // The relay of shared terminals, whose sockets the front end serves.
    Shares &shares() { return *_shares; }
    // Whether a request is a step of signing in (its start or its finish): an exponentiation in
    // the group that anyone may ask for without a session, which the front end runs apart from
    // the signed-in devices' requests.
    static bool isSignInStep(const HttpRequest &request);
    // The body of a refusal, as the front end also sends for requests it turns down itself
    // (too large, not HTTP).
    static HttpResponse refusal(int status, const std::string &code, const std::string &detail,
                                const std::string &ref = {});

private:
    // The answer, or nothing when it was left to `respond` (only ever given with one).
    std::optional<HttpResponse> route(store::Database &db, const HttpRequest &request, const Respond *respond);
    std::optional<HttpResponse> routeShares(store::Database &db, const HttpRequest &request, const Caller &caller);
    // The refusal that a failure is answered with.
    static HttpResponse failureAnswer(const HttpRequest &request, std::exception_ptr failure);
    // Test mode: the answer of the next request of the path armed by /test/v1/lose-answer is lost.
    void loseIfArmed(const HttpRequest &request, HttpResponse &answer);

    Options _options;
    std::shared_ptr<store::Pool> _pool;
    Accounts _accounts;
    Recovery _recovery;
    Sync _sync;
    Clock _clock;
    Reports _reports;
    std::shared_ptr<SignOn> _signOn;
    std::unique_ptr<Shares> _shares;
    std::mutex _loseMutex;
    std::string _loseAnswerOf;
};

} // namespace qvsync
