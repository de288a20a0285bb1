#pragma once

// Signs one hop's user in (RFC 4252): tries the ways it was given, in their order, among those the
// server still offers: keys and certificates, the password, keyboard-interactive rounds (RFC 4256)
// answered by the app, and device keys whose signatures the app makes (DeviceKeyAgent). A server
// that asks for more than one way (partial success) gets the following ways in turn. Without a
// saved password, a server that takes passwords gets one the app asks the user for, last.

#include "zelvik/transport/SessionEvents.h"
#include "zelvik/transport/ssh/QuestionRouter.h"
#include "zelvik/transport/ssh/SshOpenConfig.h"

#include <optional>
#include <string>

struct ssh_session_struct;

namespace zelvik::ssh {

struct SessionContext;

class Authenticator final {
public:
    Authenticator(ssh_session_struct *session, const SshHopConfig &hop, bool viaJump, SessionContext &context)
        : _session(session), _hop(hop), _viaJump(viaJump), _context(context)
    { }

    // Returns when the server accepted the user; throws ConnectError otherwise.
    void run();

private:
    enum class Outcome { success, partial, denied, skipped };

    Outcome tryPassword(const PasswordAuth &auth);
    Outcome tryAskedPassword();
    // Asks the app through the listener; none when no one can be asked.
    std::optional<QuestionRouter::PromptAnswers> ask(transport::PromptRequest request);
    Outcome tryKey(const transport::SecretText &pem, const std::optional<transport::SecretText> &passphrase,
                   const std::string *certificate);
    Outcome tryKeyboardInteractive();
    Outcome tryDeviceKey(const DeviceKeyAuth &auth);
    Outcome outcomeOf(int rc);
    void reportBanner();
    std::string methodNames() const;

    ssh_session_struct *_session;
    const SshHopConfig &_hop;
    bool _viaJump;
    SessionContext &_context;
    int _methods = 0;
    bool _bannerShown = false;
    bool _keyUnreadable = false;
    bool _keyRoundsRefused = false; // a stored key asked for more derivation rounds than we run
    bool _promptRefused = false;
    bool _promptAnswered = false;
    bool _passwordDenied = false;
    bool _deviceKeyUnsigned = false;
};

} // namespace zelvik::ssh
