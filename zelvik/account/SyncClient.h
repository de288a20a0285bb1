#pragma once

#include "zelvik/Refusal.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qvsync {
struct KdfParams;
}

namespace zelvik::account {

// Text from the server without control characters and bidi marks, fit to be shown.
std::string cleanServerText(std::string_view text);

// A failure of a request to the sync server, status 0 for a failure on this device ("network"
// when the server could not be reached); its fields are cleaned as server text.
class SyncError : public Refusal {
public:
    SyncError(int status, const std::string &code, const std::string &detail, const std::string &ref = {},
              const std::string &subject = {});
};

// The core's client of quorvane-sync: JSON over HTTPS through libcurl (certificates checked
// against the system's store). Plain HTTP only to a loopback address. One request at a time per
// object. An object keeps its connection open between requests (HTTP/1.1 keep-alive), so a sync
// pass of many pulls and pushes pays for one connection and one TLS handshake. A connection
// the server closed meanwhile is replaced before the next request; a request the connection
// died under before any answer is sent again only when it is a GET: a POST (a push) may have
// been applied, and fails as a network error instead.
class SyncClient {
public:
    // Throws SyncError "invalid_server" unless `server` is an https:// address, or an http://
    // address of this machine.
    explicit SyncClient(std::string_view server);
    ~SyncClient();
    SyncClient(const SyncClient &) = delete;
    SyncClient &operator=(const SyncClient &) = delete;

    nlohmann::json post(std::string_view path, const nlohmann::json &body, const std::string &token = {}) const;
    nlohmann::json get(std::string_view path, const std::string &token = {}) const;
    // The answer's text as it came, asked for as `accept` (with `contentType`, the type it came
    // as); failures are read as for get().
    std::string getText(std::string_view path, const std::string &token, const char *accept,
                        std::string *contentType = nullptr) const;
    // A body in a form of the server's own rather than JSON, sent as `contentType`; the answer
    // is read as for post().
    nlohmann::json postText(std::string_view path, const std::string &body, const std::string &token,
                            const char *contentType) const;

    const std::string &base() const { return _base; }
    // The connections this object has opened so far.
    int connectionsOpened() const;

private:
    struct Connection;
    // With `text`, a good answer is moved there as it came instead of read as JSON.
    nlohmann::json request(const char *method, std::string_view path, const std::string *body, const std::string &token,
                           std::string *text = nullptr, const char *accept = "application/json",
                           const char *contentType = "application/json", std::string *answerType = nullptr) const;
    std::string _base;
    std::unique_ptr<Connection> _connection;
};

// The least password-derivation cost this device uses and accepts from `client`'s server: the
// light one only for a server in test mode, which is only ever on loopback (the server refuses the
// mode elsewhere, and plain HTTP reaches nothing else), where it keeps tests fast.
qvsync::KdfParams leastCost(const SyncClient &client);

} // namespace zelvik::account
