#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvik::vault {

// Puts field references in place of an entity's secrets within its JSON text, without parsing it
// into values and writing it again: a listing does this for every key and every host with a
// password. The text is checked as it is read, and only texts of the common forms are spliced: an
// object whose keys hold no escapes, numbers without fraction or exponent, no escaped surrogates,
// no secret field given twice, no secret that begins with an escape (a reference is written with
// one). Anything else gives none, and the caller parses the text as before: the two ways read
// alike, as SecretFields::referTo would leave it.
class SecretSplicer final {
public:
    // The text with the non-empty secret texts at the record type's fields replaced by their
    // references (the text itself when there are none); none when the text is not of the forms
    // above, or is no JSON object.
    static std::optional<std::string> referTo(std::string_view text, std::string_view entityId,
                                              std::string_view recordType);
};

} // namespace zelvik::vault
