// The forms of secrets and personal data recognised in a line without the user's help.
#include "zelvik/sensitive/SpanFinder.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace zelvik::sensitive {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isAlpha(char c) { return isUpper(c) || isLower(c); }
bool isAlnum(char c) { return isAlpha(c) || isDigit(c); }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isSpace(char c) { return c == ' ' || c == '\t'; }
bool isBase64(char c) { return isAlnum(c) || c == '+' || c == '/' || c == '='; }
bool isUrlSafe(char c) { return isAlnum(c) || c == '_' || c == '-'; }
bool isIdent(char c) { return isAlnum(c) || c == '_' || c == '-' || c == '.'; }
char lower(char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

char at(std::string_view s, size_t i) { return i < s.size() ? s[i] : '\0'; }
char before(std::string_view s, size_t i) { return i > 0 ? s[i - 1] : '\0'; }

void add(std::vector<Span> &out, size_t begin, size_t end, bool personal)
{
    if (end > begin) out.push_back({static_cast<uint32_t>(begin), static_cast<uint32_t>(end), personal});
}

std::string_view trimmed(std::string_view s, size_t &offset)
{
    size_t b = 0;
    while (b < s.size() && isSpace(s[b])) ++b;
    size_t e = s.size();
    while (e > b && isSpace(s[e - 1])) --e;
    offset = b;
    return s.substr(b, e - b);
}

// --- secret forms ------------------------------------------------------------------------------

struct TokenForm {
    std::string_view prefix;
    size_t minBody;
    size_t maxBody; // 0: no limit
    bool upperDigitsOnly;
};

// Provider tokens by their published prefixes; the body lengths keep ordinary words such as
// "sk-1" or "ghp_x" visible.
constexpr std::array kTokenForms{
    TokenForm{"github_pat_", 40, 0, false}, TokenForm{"ghp_", 30, 0, false},     TokenForm{"gho_", 30, 0, false},
    TokenForm{"ghu_", 30, 0, false},        TokenForm{"ghs_", 30, 0, false},     TokenForm{"ghr_", 30, 0, false},
    TokenForm{"glpat-", 20, 0, false},      TokenForm{"xoxb-", 10, 0, false},    TokenForm{"xoxp-", 10, 0, false},
    TokenForm{"xoxa-", 10, 0, false},       TokenForm{"xoxr-", 10, 0, false},    TokenForm{"xoxs-", 10, 0, false},
    TokenForm{"sk_live_", 16, 0, false},    TokenForm{"sk_test_", 16, 0, false}, TokenForm{"rk_live_", 16, 0, false},
    TokenForm{"rk_test_", 16, 0, false},    TokenForm{"whsec_", 16, 0, false},   TokenForm{"sk-ant-", 20, 0, false},
    TokenForm{"sk-proj-", 20, 0, false},    TokenForm{"sk-", 32, 0, false},      TokenForm{"AKIA", 16, 16, true},
    TokenForm{"ASIA", 16, 16, true},        TokenForm{"AIza", 35, 35, false},    TokenForm{"npm_", 36, 36, false},
    TokenForm{"hf_", 30, 0, false},         TokenForm{"pypi-", 50, 0, false},    TokenForm{"dop_v1_", 64, 64, false},
    TokenForm{"shpat_", 32, 32, false},     TokenForm{"glsa_", 32, 0, false},    TokenForm{"SG.", 60, 0, false},
};

void providerTokens(std::string_view line, std::vector<Span> &out)
{
    for (const TokenForm &form : kTokenForms) {
        for (size_t p = line.find(form.prefix); p != std::string_view::npos; p = line.find(form.prefix, p + 1)) {
            if (isUrlSafe(before(line, p))) continue;
            size_t e = p + form.prefix.size();
            while (e < line.size() &&
                   (form.upperDigitsOnly ? (isUpper(line[e]) || isDigit(line[e]))
                                         : (isUrlSafe(line[e]) || (form.prefix == "SG." && line[e] == '.'))))
                ++e;
            const size_t body = e - p - form.prefix.size();
            if (body < form.minBody || (form.maxBody && body != form.maxBody)) continue;
            if (form.maxBody && isAlnum(at(line, e))) continue;
            add(out, p, e, false);
            p = e - 1;
        }
    }
}

void jsonWebTokens(std::string_view line, std::vector<Span> &out)
{
    for (size_t p = line.find("eyJ"); p != std::string_view::npos; p = line.find("eyJ", p + 1)) {
        if (isUrlSafe(before(line, p))) continue;
        size_t e = p;
        size_t parts = 0;
        bool ok = true;
        for (; parts < 3; ++parts) {
            const size_t start = e;
            while (e < line.size() && isUrlSafe(line[e])) ++e;
            if (e - start < 10 || (parts < 2 && line.compare(start, 3, "eyJ") != 0)) {
                ok = false;
                break;
            }
            if (parts < 2) {
                if (at(line, e) != '.') {
                    ok = false;
                    break;
                }
                ++e;
            }
        }
        if (!ok) continue;
        add(out, p, e, false);
        p = e - 1;
    }
}

void bearerTokens(std::string_view line, std::vector<Span> &out)
{
    static constexpr std::string_view kWords[] = {"Bearer ", "bearer ", "BEARER "};
    for (const auto word : kWords) {
        for (size_t p = line.find(word); p != std::string_view::npos; p = line.find(word, p + 1)) {
            if (isAlnum(before(line, p))) continue;
            size_t b = p + word.size();
            while (b < line.size() && isSpace(line[b])) ++b;
            size_t e = b;
            while (e < line.size() && (isUrlSafe(line[e]) || std::strchr("._~+/=", line[e]))) ++e;
            if (e - b >= 16) add(out, b, e, false);
        }
    }
}

// Words whose values are secrets, as the last part of a label (`DB_PASSWORD`, `apiToken`).
constexpr std::string_view kSecretWords[] = {"password",   "passwd",     "passphrase",  "pwd",        "pass",
                                             "secret",     "token",      "apikey",      "api_key",    "api-key",
                                             "access_key", "secret_key", "private_key", "credentials"};

bool secretLabel(std::string_view label)
{
    for (const auto word : kSecretWords) {
        if (label.size() < word.size()) continue;
        const size_t start = label.size() - word.size();
        bool same = true;
        for (size_t i = 0; i < word.size() && same; ++i) same = lower(label[start + i]) == word[i];
        if (!same) continue;
        if (start == 0) return true;
        const char prev = label[start - 1];
        // A word of its own: after a separator, or a capital in camel case ("dbPassword").
        if (prev == '_' || prev == '-' || prev == '.' || (isUpper(label[start]) && isLower(prev))) return true;
    }
    return false;
}

// --- personal data -----------------------------------------------------------------------------

void emails(std::string_view line, std::vector<Span> &out)
{
    auto localChar = [](char c) { return isAlnum(c) || std::strchr("._%+-", c) != nullptr; };
    for (size_t p = line.find('@'); p != std::string_view::npos; p = line.find('@', p + 1)) {
        size_t b = p;
        while (b > 0 && localChar(line[b - 1])) --b;
        while (b < p && line[b] == '.') ++b;
        if (b == p) continue;
        size_t e = p + 1;
        while (e < line.size() && (isAlnum(line[e]) || line[e] == '-' || line[e] == '.')) ++e;
        while (e > p + 1 && line[e - 1] == '.') --e;
        const std::string_view domain = line.substr(p + 1, e - p - 1);
        const size_t lastDot = domain.rfind('.');
        if (lastDot == std::string_view::npos || domain.find("..") != std::string_view::npos || domain[0] == '.' ||
            domain[0] == '-')
            continue;
        const std::string_view tld = domain.substr(lastDot + 1);
        if (tld.size() < 2 || !std::all_of(tld.begin(), tld.end(), isAlpha)) continue;
        // user@host.example.com: is a shell prompt or a copy destination, not an address.
        if (at(line, e) == ':') continue;
        add(out, b, e, true);
        p = e - 1;
    }
}

bool ipv4At(std::string_view line, size_t p, size_t &end)
{
    size_t e = p;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at(line, e) != '.') return false;
            ++e;
        }
        size_t digits = 0;
        int value = 0;
        while (digits < 4 && isDigit(at(line, e))) {
            value = value * 10 + (line[e] - '0');
            ++e;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
    }
    if (isAlnum(at(line, e)) || (at(line, e) == '.' && isDigit(at(line, e + 1)))) return false;
    end = e;
    return true;
}

