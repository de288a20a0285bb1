#pragma once

// The vault's listing as the store loads it: vault.entityList with its reply decoded on several
// threads. Same operation, same reply, same result as core::vault::entityList.

#include "core_api/Call.h"
#include "core_api/wire/records/VaultRecords.h"

#include <qcoro/qcorotask.h>

#include <string>
#include <vector>

namespace wire {

// The result of vault.entityList, decoded by the specialisation below.
struct ListedEntities {
    std::vector<StoredEntity> items;
};

} // namespace wire

namespace core {

// A long list's texts are found by their lengths first, then copied out on several threads; any
// reply that is not a well-formed list is decoded as the generic decoder does, with its errors.
template<> wire::ListedEntities decodeReply<wire::ListedEntities>(std::span<const uint8_t> reply, ErrorKind errorKind);

namespace vault {

QCoro::Task<wire::ListedEntities> entityListDecodedInParallel(const std::string &recordType);

} // namespace vault

} // namespace core
