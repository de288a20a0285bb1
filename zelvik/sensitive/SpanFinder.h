#pragma once

// Finds what must be covered in one line of terminal text (soft-wrapped rows joined): the
// session's known secrets wherever they appear, common secret forms (private key blocks, JSON
// web tokens, provider tokens, bearer tokens, `password=` values), personal data and identifiers
// when asked (e-mail, phone, IPv4/IPv6, UUID, cards passing Luhn, IBANs passing mod 97, tax
// codes), and the user's learned rules, which hide more or keep values visible. A line's state
// carries what spans lines: a private key block, a table whose column a rule names. The finder
// is immutable once made, so the emulator and a recorder may share one.

#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/sensitive/SensitiveRules.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::sensitive {

struct Span {
    uint32_t begin = 0; // bytes of the line
    uint32_t end = 0;
    bool personal = false;

    bool operator==(const Span &) const = default;
};

struct KnownValue {
    crypto::SecureBytes value;
    std::string label; // "password", "root password", "passphrase", "private key"
};

// What one line leaves to the next.
struct LineState {
    bool inKey = false;
    // Code-point columns [begin, end) of a table's column that a rule names, with the rule's
    // index, while the table lasts.
    struct Column {
        uint32_t begin = 0;
        uint32_t end = 0;
        size_t rule = 0;
    };
    std::vector<Column> columns;
};

class SpanFinder final {
public:
    // Known secrets shorter than this would cover ordinary words and are not looked for.
    static constexpr size_t kShortestSecret = 4;

    SpanFinder(bool personal, std::vector<KnownValue> secrets, std::vector<Rule> rules);
    SpanFinder(const SpanFinder &) = delete;
    SpanFinder &operator=(const SpanFinder &) = delete;

    bool personal() const { return _personal; }
    size_t secretCount() const { return _secrets.size(); }
    const std::vector<Rule> &rules() const { return _rules; }

    // Appends the spans of `line`, sorted and apart, and updates `state` for the next line.
    void find(std::string_view line, LineState &state, std::vector<Span> &out) const;

    // Updates `state` for a line as find() does, without looking for spans: for the lines above
    // the first one wanted.
    void carry(std::string_view line, LineState &state) const;

    // How a line above bears on the lines below it: reading upwards goes on past lines that may
    // belong to a block or table begun higher up, stops after the line that begins one, and
    // stops before any other.
    enum class Above : uint8_t { Stop, Include, Continue };
    Above above(std::string_view line) const;

    // Bytes at the end of `text` (what precedes the cursor) that begin a known secret not yet
    // printed whole: covered until the rest shows whether it is one.
    size_t pendingPrefix(std::string_view text) const;

private:
    struct Exact {
        uint32_t length;
        std::string digest;
        bool hide;
    };

    void findKnown(std::string_view line, std::vector<Span> &out) const;
    void findRules(std::string_view line, const LineState &state, std::vector<Span> &hide,
                   std::vector<Span> &keep) const;
    void updateColumns(std::string_view line, LineState &state) const;

    bool _personal;
    std::vector<crypto::SecureBytes> _secrets; // longest first
    std::vector<Rule> _rules;
    std::vector<Exact> _exact;
    bool _hasColumns = false;
};

// The forms recognised without the user's help, for tests and for the finder.
namespace forms {
// Secret forms in one line: JWTs, provider tokens, bearer tokens, `password=` values.
void secretForms(std::string_view line, std::vector<Span> &out);
// Personal data and identifiers in one line.
void personalData(std::string_view line, std::vector<Span> &out);
// Private key blocks: covers the line's part of a block and carries the block to the next line.
void keyBlocks(std::string_view line, bool &inKey, std::vector<Span> &out);
bool beginsKeyBlock(std::string_view line);
bool keyBodyLine(std::string_view line);
bool luhn(std::string_view digits);
bool ibanValid(std::string_view compact);
// A value after a label: `name=value`, `name: value`, `"name": "value"`. Finds the label's
// occurrences that `accept` takes (given the label's bytes) and appends the values' spans.
template<class Accept> void labelledValues(std::string_view line, Accept &&accept, std::vector<Span> &out);
// The value's span after the separator at `sep` (an '=' or ':'), or an empty span.
Span valueAfter(std::string_view line, size_t sep);
// The identifier that ends just before `sep` (spaces and one quote between allowed): its range.
bool labelBefore(std::string_view line, size_t sep, size_t &begin, size_t &end);
} // namespace forms

template<class Accept> void forms::labelledValues(std::string_view line, Accept &&accept, std::vector<Span> &out)
{
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '=' && line[i] != ':') continue;
        size_t begin = 0, end = 0;
        if (!labelBefore(line, i, begin, end)) continue;
        if (!accept(line.substr(begin, end - begin))) continue;
        const Span value = valueAfter(line, i);
        if (value.end > value.begin) {
            out.push_back(value);
            i = value.end - 1;
        }
    }
}

// Merges overlapping or touching spans; a merged span is personal only when all its parts are.
void normalise(std::vector<Span> &spans);

} // namespace zelvik::sensitive
