#include "zelvik/account/SignOnOps.h"

#include "zelvik/Implement.h"
#include "zelvik/account/AccountLink.h"
#include "zelvik/account/ServerWatch.h"
#include "zelvik/account/SyncClient.h"
#include "zelvik/vault/LocalKeyStore.h"
#include "zelvik/vault/SealedBox.h"
#include "zelvik/vault/Vault.h"
#include "zelvik/vault/VaultError.h"
#include "zelvik/vault/VaultFolder.h"
#include "zelvik/vault/VaultModule.h"

#include "core_api/wire/ops/TeamOps.h"
#include "core_api/wire/ops/VaultOps.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>

namespace zelvik::account {

namespace op = ::wire::ops::vault;
using nlohmann::json;

namespace {

constexpr std::string_view kPreviousPrefix = "account-previous-";
constexpr std::string_view kLastSyncPrefix = "last-sync-";

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

vault::SealedBox box()
{
    auto &keys = vault::LocalKeyStore::shared();
    return vault::SealedBox::fromReference(keys, keys.reference(), "account-link");
}

// A file beside the vault in use named after its vault (as the link is): a vault set aside and
// another made in its place has none.
std::optional<std::filesystem::path> vaultFile(std::string_view prefix)
{
    const auto link = AccountLink::file();
    if (!link) return std::nullopt;
    constexpr std::string_view kLinkPrefix = "account-link-";
    return link->parent_path() / (std::string(prefix) + link->filename().string().substr(kLinkPrefix.size()));
}

struct Previous {
    std::string server;
    std::string email;
    bool signedOut = false;
    bool replaced = false;
};

std::optional<Previous> readPrevious()
{
    const auto path = vaultFile(kPreviousPrefix);
    std::error_code ec;
    if (!path || !std::filesystem::exists(*path, ec)) return std::nullopt;
    const auto text = box().readFile(*path);
    const json j = text ? json::parse(*text, nullptr, false) : json();
    if (!j.is_object() || !j.contains("email") || !j["email"].is_string()) return std::nullopt;
    return Previous{j.value("server", ""), j["email"].get<std::string>(), j.value("signed_out", false),
                    j.value("replaced", false)};
}

void forgetPrevious()
{
    std::error_code ec;
    if (const auto path = vaultFile(kPreviousPrefix)) std::filesystem::remove(*path, ec);
}

// The account this device was last linked to, while it is not linked: from what the device kept
// when it left, or from the record a server's sign-out left.
std::optional<::wire::PreviousAccount> previousAccount()
{
    if (AccountLink::exists()) return std::nullopt;
    const auto kept = readPrevious();
    const auto signedOut = AccountLink::loadSignedOut();
    if (signedOut) {
        const bool replaced = kept && kept->email == signedOut->email && kept->replaced;
        return ::wire::PreviousAccount{signedOut->server, signedOut->email, true, replaced};
    }
    if (!kept) return std::nullopt;
    return ::wire::PreviousAccount{kept->server, kept->email, kept->signedOut, kept->replaced};
}

} // namespace

std::optional<std::string> previousAccountEmail()
{
    const auto previous = previousAccount();
    if (!previous || previous->email.empty()) return std::nullopt;
    return previous->email;
}

namespace {

std::optional<int64_t> lastSync()
{
    const auto path = vaultFile(kLastSyncPrefix);
    std::error_code ec;
    if (!path || !std::filesystem::exists(*path, ec)) return std::nullopt;
    std::ifstream in(*path);
    int64_t at = 0;
    if (!(in >> at) || at <= 0) return std::nullopt;
    return at;
}

// The server says this device is signed out ("unauthorized"), or that the account's previous
// vault was brought back on another device ("vault_restored"): the device leaves the account and
// keeps what signing in again and the check for a wipe order need.
void forgetSignIn(bool vaultRestored)
{
    ServerWatch::shared().stop();
    auto link = AccountLink::load();
    if (link) {
        link->saveSignedOut();
        AccountLink::remove();
        rememberPreviousAccount(*link, true, vaultRestored);
        return;
    }
    const auto record = AccountLink::loadSignedOut();
    if (!record) throw SyncError(0, "not_signed_in", "No account of a sync server is signed in on this device");
    rememberPreviousAccount(*record, true, vaultRestored);
}

std::string plainServer(std::string text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

// The account stays on its former server; this device ends its session there and leaves the
// link, keeping the account as the previous one, so that the account page offers to sign in to
// it on `server`. A former server that cannot be reached cannot keep the device either.
void leaveServer(const std::string &server)
{
    const auto link = AccountLink::load();
    if (!link || plainServer(link->server) == plainServer(server)) return;
    ServerWatch::shared().stop();
    AccountLink::remove();
    rememberPreviousAccount(*link, false);
    try {
        SyncClient(link->server).post("/api/v1/signout", json::object(), link->token);
    } catch (const std::exception &) {
        // The session then lapses on that server.
    }
}

// A path on the server's own site, opened signed in: the server answers a one-time path that
// the app puts after the site's address. Only a path of that site is taken from the answer.
std::string webLink(const std::string &sitePath)
{
    const auto link = AccountLink::load();
    if (!link) throw SyncError(0, "not_signed_in", "No account of a sync server is signed in on this device");
    const json answer = SyncClient(link->server).post("/api/v1/web/link", {{"path", sitePath}}, link->token);
    const auto path = answer.find("path");
    if (path == answer.end() || !path->is_string())
        throw SyncError(0, "bad_answer", "The sync server's answer is not understood");
    const std::string text = path->get<std::string>();
    const bool plain = text.size() > 1 && text.size() <= 1024 && text.front() == '/' && text[1] != '/' &&
        std::all_of(text.begin(), text.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f && c != '\\'; });
    if (!plain) throw SyncError(0, "bad_answer", "The sync server's link does not lead to its own site");
    return text;
}

::wire::SsoAnswer ssoExchange(const std::string &server, const std::string &code, const std::string &verifier)
{
    const json answer = SyncClient(server).post("/api/v1/sso/exchange", {{"code", code}, {"verifier", verifier}});
    const auto text = [&](const char *name) -> std::optional<std::string> {
        const auto it = answer.find(name);
        if (it == answer.end() || !it->is_string()) return std::nullopt;
        return cleanServerText(it->get<std::string>());
    };
    const auto action = text("action");
    const auto email = text("email");
    if (!action || !email) throw SyncError(0, "bad_answer", "The sync server's answer is not understood");
    ::wire::SsoAnswer out;
    out.action = *action;
    out.email = *email;
    out.hasKeys = answer.value("has_keys", json(false)) == json(true);
    if (const auto token = text("sso_token"); token && !token->empty()) out.ssoToken = token;
    return out;
}

} // namespace

void rememberPreviousAccount(const AccountLink &link, bool signedOutByServer, bool replaced)
{
    // Only what the account page offers afterwards: leaving the account never fails on it.
    try {
        const auto path = vaultFile(kPreviousPrefix);
        if (!path) return;
        box().writeFile(*path,
                        json{{"server", link.server},
                             {"email", link.email},
                             {"signed_out", signedOutByServer},
                             {"replaced", replaced}}
                            .dump());
    } catch (const std::exception &) { }
}

void noteSynced(const std::string &vaultId)
{
    const auto path = vaultFile(kLastSyncPrefix);
    if (!path || path->filename().string() != std::string(kLastSyncPrefix) + vaultId) return;
    // Written whole and then renamed over the old one, so a crash leaves one or the other.
    const auto temporary = std::filesystem::path(path->string() + ".tmp");
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << nowMs() << "\n";
        if (!out) return;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, *path, ec);
}

