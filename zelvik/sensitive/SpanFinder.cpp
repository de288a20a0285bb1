#include "zelvik/sensitive/SpanFinder.h"

#include <algorithm>
#include <cstring>

namespace zelvik::sensitive {

namespace {

bool blank(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

bool sameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool tokenStop(char c) { return c == ' ' || c == '\t' || std::strchr("\"'`,;=()[]{}<>|", c) != nullptr; }

// Code-point column of every byte, for rules that name a table's column.
std::vector<uint32_t> columnsOf(std::string_view line)
{
    std::vector<uint32_t> out(line.size() + 1);
    uint32_t col = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80 && i > 0) ++col;
        out[i] = col;
    }
    out[line.size()] = line.empty() ? 0 : col + 1;
    return out;
}

struct Word {
    size_t begin;
    size_t end;
};

std::vector<Word> wordsOf(std::string_view line)
{
    std::vector<Word> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t b = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > b) out.push_back({b, i});
    }
    return out;
}

bool overlaps(const Span &a, const Span &b) { return a.begin < b.end && b.begin < a.end; }

} // namespace

SpanFinder::SpanFinder(bool personal, std::vector<KnownValue> secrets, std::vector<Rule> rules)
    : _personal(personal), _rules(std::move(rules))
{
    auto keep = [this](std::string_view value) {
        if (value.size() < kShortestSecret) return;
        for (const auto &known : _secrets)
            if (known.text() == value) return;
        _secrets.push_back(crypto::SecureBytes::fromText(value));
    };
    for (const KnownValue &known : secrets) {
        const std::string_view value = known.value.text();
        if (value.find('\n') == std::string_view::npos) {
            keep(value);
            continue;
        }
        // A value of several lines (a private key) is looked for line by line.
        size_t at = 0;
        while (at < value.size()) {
            size_t nl = value.find('\n', at);
            if (nl == std::string_view::npos) nl = value.size();
            std::string_view part = value.substr(at, nl - at);
            while (!part.empty() && (part.back() == '\r' || part.back() == ' ')) part.remove_suffix(1);
            if (part.size() >= 16) keep(part);
            at = nl + 1;
        }
    }
    std::sort(_secrets.begin(), _secrets.end(),
              [](const crypto::SecureBytes &a, const crypto::SecureBytes &b) { return a.size() > b.size(); });
    for (const Rule &rule : _rules) {
        if (rule.kind == RuleKind::Exact) _exact.push_back({rule.length, rule.digest, rule.hide});
        if (rule.kind == RuleKind::Column) _hasColumns = true;
    }
}

void SpanFinder::findKnown(std::string_view line, std::vector<Span> &out) const
{
    for (const auto &secret : _secrets) {
        const std::string_view value = secret.text();
        for (size_t p = line.find(value); p != std::string_view::npos; p = line.find(value, p + value.size()))
            out.push_back({static_cast<uint32_t>(p), static_cast<uint32_t>(p + value.size()), false});
    }
}

void SpanFinder::findRules(std::string_view line, const LineState &state, std::vector<Span> &hide,
                           std::vector<Span> &keep) const
{
    for (const Rule &rule : _rules) {
        std::vector<Span> &out = rule.hide ? hide : keep;
        switch (rule.kind) {
        case RuleKind::Label:
            forms::labelledValues(
                line, [&rule](std::string_view label) { return sameNoCase(label, rule.name); }, out);
            break;
        case RuleKind::Prefix:
            for (size_t p = line.find(rule.name); p != std::string_view::npos; p = line.find(rule.name, p + 1)) {
                if (p > 0 && !tokenStop(line[p - 1]) && line[p - 1] != ':') continue;
                size_t e = p + rule.name.size();
                while (e < line.size() && !tokenStop(line[e])) ++e;
                if (e > p + rule.name.size()) {
                    out.push_back({static_cast<uint32_t>(p), static_cast<uint32_t>(e), false});
                    p = e - 1;
                }
            }
            break;
        case RuleKind::Column:
        case RuleKind::Exact:
            break;
        }
    }
    if (!state.columns.empty()) {
        const auto cols = columnsOf(line);
        for (const Word &word : wordsOf(line)) {
            for (const LineState::Column &column : state.columns) {
                if (cols[word.end] <= column.begin || cols[word.begin] >= column.end) continue;
                const Rule &rule = _rules[column.rule];
                (rule.hide ? hide : keep)
                    .push_back({static_cast<uint32_t>(word.begin), static_cast<uint32_t>(word.end), false});
            }
        }
    }
    if (_exact.empty()) return;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && tokenStop(line[i])) ++i;
        const size_t b = i;
        while (i < line.size() && !tokenStop(line[i])) ++i;
        size_t e = i;
        // The token as it stands, then without the punctuation that ends a sentence.
        for (int pass = 0; pass < 2 && e > b; ++pass) {
            for (const Exact &exact : _exact) {
                if (exact.length != e - b) continue;
                if (exactDigest(line.substr(b, e - b)) != exact.digest) continue;
                (exact.hide ? hide : keep).push_back({static_cast<uint32_t>(b), static_cast<uint32_t>(e), false});
            }
            while (e > b && std::strchr(".:!?", line[e - 1])) --e;
            if (e == i) break;
        }
    }
}

