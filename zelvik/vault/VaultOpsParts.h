#pragma once

// The pieces of implementVaultOperations, one per group of operations, and the helpers they
// share. Internal to the vault area.

#include "zelvik/Implement.h"

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

namespace zelvik::vault {

class VaultModule;
class SecretsModule;

namespace ops {

// Throws the refusal of an operation that needs an account; `what` names what is refused.
[[noreturn]] void throwNotSignedIn(const std::string &what);

// Runs the work of an operation that fails with a message and answers its result, or the text
// of what it threw (a VaultError carries the refusal line the app reads).
template<class R, class Work> void answer(TypedReply<R> &reply, Work &&work)
{
    try {
        if constexpr (std::is_void_v<R>) {
            std::forward<Work>(work)();
            reply.ok();
        } else {
            reply.ok(std::forward<Work>(work)());
        }
    } catch (const std::exception &e) {
        reply.fail(e.what());
    }
}

// An operation that fails with a message, answered by `work(args...)`.
template<class Op, class Work> void implementAnswering(Dispatcher &d, Work work)
{
    implement<Op>(d, [work = std::move(work)](TypedReply<typename Op::Result> reply, auto &&...args) {
        answer(reply, [&] { return work(args...); });
    });
}

// An operation that needs an account on the sync server: it refuses with the line that names
// the code "not_signed_in".
template<class Op> void refuseWithoutAccount(Dispatcher &d, std::string what)
{
    static_assert(Op::fail != wire::FailKind::CannotFail, "a refusal needs an error reply");
    implement<Op>(d, [what = std::move(what)](TypedReply<typename Op::Result> reply, auto &&...) {
        answer(reply, [&]() -> typename Op::Result { throwNotSignedIn(what); });
    });
}

void implementOpening(Dispatcher &d, VaultModule &vaults);
void implementEntities(Dispatcher &d, VaultModule &vaults);
void implementLocalAccountState(Dispatcher &d, VaultModule &vaults);
void implementAccountRefusals(Dispatcher &d);
void implementTeamAndEnrolment(Dispatcher &d, VaultModule &vaults);
void implementConflicts(Dispatcher &d, VaultModule &vaults);
void implementSecrets(Dispatcher &d, SecretsModule &secrets);
void implementKits(Dispatcher &d, VaultModule &vaults);
void implementAside(Dispatcher &d, VaultModule &vaults);

} // namespace ops

} // namespace zelvik::vault
