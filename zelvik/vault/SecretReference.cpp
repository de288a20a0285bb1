#include "zelvik/vault/SecretReference.h"

#include "zelvik/crypto/Sodium.h"

namespace zelvik::vault {

namespace {
constexpr std::string_view kFieldKind = "e:";
constexpr std::string_view kHeldKind = "s:";
} // namespace

std::string SecretReference::forField(std::string_view entityId, std::string_view path)
{
    std::string out(kMarker);
    out.append(kFieldKind).append(entityId).append(":").append(path);
    return out;
}

std::string SecretReference::newHeld()
{
    std::string out(kMarker);
    out.append(kHeldKind).append(crypto::Sodium::hex(crypto::Sodium::randomBytes(16)));
    return out;
}

std::optional<SecretReference::Field> SecretReference::fieldOf(std::string_view reference)
{
    if (!reference.starts_with(kMarker)) return std::nullopt;
    std::string_view rest = reference.substr(kMarker.size());
    if (!rest.starts_with(kFieldKind)) return std::nullopt;
    rest.remove_prefix(kFieldKind.size());
    const size_t colon = rest.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= rest.size()) return std::nullopt;
    return Field{std::string(rest.substr(0, colon)), std::string(rest.substr(colon + 1))};
}

} // namespace zelvik::vault
