#include "zelvik/shell/SecretLineFilter.h"

#include <array>
#include <string>
#include <vector>

namespace zelvik::shell {

namespace {

bool isUpperOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || isUpperOrDigit(c); }
bool isTokenChar(char c) { return isAlnum(c) || c == '_' || c == '-'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Case-insensitive texts whose presence alone marks a secret: assignments and options that
// carry passwords and tokens, HTTP credentials, private keys.
constexpr std::array kMarkers = {
    std::string_view("password="),      std::string_view("passwd="),     std::string_view("pass="),
    std::string_view("--password"),     std::string_view("--passwd"),    std::string_view("token="),
    std::string_view("--token"),        std::string_view("secret="),     std::string_view("--secret"),
    std::string_view("api_key="),       std::string_view("apikey="),     std::string_view("api-key="),
    std::string_view("--api-key"),      std::string_view("access_key"),  std::string_view("private_key"),
    std::string_view("authorization:"), std::string_view("x-api-key:"),  std::string_view("bearer "),
    std::string_view("sshpass "),       std::string_view("-----begin "), std::string_view("client_secret"),
};

// Prefixes of well-known token formats, followed by at least `minTail` token characters.
struct TokenPrefix {
    std::string_view prefix;
    size_t minTail;
};
constexpr std::array kTokenPrefixes = {
    TokenPrefix{"ghp_", 20},     TokenPrefix{"gho_", 20},        TokenPrefix{"ghu_", 20},   TokenPrefix{"ghs_", 20},
    TokenPrefix{"ghr_", 20},     TokenPrefix{"github_pat_", 20}, TokenPrefix{"glpat-", 20}, TokenPrefix{"xoxb-", 10},
    TokenPrefix{"xoxp-", 10},    TokenPrefix{"xoxa-", 10},       TokenPrefix{"xoxs-", 10},  TokenPrefix{"sk-", 20},
    TokenPrefix{"sk_live_", 16}, TokenPrefix{"npm_", 30},        TokenPrefix{"AIza", 30},
};

bool hasTokenPrefix(std::string_view text)
{
    for (const auto &[prefix, minTail] : kTokenPrefixes) {
        for (size_t at = text.find(prefix); at != std::string_view::npos; at = text.find(prefix, at + 1)) {
            if (at > 0 && isAlnum(text[at - 1])) continue; // inside a longer word
            size_t n = 0;
            while (at + prefix.size() + n < text.size() && isTokenChar(text[at + prefix.size() + n])) ++n;
            if (n >= minTail) return true;
        }
    }
    return false;
}

// AWS access key ids: AKIA or ASIA and 16 upper-case letters or digits.
bool hasAwsKeyId(std::string_view text)
{
    for (std::string_view prefix : {std::string_view("AKIA"), std::string_view("ASIA")}) {
        for (size_t at = text.find(prefix); at != std::string_view::npos; at = text.find(prefix, at + 1)) {
            if (at + 20 > text.size()) break;
            bool all = true;
            for (size_t i = at + 4; i < at + 20 && all; ++i) all = isUpperOrDigit(text[i]);
            if (all && (at + 20 == text.size() || !isUpperOrDigit(text[at + 20]))) return true;
        }
    }
    return false;
}

// user:password@ in a URL.
bool hasUrlCredentials(std::string_view text)
{
    for (size_t at = text.find("://"); at != std::string_view::npos; at = text.find("://", at + 3)) {
        size_t i = at + 3;
        bool colon = false;
        for (; i < text.size() && !isSpace(text[i]) && text[i] != '/' && text[i] != '@'; ++i)
            if (text[i] == ':') colon = true;
        if (colon && i < text.size() && text[i] == '@') return true;
    }
    return false;
}

std::vector<std::string_view> words(std::string_view text)
{
    std::vector<std::string_view> out;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isSpace(text[at])) ++at;
        size_t end = at;
        while (end < text.size() && !isSpace(text[end])) ++end;
        if (end > at) out.push_back(text.substr(at, end - at));
        at = end;
    }
    return out;
}

std::string_view baseName(std::string_view word)
{
    const size_t slash = word.rfind('/');
    return slash == std::string_view::npos ? word : word.substr(slash + 1);
}

// Programs whose -p<value> is a password (mysql -pSecret), and whose -u user:password is a
// password too (curl -u name:secret).
bool hasInlinePasswordOption(std::string_view text)
{
    const auto w = words(text);
    bool mysqlLike = false;
    bool curlLike = false;
    for (size_t i = 0; i < w.size(); ++i) {
        const std::string_view name = baseName(w[i]);
        if (name == "mysql" || name == "mysqldump" || name == "mysqladmin" || name == "mariadb" ||
            name == "mariadb-dump" || name == "mysqlimport") {
            mysqlLike = true;
            continue;
        }
        if (name == "curl" || name == "wget") {
            curlLike = true;
            continue;
        }
        if (mysqlLike && w[i].size() > 2 && w[i].substr(0, 2) == "-p") return true;
        if (curlLike && (w[i] == "-u" || w[i] == "--user") && i + 1 < w.size() &&
            w[i + 1].find(':') != std::string_view::npos)
            return true;
        if (curlLike && w[i].substr(0, 7) == "--user=" && w[i].find(':') != std::string_view::npos) return true;
        if (curlLike && w[i].size() > 2 && w[i].substr(0, 2) == "-u" && w[i].find(':') != std::string_view::npos)
            return true;
    }
    return false;
}

} // namespace

bool SecretLineFilter::looksSecret(std::string_view command)
{
    const std::string lower = lowered(command);
    for (std::string_view marker : kMarkers)
        if (lower.find(marker) != std::string::npos) return true;
    return hasTokenPrefix(command) || hasAwsKeyId(command) || hasUrlCredentials(command) ||
        hasInlinePasswordOption(command);
}

} // namespace zelvik::shell
