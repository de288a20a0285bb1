#include "zelvik/transport/ssh/Authenticator.h"

#include "zelvik/transport/ConnectError.h"
#include "zelvik/transport/SessionInbox.h"
#include "zelvik/transport/SessionListener.h"
#include "zelvik/transport/ssh/DeviceKeyAgent.h"
#include "zelvik/transport/ssh/ErrorTexts.h"
#include "zelvik/transport/ssh/KeyRounds.h"
#include "zelvik/transport/ssh/QuestionRouter.h"
#include "zelvik/transport/ssh/SessionContext.h"

#include <libssh/libssh.h>

#include <sstream>
#include <string.h>

namespace zelvik::ssh {

using transport::ConnectError;
using transport::PromptRequest;
using transport::SessionCancelled;

namespace {

struct KeyFree {
    void operator()(ssh_key key) const { ssh_key_free(key); }
};
using KeyPtr = std::unique_ptr<ssh_key_struct, KeyFree>;

void wipe(std::string &secret)
{
    explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

} // namespace

void Authenticator::run()
{
    _context.listener.onStage("Authenticating as " + _hop.username + " on " + _hop.address);
    int rc = ssh_userauth_none(_session, nullptr);
    reportBanner();
    if (rc == SSH_AUTH_SUCCESS) return;
    if (rc == SSH_AUTH_ERROR) {
        if (_context.inbox.closeRequested()) throw SessionCancelled{};
        throw ConnectError(std::string("The server closed the connection while signing in: ") +
                           ssh_get_error(_session));
    }
    _methods = ssh_userauth_list(_session, nullptr);

    bool passwordGiven = false;
    for (const SshAuth &auth : _hop.auths) {
        Outcome outcome = Outcome::skipped;
        if (const auto *password = std::get_if<PasswordAuth>(&auth)) {
            passwordGiven = true;
            outcome = tryPassword(*password);
        } else if (const auto *key = std::get_if<KeyAuth>(&auth)) {
            outcome = tryKey(key->pem, key->passphrase, nullptr);
        } else if (const auto *cert = std::get_if<CertificateAuth>(&auth)) {
            outcome = tryKey(cert->pem, cert->passphrase, &cert->certificate);
        } else if (std::holds_alternative<KeyboardInteractiveAuth>(auth)) {
            outcome = tryKeyboardInteractive();
        } else if (const auto *device = std::get_if<DeviceKeyAuth>(&auth)) {
            outcome = tryDeviceKey(*device);
        }
        reportBanner();
        if (outcome == Outcome::success) return;
        if (outcome == Outcome::partial) _methods = ssh_userauth_list(_session, nullptr);
    }
    // As OpenSSH does: with no saved password, a server that takes passwords gets one the user
    // types, unless the user already answered (or refused) its keyboard-interactive questions.
    if (!passwordGiven && !_promptAnswered && !_promptRefused) {
        const Outcome outcome = tryAskedPassword();
        reportBanner();
        if (outcome == Outcome::success) return;
    }

    std::string text = std::string(ErrorTexts::authenticationFailed) + " for " + _hop.username + " on " + _hop.address;
    if (_keyRoundsRefused) {
        text += std::string(": ") + std::string(ErrorTexts::tooManyKeyRounds);
    } else if (_keyUnreadable) {
        text += ": private key not valid (it cannot be read, or its passphrase is wrong)";
    } else if (_deviceKeyUnsigned) {
        text += ": the device key gave no signature";
    } else if (_passwordDenied) {
        // Named before the questions that may have followed: it is what the user can mend.
        text += ": the password was not accepted";
    } else if (_promptRefused) {
        text += ": the sign-in questions were not answered";
    } else {
        text += ": the server accepted none of the ways offered (it takes " + methodNames() + ")";
    }
    throw ConnectError(text);
}

Authenticator::Outcome Authenticator::outcomeOf(int rc)
{
    switch (rc) {
    case SSH_AUTH_SUCCESS:
        return Outcome::success;
    case SSH_AUTH_PARTIAL:
        return Outcome::partial;
    case SSH_AUTH_DENIED:
        return Outcome::denied;
    default:
        if (_context.inbox.closeRequested()) throw SessionCancelled{};
        throw ConnectError(std::string("The server closed the connection while signing in: ") +
                           ssh_get_error(_session));
    }
}

Authenticator::Outcome Authenticator::tryPassword(const PasswordAuth &auth)
{
    if (!(_methods & SSH_AUTH_METHOD_PASSWORD)) return Outcome::skipped;
    const Outcome outcome = outcomeOf(ssh_userauth_password(_session, nullptr, auth.password.c_str()));
    if (outcome == Outcome::denied) _passwordDenied = true;
    return outcome;
}

Authenticator::Outcome Authenticator::tryAskedPassword()
{
    if (!(_methods & SSH_AUTH_METHOD_PASSWORD)) return Outcome::skipped;
    PromptRequest request;
    request.prompts.push_back({"Password:", false});
    std::optional<QuestionRouter::PromptAnswers> answers = ask(std::move(request));
    if (!answers) return Outcome::skipped; // nobody could be asked
    if (!*answers || (*answers)->size() != 1) {
        if (*answers) {
            for (std::string &answer : **answers) wipe(answer);
        }
        _promptRefused = true;
        return Outcome::denied;
    }
    std::string &password = (**answers)[0];
    const int rc = ssh_userauth_password(_session, nullptr, password.c_str());
    wipe(password);
    const Outcome outcome = outcomeOf(rc);
    if (outcome == Outcome::denied) _passwordDenied = true;
    return outcome;
}

std::optional<QuestionRouter::PromptAnswers> Authenticator::ask(transport::PromptRequest request)
{
    auto pending = _context.router.open(QuestionRouter::Kind::prompts, _context.inbox);
    request.requestId = pending->requestId();
    request.origin = _hop.address;
    request.viaJump = _viaJump;
    if (!_context.listener.onPromptRequest(request)) {
        _context.router.close(pending->requestId());
        return std::nullopt;
    }
    return std::get<QuestionRouter::PromptAnswers>(_context.router.wait(pending, _context.inbox));
}

Authenticator::Outcome Authenticator::tryKey(const transport::SecretText &pem,
                                             const std::optional<transport::SecretText> &passphrase,
                                             const std::string *certificate)
{
    if (!(_methods & SSH_AUTH_METHOD_PUBLICKEY)) return Outcome::skipped;
    // libssh would run every derivation round a stored key asks for before it signs anything.
    if (asksTooManyRounds(pem.view())) {
        _keyRoundsRefused = true;
        return Outcome::skipped;
    }
    ssh_key raw = nullptr;
    if (ssh_pki_import_privkey_base64(pem.c_str(), passphrase ? passphrase->c_str() : nullptr, nullptr, nullptr,
                                      &raw) != SSH_OK ||
        raw == nullptr) {
        _keyUnreadable = true;
        return Outcome::skipped;
    }
    KeyPtr key(raw);
    if (certificate != nullptr) {
        std::istringstream in(*certificate);
        std::string type, base64;
        in >> type >> base64;
        ssh_key cert = nullptr;
        if (base64.empty() ||
            ssh_pki_import_cert_base64(base64.c_str(), ssh_key_type_from_name(type.c_str()), &cert) != SSH_OK) {
            _keyUnreadable = true;
            return Outcome::skipped;
        }
        KeyPtr certKey(cert);
        if (ssh_pki_copy_cert_to_privkey(certKey.get(), key.get()) != SSH_OK) {
            _keyUnreadable = true;
            return Outcome::skipped;
        }
    }
    return outcomeOf(ssh_userauth_publickey(_session, nullptr, key.get()));
}

Authenticator::Outcome Authenticator::tryKeyboardInteractive()
{
    if (!(_methods & SSH_AUTH_METHOD_INTERACTIVE)) return Outcome::skipped;
    int rc = ssh_userauth_kbdint(_session, nullptr, nullptr);
    while (rc == SSH_AUTH_INFO) {
        const int count = ssh_userauth_kbdint_getnprompts(_session);
        if (count > 0) {
            PromptRequest request;
            if (const char *name = ssh_userauth_kbdint_getname(_session)) request.name = name;
            if (const char *text = ssh_userauth_kbdint_getinstruction(_session)) request.instructions = text;
            for (int i = 0; i < count; ++i) {
                char echo = 0;
                const char *prompt = ssh_userauth_kbdint_getprompt(_session, static_cast<unsigned>(i), &echo);
                request.prompts.push_back({prompt ? prompt : "", echo != 0});
            }
            QuestionRouter::PromptAnswers answers = ask(std::move(request)).value_or(std::nullopt);
            if (!answers || answers->size() != static_cast<size_t>(count)) {
                // No answer is a refusal; the server learns nothing and the round is abandoned.
                if (answers) {
                    for (std::string &answer : *answers) wipe(answer);
                }
                _promptRefused = true;
                return Outcome::denied;
            }
            for (int i = 0; i < count; ++i) {
                ssh_userauth_kbdint_setanswer(_session, static_cast<unsigned>(i), (*answers)[i].c_str());
                wipe((*answers)[i]);
            }
            _promptAnswered = true;
        }
        rc = ssh_userauth_kbdint(_session, nullptr, nullptr);
    }
    return outcomeOf(rc);
}

Authenticator::Outcome Authenticator::tryDeviceKey(const DeviceKeyAuth &auth)
{
    if (!(_methods & SSH_AUTH_METHOD_PUBLICKEY)) return Outcome::skipped;
    DeviceKeyAgent agent(auth, _hop.username + "@" + _hop.address, _context);
    if (!agent.attach(_session)) {
        _keyUnreadable = true;
        return Outcome::skipped;
    }
    const int rc = ssh_userauth_agent(_session, nullptr);
    // libssh reports an agent that gave no signature as an error of the sign-in, though the
    // connection is intact: that is this way refused, and the next one may follow.
    if (rc == SSH_AUTH_ERROR && ssh_is_connected(_session) && !_context.inbox.closeRequested()) {
        _deviceKeyUnsigned = true;
        return Outcome::denied;
    }
    return outcomeOf(rc);
}

void Authenticator::reportBanner()
{
    if (_bannerShown) return;
    if (char *banner = ssh_get_issue_banner(_session)) {
        _bannerShown = true;
        std::string text(banner);
        ssh_string_free_char(banner);
        if (!text.empty()) _context.listener.onBanner(_hop.address, text);
    }
}

std::string Authenticator::methodNames() const
{
    std::string names;
    auto add = [&](int bit, const char *name) {
        if (!(_methods & bit)) return;
        if (!names.empty()) names += ", ";
        names += name;
    };
    add(SSH_AUTH_METHOD_PUBLICKEY, "publickey");
    add(SSH_AUTH_METHOD_PASSWORD, "password");
    add(SSH_AUTH_METHOD_INTERACTIVE, "keyboard-interactive");
    add(SSH_AUTH_METHOD_HOSTBASED, "hostbased");
    add(SSH_AUTH_METHOD_GSSAPI_MIC, "gssapi-with-mic");
    return names.empty() ? "nothing" : names;
}

} // namespace zelvik::ssh