void ipv4s(std::string_view line, std::vector<Span> &out)
{
    for (size_t p = 0; p < line.size(); ++p) {
        if (!isDigit(line[p])) continue;
        const char prev = before(line, p);
        if (isAlnum(prev) || prev == '.' || prev == '-') continue;
        size_t e = 0;
        if (ipv4At(line, p, e)) {
            add(out, p, e, true);
            p = e - 1;
        }
    }
}

void ipv6s(std::string_view line, std::vector<Span> &out)
{
    auto part = [](char c) { return isHex(c) || c == ':' || c == '.'; };
    for (size_t p = line.find(':'); p != std::string_view::npos; p = line.find(':', p + 1)) {
        size_t b = p;
        while (b > 0 && part(line[b - 1])) --b;
        if (isAlnum(before(line, b)) || before(line, b) == '_') {
            p = b + 1;
            while (p < line.size() && part(line[p])) ++p;
            continue;
        }
        size_t e = p;
        while (e < line.size() && part(line[e])) ++e;
        const size_t runEnd = e;
        if (isAlnum(at(line, e)) || at(line, e) == '_') {
            p = runEnd;
            continue;
        }
        while (e > b && line[e - 1] == '.') --e;
        std::string text(line.substr(b, e - b));
        if (text.size() > 2 && text.back() == ':' && text[text.size() - 2] != ':') {
            text.pop_back();
            --e;
        }
        const size_t colons = std::count(text.begin(), text.end(), ':');
        const size_t hex = std::count_if(text.begin(), text.end(), isHex);
        unsigned char buffer[16];
        if (colons >= 2 && text.size() <= 45 && (hex >= 4 || text == "::1") &&
            inet_pton(AF_INET6, text.c_str(), buffer) == 1)
            add(out, b, e, true);
        p = runEnd;
    }
}