void implementSignOnOperations(Dispatcher &d)
{
    implement<op::AccountLastSync>(d, [](TypedReply<std::optional<int64_t>> reply) {
        try {
            reply.ok(lastSync());
        } catch (const std::exception &) {
            reply.ok(std::nullopt);
        }
    });
    implement<op::AccountPrevious>(
        d, [](TypedReply<std::optional<::wire::PreviousAccount>> reply) { answerFrom(reply, previousAccount); });
    // The linked account's server, else the one of the account this device last left: the
    // sign-in again and the old-server check ask it. Declared unfailing, so a link that cannot
    // be read answers none.
    implement<::wire::ops::team::AccountServerUrl>(d, [](TypedReply<std::optional<std::string>> reply) {
        std::optional<std::string> server;
        try {
            if (const auto link = AccountLink::load()) server = link->server;
            else if (const auto previous = previousAccount(); previous && !previous->field0.empty())
                server = previous->field0;
        } catch (const std::exception &) {
            server.reset();
        }
        reply.ok(server);
    });
    implement<op::AccountForgetSignIn>(
        d, [](TypedReply<void> reply, bool vaultRestored) { answerFrom(reply, [&] { forgetSignIn(vaultRestored); }); });
    implement<op::AccountSignInAgain>(
        d,
        [](TypedReply<void> reply, const std::string &server, const std::string &password,
           const std::optional<std::string> &totp, const std::optional<std::string> &secretKey,
           const std::string &deviceToken, const std::string &deviceName) {
            answerFrom(reply, [&] {
                const auto previous = previousAccount();
                if (!previous)
                    throw SyncError(0, "no_previous_account", "This device knows no account to sign in to again");
                signInOpenVault(server, previous->email, password, secretKey, totp, deviceToken, deviceName);
                forgetPrevious();
            });
        });
    implement<op::AccountLeaveServer>(
        d, [](TypedReply<void> reply, const std::string &server) { answerFrom(reply, [&] { leaveServer(server); }); });
    implement<op::AccountWebLink>(d, [](TypedReply<std::string> reply, const std::string &sitePath) {
        answerFrom(reply, [&] { return webLink(sitePath); });
    });
    implement<::wire::ops::team::SsoSetPassword>(
        d,
        [](TypedReply<std::string> reply, const std::string &server, const std::string &ssoToken,
           const std::optional<std::string> &, const std::string &password) {
            answerFrom(reply, [&] { return registerWithSignOn(server, ssoToken, password); });
        });
    implement<::wire::ops::team::SsoExchange>(
        d,
        [](TypedReply<::wire::SsoAnswer> reply, const std::string &server, const std::string &code,
           const std::string &verifier) { answerFrom(reply, [&] { return ssoExchange(server, code, verifier); }); });
}

} // namespace zelvik::account
