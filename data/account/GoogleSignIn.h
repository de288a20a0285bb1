#pragma once

#include "core_api/wire/records/TeamRecords.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace account {

enum class SsoProvider { google, apple };

// How a single sign-on run failed: "cancelled", "timeout", the provider's own error, or the sync
// server's refusal code.
class SsoFailed : public std::runtime_error {
public:
    explicit SsoFailed(const QString &code);
    const QString &code() const { return _code; }

private:
    QString _code;
};

// The PKCE pair of one browser sign-in (RFC 7636, method S256): 32 random bytes as base64url, and
// the SHA-256 of that text as base64url, both without padding.
struct Pkce {
    QString verifier;
    QString challenge;
    static Pkce random();
    static QString challengeOf(const QString &verifier);
};

// 24 random bytes as base64url without padding: what the callback must bring back as "state".
QString newAppState();

// The web site's Google start page for one run.
QUrl startUrl(const QString &site, const Pkce &pkce, const QString &redirect, const QString &appState);

// Google sign-in from the desktop: the system browser opens the site's start page with a PKCE
// challenge and a redirect to a one-shot listener on 127.0.0.1 (RFC 8252); the listener takes the
// code; the core trades code and verifier for the account's identity.
class GoogleSignIn {
public:
    struct Hooks {
        QString server; // the sync server's base address
        QString site;   // the web site's base address (the start page)
        // Opens the system browser; throws when it cannot.
        std::function<void(const QUrl &)> openBrowser;
        // The core's trade (team.ssoExchange).
        std::function<QCoro::Task<wire::SsoAnswer>(std::string server, std::string code, std::string verifier)>
            exchange;
        int timeoutMs = 300'000;
    };

    // True when the sync server offers Google sign-in; never fails.
    static QCoro::Task<bool> providerAvailable(QString server);
    static QCoro::Task<wire::SsoAnswer> signInWithGoogle(Hooks hooks);
    // The code of one browser round trip (internal to a run; public for its tests).
    static QCoro::Task<QString> loopbackCode(Pkce pkce, Hooks hooks);
    // Fails every pending wait with "cancelled".
    static void cancelPendingSignIn();
    // Matching callbacks that reached a pending wait, since the process started.
    static int loopbackCallbacks();
};

// The text shown for a failed run; `code` is the SsoFailed code, the refusal code of the core's
// error, or empty when there is no error. `language` is the app's ("en", "es", "fr", "it").
QString ssoProblemText(const QString &language, SsoProvider provider, const QString &code);
// The code ssoProblemText takes for an error of a run.
QString ssoFailureCode(const std::exception *error);

} // namespace account