void uuids(std::string_view line, std::vector<Span> &out)
{
    static constexpr size_t kGroups[] = {8, 4, 4, 4, 12};
    for (size_t p = line.find('-'); p != std::string_view::npos; p = line.find('-', p + 1)) {
        if (p < 8) continue;
        const size_t b = p - 8;
        if (isHex(before(line, b)) || before(line, b) == '-') continue;
        size_t e = b;
        bool ok = true;
        for (size_t g = 0; g < 5 && ok; ++g) {
            for (size_t i = 0; i < kGroups[g]; ++i, ++e) ok = ok && isHex(at(line, e));
            if (g < 4) ok = ok && at(line, e++) == '-';
        }
        if (!ok || isHex(at(line, e)) || at(line, e) == '-') continue;
        add(out, b, e, true);
        p = e - 1;
    }
}

void cards(std::string_view line, std::vector<Span> &out)
{
    for (size_t p = 0; p < line.size(); ++p) {
        if (!isDigit(line[p]) || isAlnum(before(line, p)) || before(line, p) == '.' || before(line, p) == '-') continue;
        std::string digits;
        size_t e = p;
        size_t lastEnd = p;
        std::vector<size_t> groups;
        size_t group = 0;
        while (e < line.size()) {
            if (isDigit(line[e])) {
                digits.push_back(line[e]);
                ++group;
                ++e;
                lastEnd = e;
                continue;
            }
            if ((line[e] == ' ' || line[e] == '-') && isDigit(at(line, e + 1)) && group >= 4 && groups.size() < 5) {
                groups.push_back(group);
                group = 0;
                ++e;
                continue;
            }
            break;
        }
        groups.push_back(group);
        const size_t next = lastEnd;
        if (isAlnum(at(line, next))) {
            p = next;
            continue;
        }
        // Unbroken, or grouped as cards print: 4-4-4-4, 4-4-4-4-3, 4-6-5, 4-6-4.
        static const std::vector<std::vector<size_t>> kGroupings{{4, 4, 4, 4}, {4, 4, 4, 4, 3}, {4, 6, 5}, {4, 6, 4}};
        const bool grouped = groups.size() == 1 ||
            std::find(kGroupings.begin(), kGroupings.end(), groups) != kGroupings.end();
        if (grouped && digits.size() >= 13 && digits.size() <= 19 && forms::luhn(digits)) add(out, p, next, true);
        p = next - 1;
    }
}

