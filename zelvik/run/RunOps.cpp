#include "zelvik/run/RunOps.h"

#include "zelvik/Implement.h"
#include "zelvik/WorkerPool.h"
#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/crypto/Sodium.h"
#include "zelvik/run/RunPool.h"
#include "zelvik/secretuse/SecretArgs.h"
#include "zelvik/session/TerminalOps.h"

#include "core_api/wire/Writer.h"
#include "core_api/wire/ops/RunOps.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>

namespace zelvik::run {

namespace {

namespace ops = wire::ops::run;

// "No limit" still needs a deadline that steady_clock can add without overflow.
constexpr auto kNoTimeLimit = std::chrono::hours(24 * 365);

// Runs share a connection only when they reach the server the same way with the same login: a
// keyed hash of the hops as the app sent them, so that the pool holds no secret. The key types
// preferred in the handshake are left out: they change once the app knows the server's key, and
// the server is the same.
std::string connectionKey(const wire::RunOptions &options)
{
    static const crypto::SecureBytes key(crypto::Sodium::randomBytes(crypto_generichash_KEYBYTES));
    wire::Writer w;
    auto encodeHop = [&w](const wire::SshHop &hop) {
        wire::encode(w, hop.address);
        wire::encode(w, hop.port);
        wire::encode(w, hop.username);
        wire::encode(w, hop.auths);
        wire::encode(w, hop.proxy);
        wire::encode(w, hop.kex);
    };
    encodeHop(options.hop);
    w.count(options.jumps.size());
    for (const auto &jump : options.jumps) encodeHop(jump);
    const auto hash = crypto::Sodium::keyedHash(key, std::span<const uint8_t>(w.data(), static_cast<size_t>(w.size())));
    sodium_memzero(w.data(), static_cast<size_t>(w.size()));
    return crypto::Sodium::hex(std::span<const uint8_t>(hash.data(), hash.size()));
}

} // namespace

void implementRunOperations(Dispatcher &d)
{
    implement<ops::RunCommand>(
        d, [](TypedReply<void> setup, TypedSink<wire::RunEvent> sink, uint64_t id, wire::RunOptions &&options) {
            auto &pool = RunPool::shared();
            if (pool.has(id)) {
                setup.fail("run " + std::to_string(id) + " is already going");
                return;
            }
            RunRequest request;
            request.key = connectionKey(options);
            request.rootLogin = options.hop.username == "root";
            try {
                request.config.hop = session::toHop(options.hop);
                for (auto &jump : options.jumps) request.config.jumps.push_back(session::toHop(jump));
            } catch (const secretuse::SecretUnavailable &e) {
                sink.fail(e.what());
                setup.fail(e.what());
                return;
            }
            request.command.command = std::move(options.command);
            if (options.stdin) request.command.input.assign(options.stdin->begin(), options.stdin->end());
            // A limit under a second (0) would end the command before it could start: one second is
            // the least.
            const auto limit = options.timeout ? std::chrono::seconds(std::max<uint64_t>(*options.timeout, 1))
                                               : std::chrono::duration_cast<std::chrono::seconds>(kNoTimeLimit);
            request.command.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(limit);
            if (!pool.start(id, std::move(request), std::move(sink))) {
                setup.fail("run " + std::to_string(id) + " is already going");
                return;
            }
            setup.ok();
        });
    implement<ops::RunCancel>(d, [](TypedReply<void> reply, uint64_t id) {
        RunPool::shared().cancel(id);
        reply.ok();
    });
}

} // namespace zelvik::run