void SpanFinder::updateColumns(std::string_view line, LineState &state) const
{
    if (!_hasColumns) return;
    if (blank(line)) {
        state.columns.clear();
        return;
    }
    const auto words = wordsOf(line);
    if (words.size() < 2) return;
    std::vector<uint32_t> cols;
    for (size_t r = 0; r < _rules.size(); ++r) {
        const Rule &rule = _rules[r];
        if (rule.kind != RuleKind::Column) continue;
        for (size_t w = 0; w < words.size(); ++w) {
            if (!sameNoCase(line.substr(words[w].begin, words[w].end - words[w].begin), rule.name)) continue;
            if (cols.empty()) cols = columnsOf(line);
            std::erase_if(state.columns, [r](const LineState::Column &c) { return c.rule == r; });
            const uint32_t begin = cols[words[w].begin];
            const uint32_t end = w + 1 < words.size() ? cols[words[w + 1].begin] : UINT32_MAX;
            state.columns.push_back({begin, end, r});
            break;
        }
    }
}

void SpanFinder::find(std::string_view line, LineState &state, std::vector<Span> &out) const
{
    std::vector<Span> hide;
    std::vector<Span> keep;
    forms::keyBlocks(line, state.inKey, hide);
    forms::secretForms(line, hide);
    if (_personal) forms::personalData(line, hide);
    if (!_rules.empty()) {
        findRules(line, state, hide, keep);
        updateColumns(line, state);
    }
    if (!keep.empty()) {
        std::erase_if(hide, [&](const Span &span) {
            for (const Span &k : keep)
                if (overlaps(span, k)) return true;
            for (const Exact &exact : _exact)
                if (!exact.hide && exact.length == span.end - span.begin &&
                    exactDigest(line.substr(span.begin, span.end - span.begin)) == exact.digest)
                    return true;
            return false;
        });
    }
    // Known secrets stay covered whatever the rules keep visible.
    findKnown(line, hide);
    normalise(hide);
    out.insert(out.end(), hide.begin(), hide.end());
}

void SpanFinder::carry(std::string_view line, LineState &state) const
{
    std::vector<Span> unused;
    forms::keyBlocks(line, state.inKey, unused);
    if (_hasColumns) updateColumns(line, state);
}

SpanFinder::Above SpanFinder::above(std::string_view line) const
{
    if (forms::beginsKeyBlock(line)) return Above::Include;
    if (forms::keyBodyLine(line)) return Above::Continue;
    if (_hasColumns && !blank(line)) {
        // A table's header begins what the lines below carry.
        LineState probe;
        updateColumns(line, probe);
        return probe.columns.empty() ? Above::Continue : Above::Include;
    }
    return Above::Stop;
}

size_t SpanFinder::pendingPrefix(std::string_view text) const
{
    size_t best = 0;
    for (const auto &secret : _secrets) {
        const std::string_view value = secret.text();
        for (size_t k = std::min(value.size() - 1, text.size()); k >= kShortestSecret && k > best; --k) {
            if (text.substr(text.size() - k) == value.substr(0, k)) {
                best = k;
                break;
            }
        }
    }
    return best;
}

} // namespace zelvik::sensitive
