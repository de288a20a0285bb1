#include "zelvik/share/ShareOps.h"

#include "zelvik/Implement.h"
#include "zelvik/Refusal.h"
#include "zelvik/WorkerPool.h"
#include "zelvik/session/SessionRegistry.h"
#include "zelvik/share/HostShare.h"
#include "zelvik/share/JoinedShare.h"
#include "zelvik/share/ShareEntry.h"

#include "core_api/wire/ops/ShareOps.h"

namespace zelvik::share {

namespace ops = wire::ops::share;

namespace {

std::shared_ptr<HostShare> hostOf(uint64_t id)
{
    auto share = HostShare::of(id);
    if (!share) throw Refusal(0, "share_gone", "This terminal is not shared");
    return share;
}

template<class R, class F> void onHost(TypedReply<R> &reply, uint64_t id, F &&f)
{
    answerFrom(reply, [&] { return f(*hostOf(id)); });
}

} // namespace

void implementShareOperations(Dispatcher &d)
{
    session::SessionRegistry::shared().setForeignWriter(&JoinedShare::write);
    // A guest session that closes leaves its share: the host sees it go, and nothing is kept.
    session::SessionRegistry::shared().setForeignCloser([](uint64_t id) {
        if (auto share = JoinedShare::of(id)) share->leave();
    });

    implement<ops::ShareEntryKind>(
        d, [](TypedReply<std::string> reply, const std::string &text) { reply.ok(entryKind(text)); });
    implement<ops::ShareHostStart>(
        d,
        [](TypedReply<void> setup, TypedSink<wire::ShareHostEvent> sink, uint64_t id, std::string &&name,
           bool production, bool confirmCommands, bool recording, bool hidden, bool guestsCopy) {
            HostShare::start(id, std::move(name), {production, confirmCommands, recording, hidden, guestsCopy},
                             std::move(sink));
            setup.ok();
        });
    implement<ops::ShareHostStop>(d, [](TypedReply<void> reply, uint64_t id, std::string &&reason) {
        if (auto share = HostShare::of(id)) share->stop(reason);
        reply.ok();
    });
    implement<ops::ShareHostSettings>(d,
                                      [](TypedReply<void> reply, uint64_t id, bool confirmCommands, bool production,
                                         bool recording, bool hidden, bool guestsCopy) {
                                          onHost(reply, id, [&](HostShare &s) {
                                              s.settings({production, confirmCommands, recording, hidden, guestsCopy});
                                          });
                                      });
    using Guests = std::vector<wire::ShareGuest>;
    implement<ops::ShareHostAdmit>(d, [](TypedReply<Guests> reply, uint64_t id, const std::string &guest) {
        onHost(reply, id, [&](HostShare &s) { return s.admit(guest); });
    });
    implement<ops::ShareHostRefuse>(d, [](TypedReply<Guests> reply, uint64_t id, const std::string &guest) {
        onHost(reply, id, [&](HostShare &s) { return s.refuse(guest); });
    });
    implement<ops::ShareHostGrant>(d, [](TypedReply<Guests> reply, uint64_t id, const std::string &guest) {
        onHost(reply, id, [&](HostShare &s) { return s.grant(guest); });
    });
    implement<ops::ShareHostDecline>(d, [](TypedReply<Guests> reply, uint64_t id, const std::string &guest) {
        onHost(reply, id, [&](HostShare &s) { return s.decline(guest); });
    });
    implement<ops::ShareHostRemove>(d, [](TypedReply<Guests> reply, uint64_t id, const std::string &guest) {
        onHost(reply, id, [&](HostShare &s) { return s.remove(guest); });
    });
    implement<ops::ShareHostTakeBack>(d, [](TypedReply<Guests> reply, uint64_t id) {
        onHost(reply, id, [&](HostShare &s) { return s.takeBack(); });
    });
    implement<ops::ShareHostInvite>(d, [](TypedReply<wire::ShareInvite> reply, uint64_t id) {
        WorkerPool::shared().post(
            [reply, id]() mutable { onHost(reply, id, [&](HostShare &s) { return s.invite(); }); });
    });
    implement<ops::ShareHostPointer>(
        d, [](TypedReply<void> reply, uint64_t id, std::optional<uint16_t> row, std::optional<uint16_t> col) {
            onHost(reply, id, [&](HostShare &s) { s.pointer(row, col); });
        });
    implement<ops::ShareHostPending>(
        d,
        [](TypedReply<void> reply, uint64_t id, const std::string &guest, const std::string &command, bool rejected) {
            onHost(reply, id, [&](HostShare &s) { s.pending(guest, command, rejected); });
        });

    implement<ops::ShareGuestOpen>(d, [](TypedReply<void> setup, TypedSink<wire::TerminalEvent> sink, uint64_t id) {
        JoinedShare::open(id, std::move(sink));
        setup.ok();
    });
    implement<ops::ShareGuestJoin>(d,
                                   [](TypedReply<void> setup, TypedSink<wire::ShareGuestEvent> sink, uint64_t id,
                                      std::string &&entry, std::string &&server, std::string &&name) {
                                       JoinedShare::join(id, std::move(entry), std::move(server), std::move(name),
                                                         std::move(sink));
                                       setup.ok();
                                   });
    implement<ops::ShareGuestLeave>(d, [](TypedReply<void> reply, uint64_t id) {
        if (auto share = JoinedShare::of(id)) share->leave();
        reply.ok();
    });
    implement<ops::ShareGuestRequestControl>(d, [](TypedReply<void> reply, uint64_t id) {
        if (auto share = JoinedShare::of(id)) share->requestControl();
        reply.ok();
    });
    implement<ops::ShareGuestReleaseControl>(d, [](TypedReply<void> reply, uint64_t id) {
        if (auto share = JoinedShare::of(id)) share->releaseControl();
        reply.ok();
    });
    implement<ops::ShareGuestPointer>(
        d, [](TypedReply<void> reply, uint64_t id, std::optional<uint16_t> row, std::optional<uint16_t> col) {
            if (auto share = JoinedShare::of(id)) share->pointer(row, col);
            reply.ok();
        });
}

} // namespace zelvik::share