int ibanLength(std::string_view country)
{
    struct Entry {
        const char *code;
        int length;
    };
    static constexpr Entry kLengths[] = {
        {"AD", 24}, {"AE", 23}, {"AT", 20}, {"BE", 16}, {"BG", 22}, {"CH", 21}, {"CY", 28}, {"CZ", 24},
        {"DE", 22}, {"DK", 18}, {"EE", 20}, {"ES", 24}, {"FI", 18}, {"FR", 27}, {"GB", 22}, {"GR", 27},
        {"HR", 21}, {"HU", 28}, {"IE", 22}, {"IS", 26}, {"IT", 27}, {"LI", 21}, {"LT", 20}, {"LU", 20},
        {"LV", 21}, {"MC", 27}, {"MT", 31}, {"NL", 18}, {"NO", 15}, {"PL", 28}, {"PT", 25}, {"RO", 24},
        {"SE", 24}, {"SI", 19}, {"SK", 24}, {"SM", 27}, {"TR", 26}, {"VA", 22},
    };
    for (const Entry &entry : kLengths)
        if (country == entry.code) return entry.length;
    return 0;
}

void ibans(std::string_view line, std::vector<Span> &out)
{
    for (size_t p = 0; p + 15 <= line.size(); ++p) {
        if (!isUpper(line[p]) || !isUpper(line[p + 1]) || !isDigit(line[p + 2]) || !isDigit(line[p + 3])) continue;
        if (isAlnum(before(line, p))) continue;
        const int want = ibanLength(line.substr(p, 2));
        if (!want) continue;
        std::string compact;
        size_t e = p;
        while (e < line.size() && static_cast<int>(compact.size()) < want) {
            if (isUpper(line[e]) || isDigit(line[e])) compact.push_back(line[e++]);
            else if (line[e] == ' ' && (isUpper(at(line, e + 1)) || isDigit(at(line, e + 1)))) ++e;
            else break;
        }
        if (static_cast<int>(compact.size()) != want || isAlnum(at(line, e))) continue;
        if (!forms::ibanValid(compact)) continue;
        add(out, p, e, true);
        p = e - 1;
    }
}

void socialSecurityNumbers(std::string_view line, std::vector<Span> &out)
{
    for (size_t p = 0; p + 11 <= line.size(); ++p) {
        const std::string_view s = line.substr(p, 11);
        if (s[3] != '-' || s[6] != '-') continue;
        bool ok = true;
        for (const size_t i : {0, 1, 2, 4, 5, 7, 8, 9, 10}) ok = ok && isDigit(s[i]);
        if (!ok || isAlnum(before(line, p)) || before(line, p) == '-' || isAlnum(at(line, p + 11)) ||
            at(line, p + 11) == '-')
            continue;
        const std::string_view area = s.substr(0, 3);
        if (area == "000" || area == "666" || area[0] == '9' || s.substr(4, 2) == "00" || s.substr(7, 4) == "0000")
            continue;
        add(out, p, p + 11, true);
        p += 10;
    }
}

void spanishIds(std::string_view line, std::vector<Span> &out)
{
    static constexpr std::string_view kLetters = "TRWAGMYFPDXBNJZSQVHLCKE";
    for (size_t p = 0; p + 9 <= line.size(); ++p) {
        if (isAlnum(before(line, p)) || isAlnum(at(line, p + 9))) continue;
        const std::string_view s = line.substr(p, 9);
        long number = 0;
        size_t from = 0;
        if (s[0] == 'X' || s[0] == 'Y' || s[0] == 'Z') {
            number = s[0] - 'X';
            from = 1;
        }
        bool ok = true;
        for (size_t i = from; i < 8; ++i) {
            ok = ok && isDigit(s[i]);
            if (ok) number = number * 10 + (s[i] - '0');
        }
        if (!ok || s[8] != kLetters[static_cast<size_t>(number % 23)]) continue;
        add(out, p, p + 9, true);
        p += 8;
    }
}

