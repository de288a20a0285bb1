#pragma once

#include "core_api/wire/records/EnrolRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Signing a new device in from a signed-in one (server/PROTOCOL.md, "Signing a device in from
// another"). The new device holds an X25519 pair and a binding per attempt, whose hash is the
// code it shows; the approving device checks that the key and binding the server hands it make
// the code the person typed, and seals to that key the Secret Key, the personal vault's key and a
// one-use grant. Attempts live in this process only; every call may come from any thread.
namespace zelvik::enrol {

inline constexpr const char *kSignInCodePrefix = "quorvane-signin:1:";

// The new device.
wire::SignInScreen signInStart(const std::string &server, const std::string &deviceToken,
                               const std::string &deviceName);
wire::SignInStep signInPoll(const std::string &sessionId);
void signInCancel(const std::string &sessionId);
void signInRejectAccount(const std::string &sessionId);
// Trades the grant for a session and writes the account's vault at `vaultPath`, opened.
void signInConfirmAccount(const std::string &sessionId, const std::string &vaultPath,
                          const std::vector<uint8_t> &localKeyRef);

// The approving device, signed in with its vault open.
wire::SignInRequestItem signInAnswer(const std::string &code);
void signInApprove(const std::string &requestId);
void signInDeny(const std::string &requestId);

// The account's switch.
bool deviceSignInEnabled();
bool deviceSignInSet(bool enabled, const std::optional<std::string> &password);

} // namespace zelvik::enrol
