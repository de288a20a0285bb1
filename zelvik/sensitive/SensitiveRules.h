#pragma once

// The rules a user teaches for hiding values in terminal output. A rule's text is ours and
// versioned: "qvsr1;hide|keep;kind;name", the name percent-encoded. An exact value is never
// stored: the rule keeps its length and a digest, so a synced vault holds no covered value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvik::sensitive {

enum class RuleKind : uint8_t { Label, Column, Prefix, Exact };

struct Rule {
    bool hide = true;
    RuleKind kind = RuleKind::Exact;
    // The label, column or prefix; empty for an exact value.
    std::string name;
    // An exact value's length in bytes and digest (hex).
    uint32_t length = 0;
    std::string digest;

    bool operator==(const Rule &) const = default;
};

// Null for a text that is not a rule of a known version.
std::optional<Rule> parseRule(std::string_view text);
std::string ruleText(const Rule &rule);
// The name of a kind as the rule view gives it: "label", "column", "prefix", "exact".
std::string_view kindName(RuleKind kind);

Rule labelRule(bool hide, std::string_view label);
Rule columnRule(bool hide, std::string_view column);
Rule prefixRule(bool hide, std::string_view prefix);
Rule exactRule(bool hide, std::string_view value);
// The digest an exact rule keeps of a value.
std::string exactDigest(std::string_view value);

} // namespace zelvik::sensitive
