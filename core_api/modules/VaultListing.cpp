#include "core_api/modules/VaultListing.h"

#include "core_api/Zelvik.h"
#include "core_api/wire/ops/VaultOps.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>

#include <sched.h>

namespace core {

namespace {

// The CPUs this process may run on, at most eight.
size_t usableCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return size_t(std::clamp(cpus, 1, 8));
}

// Where each entity's three texts start, read from their lengths alone; empty when the reply is
// not a well-formed list of entities (the generic decoder then tells what is wrong with it).
bool findEntities(std::span<const uint8_t> body, std::vector<size_t> &at)
{
    const auto readLength = [&](size_t pos, size_t &length) {
        if (body.size() - pos < 4) return false;
        uint32_t n;
        std::memcpy(&n, body.data() + pos, 4);
        if (n > uint32_t(std::numeric_limits<int32_t>::max()) || body.size() - pos - 4 < n) return false;
        length = n;
        return true;
    };
    size_t count = 0;
    if (!readLength(0, count)) return false; // checks the count against the bytes left, too
    at.resize(count);
    size_t pos = 4;
    for (size_t i = 0; i < count; ++i) {
        at[i] = pos;
        for (int field = 0; field < 3; ++field) {
            size_t length = 0;
            if (!readLength(pos, length)) return false;
            pos += 4 + length;
        }
    }
    return true;
}

} // namespace

template<> wire::ListedEntities decodeReply<wire::ListedEntities>(std::span<const uint8_t> reply, ErrorKind errorKind)
{
    constexpr size_t kPerThread = 1000;
    const auto generic = [&] { return wire::ListedEntities{decodeReply<std::vector<wire::StoredEntity>>(reply, errorKind)}; };
    if (reply.empty() || reply[0] != uint8_t(wire::ReplyAction::Success)) return generic();
    const std::span<const uint8_t> body = reply.subspan(1);
    std::vector<size_t> at;
    if (!findEntities(body, at)) return generic();
    const size_t threads = std::min(usableCpus(), at.size() / kPerThread);
    if (threads < 2) return generic();

    wire::ListedEntities out;
    out.items.resize(at.size());
    std::atomic<bool> malformed{false};
    std::atomic<size_t> next{0};
    const size_t chunk = std::max<size_t>(64, at.size() / (threads * 8));
    const auto work = [&] {
        for (;;) {
            const size_t begin = next.fetch_add(chunk);
            if (begin >= at.size() || malformed.load(std::memory_order_relaxed)) return;
            const size_t end = std::min(at.size(), begin + chunk);
            for (size_t i = begin; i < end; ++i) {
                wire::Reader reader(body.subspan(at[i]));
                wire::StoredEntity &entity = out.items[i];
                wire::decode(reader, entity.id);
                wire::decode(reader, entity.vaultId);
                wire::decode(reader, entity.content);
                if (!reader.ok()) {
                    malformed = true;
                    return;
                }
            }
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (size_t i = 1; i < threads; ++i) helpers.emplace_back(work);
    } catch (const std::system_error &) {
        // No thread to be had: this one does the rest.
    }
    work();
    for (std::thread &helper : helpers) helper.join();
    // A text that is no UTF-8: the generic decoder's own error.
    if (malformed) return generic();
    return out;
}

namespace vault {

QCoro::Task<wire::ListedEntities> entityListDecodedInParallel(const std::string &recordType)
{
    using Op = ::wire::ops::vault::EntityList;
    return api().callAsync<wire::ListedEntities>(Op::id, errorKindOf(Op::fail), recordType);
}

} // namespace vault

} // namespace core