void italianCodes(std::string_view line, std::vector<Span> &out)
{
    static constexpr int kOdd[] = {1,  0,  5, 7, 9, 13, 15, 17, 19, 21, 2,  4,  18,
                                   20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};
    // Letters that stand for digits where a town code's digits were taken.
    static constexpr std::string_view kDigitLetters = "LMNPQRSTUV";
    auto digitLike = [](char c) { return isDigit(c) || kDigitLetters.find(c) != std::string_view::npos; };
    for (size_t p = 0; p + 16 <= line.size(); ++p) {
        if (!isUpper(line[p]) || isAlnum(before(line, p)) || isAlnum(at(line, p + 16))) continue;
        const std::string_view s = line.substr(p, 16);
        bool ok = true;
        for (size_t i = 0; i < 16 && ok; ++i) {
            const bool letter = i < 6 || i == 8 || i == 11 || i == 15;
            ok = letter ? isUpper(s[i]) : digitLike(s[i]);
        }
        if (!ok) continue;
        int sum = 0;
        for (size_t i = 0; i < 15; ++i) {
            const char c = s[i];
            const int index = isDigit(c) ? c - '0' : c - 'A';
            sum += (i % 2 == 0) ? kOdd[index] : index;
        }
        if (s[15] != static_cast<char>('A' + sum % 26)) continue;
        add(out, p, p + 16, true);
        p += 15;
    }
}

void phones(std::string_view line, std::vector<Span> &out)
{
    // International form: "+" and 8 to 15 digits with spaces, dashes, dots or brackets between.
    for (size_t p = line.find('+'); p != std::string_view::npos; p = line.find('+', p + 1)) {
        if (isAlnum(before(line, p)) || !isDigit(at(line, p + 1))) continue;
        size_t e = p + 1;
        size_t digits = 0;
        size_t lastDigit = e;
        while (e < line.size()) {
            if (isDigit(line[e])) {
                ++digits;
                lastDigit = ++e;
            } else if (std::strchr(" -.()", line[e]) && (isDigit(at(line, e + 1)) || at(line, e + 1) == '(')) {
                ++e;
            } else {
                break;
            }
        }
        if (digits >= 8 && digits <= 15 && !isAlnum(at(line, lastDigit))) {
            add(out, p, lastDigit, true);
            p = lastDigit - 1;
        }
    }
    // North American forms: (555) 123-4567, 555-123-4567, 555.123.4567.
    for (size_t p = 0; p + 12 <= line.size(); ++p) {
        const char prev = before(line, p);
        if (isAlnum(prev) || prev == '-' || prev == '.' || prev == '+') continue;
        size_t e = 0;
        auto digitsAt = [&](size_t from, size_t count) {
            for (size_t i = 0; i < count; ++i)
                if (!isDigit(at(line, from + i))) return false;
            return true;
        };
        if (line[p] == '(' && digitsAt(p + 1, 3) && at(line, p + 4) == ')' && at(line, p + 5) == ' ' &&
            digitsAt(p + 6, 3) && at(line, p + 9) == '-' && digitsAt(p + 10, 4))
            e = p + 14;
        else if (digitsAt(p, 3) && (line[p + 3] == '-' || line[p + 3] == '.') && digitsAt(p + 4, 3) &&
                 at(line, p + 7) == line[p + 3] && digitsAt(p + 8, 4))
            e = p + 12;
        if (!e || isAlnum(at(line, e)) || ((at(line, e) == '-' || at(line, e) == '.') && isDigit(at(line, e + 1))))
            continue;
        add(out, p, e, true);
        p = e - 1;
    }
}

} // namespace

