#include "zelvik/sensitive/SensitiveRules.h"

#include <openssl/evp.h>

#include <charconv>
#include <vector>

namespace zelvik::sensitive {

namespace {

constexpr std::string_view kVersion = "qvsr1";
// Longest label, column or prefix a rule names; longer texts are not rules.
constexpr size_t kLongestName = 256;
constexpr size_t kDigestHex = 32;

std::vector<std::string_view> splitFields(std::string_view text)
{
    std::vector<std::string_view> out;
    size_t at = 0;
    for (;;) {
        const size_t semi = text.find(';', at);
        out.push_back(text.substr(at, semi == std::string_view::npos ? std::string_view::npos : semi - at));
        if (semi == std::string_view::npos) return out;
        at = semi + 1;
    }
}

std::string encodeName(std::string_view name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '%' || c == ';') {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> decodeName(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hexValue(text[i + 1]);
        const int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

bool validName(std::string_view name)
{
    if (name.empty() || name.size() > kLongestName) return false;
    for (const char ch : name)
        if (static_cast<unsigned char>(ch) <= ' ') return false;
    return true;
}

} // namespace

std::string_view kindName(RuleKind kind)
{
    switch (kind) {
    case RuleKind::Label:
        return "label";
    case RuleKind::Column:
        return "column";
    case RuleKind::Prefix:
        return "prefix";
    case RuleKind::Exact:
        break;
    }
    return "exact";
}

std::optional<Rule> parseRule(std::string_view text)
{
    const auto fields = splitFields(text);
    if (fields.size() < 4 || fields[0] != kVersion) return std::nullopt;
    Rule rule;
    if (fields[1] == "hide") rule.hide = true;
    else if (fields[1] == "keep") rule.hide = false;
    else return std::nullopt;
    if (fields[2] == "exact") {
        rule.kind = RuleKind::Exact;
        if (fields.size() != 5) return std::nullopt;
        const auto len = fields[3];
        const auto [end, ec] = std::from_chars(len.data(), len.data() + len.size(), rule.length);
        if (ec != std::errc() || end != len.data() + len.size() || rule.length == 0) return std::nullopt;
        if (fields[4].size() != kDigestHex) return std::nullopt;
        for (const char c : fields[4])
            if (hexValue(c) < 0 || (c >= 'A' && c <= 'F')) return std::nullopt;
        rule.digest = std::string(fields[4]);
        return rule;
    }
    if (fields.size() != 4) return std::nullopt;
    if (fields[2] == "label") rule.kind = RuleKind::Label;
    else if (fields[2] == "column") rule.kind = RuleKind::Column;
    else if (fields[2] == "prefix") rule.kind = RuleKind::Prefix;
    else return std::nullopt;
    auto name = decodeName(fields[3]);
    if (!name || !validName(*name)) return std::nullopt;
    rule.name = std::move(*name);
    return rule;
}

std::string ruleText(const Rule &rule)
{
    std::string out(kVersion);
    out += rule.hide ? ";hide;" : ";keep;";
    out += kindName(rule.kind);
    out += ';';
    if (rule.kind == RuleKind::Exact) {
        out += std::to_string(rule.length);
        out += ';';
        out += rule.digest;
    } else {
        out += encodeName(rule.name);
    }
    return out;
}

Rule labelRule(bool hide, std::string_view label) { return Rule{hide, RuleKind::Label, std::string(label), 0, {}}; }
Rule columnRule(bool hide, std::string_view column) { return Rule{hide, RuleKind::Column, std::string(column), 0, {}}; }
Rule prefixRule(bool hide, std::string_view prefix) { return Rule{hide, RuleKind::Prefix, std::string(prefix), 0, {}}; }

Rule exactRule(bool hide, std::string_view value)
{
    return Rule{hide, RuleKind::Exact, {}, static_cast<uint32_t>(value.size()), exactDigest(value)};
}

std::string exactDigest(std::string_view value)
{
    // A fixed context keeps these digests apart from any other use of the same hash.
    static constexpr std::string_view kContext = "quorvane sensitive exact value\n";
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    EVP_DigestUpdate(ctx, kContext.data(), kContext.size());
    EVP_DigestUpdate(ctx, value.data(), value.size());
    EVP_DigestFinal_ex(ctx, md, &size);
    EVP_MD_CTX_free(ctx);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < kDigestHex / 2 && i < size; ++i) {
        out.push_back(kHex[md[i] >> 4]);
        out.push_back(kHex[md[i] & 15]);
    }
    return out;
}

} // namespace zelvik::sensitive
