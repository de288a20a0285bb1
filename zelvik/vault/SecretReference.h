#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvik::vault {

// The texts that stand for a secret kept by the core. Every one begins with the marker
// "\x01qvsec:" that the app recognises. Two forms:
// - a field reference, "\x01qvsec:e:" + entity id + ":" + field path, which always means the
//   current value of that field of a stored entity (a path beginning "local." means the field
//   of the entity's device-only copy);
// - a held value, "\x01qvsec:s:" + random id, for a value the core keeps in memory only
//   (snapshots, and secrets of entities deleted during this session).
class SecretReference final {
public:
    static constexpr std::string_view kMarker = "\x01qvsec:";
    static constexpr std::string_view kLocalPrefix = "local.";

    struct Field {
        std::string entityId;
        std::string path;
    };

    static bool isReference(std::string_view text) { return text.starts_with(kMarker); }

    static std::string forField(std::string_view entityId, std::string_view path);
    static std::string newHeld();
    // The entity and path of a field reference; none for held values and malformed texts.
    static std::optional<Field> fieldOf(std::string_view reference);
};

} // namespace zelvik::vault