namespace forms {

bool labelBefore(std::string_view line, size_t sep, size_t &begin, size_t &end)
{
    size_t e = sep;
    while (e > 0 && isSpace(line[e - 1])) --e;
    if (e > 0 && (line[e - 1] == '"' || line[e - 1] == '\'')) --e;
    size_t b = e;
    while (b > 0 && isIdent(line[b - 1])) --b;
    // Options' dashes ("--password=") are not part of the label.
    while (b < e && (line[b] == '-' || line[b] == '.')) ++b;
    if (b == e || (!isAlpha(line[b]) && line[b] != '_')) return false;
    // "https://x" and "a::b" are no labels; neither is the key of "key==value".
    if (sep + 1 < line.size() && (line[sep + 1] == '/' || line[sep + 1] == line[sep])) return false;
    begin = b;
    end = e;
    return true;
}

Span valueAfter(std::string_view line, size_t sep)
{
    size_t b = sep + 1;
    while (b < line.size() && isSpace(line[b])) ++b;
    char quote = 0;
    if (b < line.size() && (line[b] == '"' || line[b] == '\'')) quote = line[b++];
    size_t e = b;
    if (quote) {
        while (e < line.size() && line[e] != quote) ++e;
    } else {
        while (e < line.size() && !isSpace(line[e]) && line[e] != '"' && line[e] != '\'' && line[e] != ',' &&
               line[e] != ';' && line[e] != '}' && line[e] != '&')
            ++e;
    }
    return {static_cast<uint32_t>(b), static_cast<uint32_t>(e), false};
}

void secretForms(std::string_view line, std::vector<Span> &out)
{
    providerTokens(line, out);
    jsonWebTokens(line, out);
    bearerTokens(line, out);
    labelledValues(line, secretLabel, out);
}

void personalData(std::string_view line, std::vector<Span> &out)
{
    emails(line, out);
    uuids(line, out);
    ipv4s(line, out);
    ipv6s(line, out);
    cards(line, out);
    ibans(line, out);
    socialSecurityNumbers(line, out);
    spanishIds(line, out);
    italianCodes(line, out);
    phones(line, out);
}

bool beginsKeyBlock(std::string_view line)
{
    const size_t p = line.find("-----BEGIN ");
    if (p == std::string_view::npos) return false;
    const size_t key = line.find("PRIVATE KEY", p);
    return key != std::string_view::npos && line.find("-----", key) != std::string_view::npos;
}

bool keyBodyLine(std::string_view line)
{
    size_t offset = 0;
    const std::string_view t = trimmed(line, offset);
    if (t.starts_with("Proc-Type:") || t.starts_with("DEK-Info:") || t.starts_with("Comment:")) return true;
    return t.size() >= 4 && std::all_of(t.begin(), t.end(), isBase64);
}

void keyBlocks(std::string_view line, bool &inKey, std::vector<Span> &out)
{
    size_t offset = 0;
    const std::string_view t = trimmed(line, offset);
    if (inKey) {
        const size_t end = t.find("-----END ");
        if (end != std::string_view::npos) {
            const size_t close = t.find("-----", end + 9);
            add(out, offset, offset + (close == std::string_view::npos ? t.size() : close + 5), false);
            inKey = false;
            return;
        }
        if (t.empty()) return;
        if (keyBodyLine(t)) {
            add(out, offset, offset + t.size(), false);
            return;
        }
        inKey = false;
    }
    const size_t begin = line.find("-----BEGIN ");
    if (begin == std::string_view::npos || !beginsKeyBlock(line)) return;
    // A whole block on one line, as JSON and environment files write it.
    const size_t end = line.find("-----END ", begin);
    if (end != std::string_view::npos) {
        const size_t close = line.find("-----", end + 9);
        add(out, begin, close == std::string_view::npos ? line.size() : close + 5, false);
        return;
    }
    add(out, begin, offset + t.size(), false);
    inKey = true;
}

bool luhn(std::string_view digits)
{
    if (std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; })) return false;
    int sum = 0;
    bool twice = false;
    for (size_t i = digits.size(); i-- > 0;) {
        int d = digits[i] - '0';
        if (twice) {
            d *= 2;
            if (d > 9) d -= 9;
        }
        sum += d;
        twice = !twice;
    }
    return sum % 10 == 0;
}

bool ibanValid(std::string_view compact)
{
    if (compact.size() < 15 || compact.size() > 34) return false;
    int remainder = 0;
    auto feed = [&remainder](char c) {
        if (isDigit(c)) {
            remainder = (remainder * 10 + (c - '0')) % 97;
        } else {
            const int v = c - 'A' + 10;
            remainder = (remainder * 100 + v) % 97;
        }
    };
    for (size_t i = 4; i < compact.size(); ++i) feed(compact[i]);
    for (size_t i = 0; i < 4; ++i) feed(compact[i]);
    return remainder == 1;
}

} // namespace forms

void normalise(std::vector<Span> &spans)
{
    std::sort(spans.begin(), spans.end(),
              [](const Span &a, const Span &b) { return a.begin != b.begin ? a.begin < b.begin : a.end > b.end; });
    size_t w = 0;
    for (size_t r = 0; r < spans.size(); ++r) {
        if (w > 0 && spans[r].begin <= spans[w - 1].end) {
            spans[w - 1].end = std::max(spans[w - 1].end, spans[r].end);
            spans[w - 1].personal = spans[w - 1].personal && spans[r].personal;
        } else {
            spans[w++] = spans[r];
        }
    }
    spans.resize(w);
}

} // namespace zelvik::sensitive
