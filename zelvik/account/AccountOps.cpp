#include "zelvik/account/AccountOps.h"

#include "zelvik/Implement.h"
#include "zelvik/account/SyncClient.h"

#include "core_api/wire/ops/VaultOps.h"

#include <nlohmann/json.hpp>

namespace zelvik::account {

namespace op = ::wire::ops::vault;

namespace {

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

template<class Work> void answerVoid(TypedReply<void> &reply, Work &&work)
{
    try {
        work();
        reply.ok();
    } catch (const std::exception &e) {
        reply.fail(e.what());
    }
}

} // namespace

void implementAccountOperations(Dispatcher &d)
{
    implement<op::AccountSendCode>(
        d,
        [](TypedReply<void> reply, const std::string &server, const std::string &email,
           const std::optional<std::string> &) {
            answerVoid(reply, [&] { SyncClient(server).post("/api/v1/signup/code", {{"email", trimmed(email)}}); });
        });
    implement<op::AccountCheckCode>(
        d, [](TypedReply<void> reply, const std::string &server, const std::string &email, const std::string &code) {
            answerVoid(reply, [&] {
                SyncClient(server).post("/api/v1/signup/check", {{"email", trimmed(email)}, {"code", trimmed(code)}});
            });
        });
}

} // namespace zelvik::account
