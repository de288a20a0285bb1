#pragma once

#include "server/service/Accounts.h"
#include "server/service/Api.h"
#include "server/service/Clock.h"
#include "server/service/Places.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace qvsync {

// Signing in with Google (OpenID Connect, authorization code with PKCE, RFC 7636), the web link,
// and the places of sign-ins.
//
// The app opens the browser on /portal/v1/auth/google/start with its PKCE challenge and a
// loopback redirect (RFC 8252); this server runs its own PKCE round trip with the provider
// (authorize, then the token endpoint, whose ID token names the person), and sends the browser
// back to the app's loopback listener with a one-time code. The app trades code and verifier at
// /api/v1/sso/exchange for the account's address: signing in still takes the password and the
// Secret Key. In test mode, when no provider is configured, the server plays the provider itself
// under /test/v1/provider/.
class SignOn {
public:
    struct Options {
        bool testMode = false;
        // The server's own base address as browsers reach it (the provider's redirect, the web
        // link); in test mode the loopback address it listens on when not set.
        std::string publicUrl;
        std::string googleClientId;
        std::string googleClientSecret;
        std::string googleAuthorizeUrl = "https://accounts.google.com/o/oauth2/v2/auth";
        std::string googleTokenUrl = "https://oauth2.googleapis.com/token";
        std::string googleIssuer = "https://accounts.google.com";
        // The table of places (Places); none when empty.
        std::string placesFile;
    };

    SignOn(Options options, Clock clock);

    void setPublicUrl(const std::string &url);
    bool googleOffered() const;
    // The table of places (empty without one).
    const Places &places() const { return _places; }

    // The answer for a path of this part, or none for another path.
    std::optional<HttpResponse> route(store::Database &db, const HttpRequest &request, Accounts &accounts);
    // After a sign-in or a registration answered `answer`: the place of its activity.
    void placeSignIn(store::Database &db, const nlohmann::json &answer, const std::string &peerAddress) const;

private:
    struct ProviderCode {
        std::string clientId, redirectUri, challenge, nonce, subject, email;
        bool emailVerified = true;
        int64_t expiresAt = 0;
    };
    struct TestIdentity {
        std::string subject = "test-subject", email = "person@example.com", error;
        bool emailVerified = true;
    };

    HttpResponse start(store::Database &db, const HttpRequest &request);
    HttpResponse callback(store::Database &db, const HttpRequest &request);
    nlohmann::json exchange(store::Database &db, const nlohmann::json &body);
    // The address of a sign-up token, without spending it.
    nlohmann::json pendingSignUp(store::Database &db, const nlohmann::json &body);
    // The account of a sign-up token, made as a registration with a mailed code is, the Google
    // identity linked to it. No device is signed in: the client signs in right after.
    nlohmann::json registerSignUp(store::Database &db, const nlohmann::json &body);
    nlohmann::json webLink(store::Database &db, const nlohmann::json &body, const SignedIn &who);
    HttpResponse webOpen(store::Database &db, const HttpRequest &request);
    HttpResponse testAuthorize(const HttpRequest &request);
    HttpResponse testToken(const HttpRequest &request);
    std::string publicUrl() const;
    std::string clientId() const;
    std::string authorizeUrl() const;
    std::string tokenUrl() const;
    std::string issuer() const;

    Options _options;
    Clock _clock;
    Places _places;
    mutable std::mutex _mutex;
    std::string _publicUrl;
    // The test provider's state: in memory, as a provider's own.
    TestIdentity _identity;
    std::map<std::string, ProviderCode> _providerCodes;
};

} // namespace qvsync
