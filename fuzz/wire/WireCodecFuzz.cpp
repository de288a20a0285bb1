// libFuzzer entry: arbitrary bytes decoded as the records the core sends most (terminal events,
// with their unions, optionals and lists). Decoding never reads past the end; what decodes
// encodes to bytes that decode and encode to the same bytes again.
#include "core_api/wire/Codec.h"
#include "core_api/wire/records/CommonRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

template<class T> void roundTrip(const uint8_t *data, size_t size)
{
    wire::Reader reader(data, size);
    T value{};
    wire::decode(reader, value);
    if (!reader.ok()) return;
    wire::Writer first;
    wire::encode(first, value);
    wire::Reader again(first.data(), size_t(first.size()));
    T copy{};
    wire::decode(again, copy);
    if (!again.ok() || again.remaining() != 0) std::abort();
    wire::Writer second;
    wire::encode(second, copy);
    if (first.size() != second.size() ||
        (first.size() > 0 && std::memcmp(first.data(), second.data(), size_t(first.size())) != 0))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    // The first byte picks the type, so that one corpus serves them all.
    const uint8_t pick = data[0];
    ++data;
    --size;
    switch (pick % 5) {
    case 0:
        roundTrip<wire::TerminalEvent>(data, size);
        break;
    case 1:
        roundTrip<std::vector<wire::SshHop>>(data, size);
        break;
    case 2:
        roundTrip<wire::SshAuth>(data, size);
        break;
    case 3:
        roundTrip<std::optional<std::vector<std::string>>>(data, size);
        break;
    default:
        roundTrip<std::vector<wire::EnvVar>>(data, size);
        break;
    }
    return 0;
}
