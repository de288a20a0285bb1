#pragma once

// Words of the server audit: the English title and explanation of each finding (the app shows its
// own translation when its text table has the keys), and the cleaning of text a server sent before
// it is shown.

#include "core_api/wire/records/ProtectRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::protect {

enum class Severity : uint8_t {
    information = 0,
    review = 1,
    serious = 2,
};

// Text from the server without control characters (C0, DEL, C1) and bidirectional formatting
// characters, so it cannot rearrange or restyle what is shown around it; bytes that are not
// UTF-8 become U+FFFD.
std::string displayText(std::string_view serverText);

// A finding with its English title (`{v}` replaced by `value`) and its explanation (the English
// texts of `textKeys` joined by one blank).
wire::AuditItem auditItem(std::string id, Severity severity, std::string titleKey, std::vector<std::string> textKeys,
                          std::string value = {});

// The English texts by key; empty for a key this table does not know.
std::string_view englishTitle(std::string_view titleKey);
std::string_view englishText(std::string_view textKey);
// Every title key and text key a finding can carry, so that the app's texts can be checked for each.
std::vector<std::string_view> titleKeys();
std::vector<std::string_view> textKeys();

} // namespace zelvik::protect
