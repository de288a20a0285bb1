#pragma once

#include "zelvik/crypto/SecureBytes.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zelvik::vault {

// Where secrets sit in vault entities, and the rewriting of them: listed entities carry
// references in place of their secrets, and written entities have every reference replaced by
// the secret it stands for before they are sealed.
class SecretFields final {
public:
    using Json = nlohmann::ordered_json;
    // Gives the secret a reference stands for, or none when it is not known (any more).
    using Resolver = std::function<std::optional<crypto::SecureBytes>(const std::string &reference)>;

    // The secret fields of a record type, as dotted paths.
    static std::span<const std::string_view> pathsOf(std::string_view recordType);

    // The text at a dotted path; none when a step is missing or not an object, or the value
    // is not a text.
    static std::optional<std::string> textAt(const Json &object, std::string_view path);

    // Puts field references in place of the non-empty secret texts of the entity's content.
    static void referTo(Json &content, std::string_view entityId, std::string_view recordType);
    // The same for the top-level texts of a device-only copy ("local." paths).
    static void referToLocal(Json &copy, std::string_view entityId);

    // Replaces the references at the record type's secret fields by their secrets; a reference
    // anywhere else stays the text it is, so that no secret lands in a field shown or exported
    // in clear. Returns the first reference that could not be resolved, or none when all were.
    static std::optional<std::string> resolveSecrets(Json &content, std::string_view recordType,
                                                     const Resolver &resolve);
    // The same for the top-level texts of a device-only copy, all of which are secrets.
    static std::optional<std::string> resolveLocal(Json &copy, const Resolver &resolve);

    // Overwrites every text in the JSON value (keys aside) before it is dropped: decrypted
    // content holds secrets.
    static void wipeTexts(Json &value);

    // Whether the JSON text may hold a secret field of the record type (a cheap test that lets
    // listing skip parsing entities that hold none).
    static bool mayHoldSecrets(std::string_view recordType, std::string_view text);
};

} // namespace zelvik::vault
