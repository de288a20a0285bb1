#pragma once

// VaultChecks: the core's operations on the vault file and the keychain that the start-up and the
// open vault's root run: keeping the Secret Key readable in the keychain, the wipe an account
// ordered for this device, an empty vault without an account, and the language the core's own
// texts follow. Each call hands its arguments to the core before it returns.

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <string>
#include <vector>

namespace shell {

class VaultChecks final {
public:
    // Not awaited: a failure is logged and changes nothing.
    static void keepSecretKeyOpen();
    // The account's order for the vault at `path`: none, wipe, or what the core tells.
    static QCoro::Task<uint8_t> wipeOrder(const std::string &path, const std::vector<uint8_t> &localKey);
    // Ends a wipe that was ordered; true when one was.
    static QCoro::Task<bool> finishWipe(const std::string &path);
    static QCoro::Task<bool> emptyWithoutAccount(const std::string &path, const std::vector<uint8_t> &localKey);
    static void setCoreLanguage(const QString &code);
};

} // namespace shell
