#include "zelvik/vault/PasswordStrength.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace zelvik::vault {

namespace {

// What guessers try first, lower case; a password made of them is weak however long.
constexpr std::array<std::string_view, 48> kCommon = {
    "password", "passwort", "motdepasse",    "contraseña", "qwerty",   "azerty",   "qwertz",   "letmein",
    "welcome",  "admin",    "administrator", "root",       "login",    "master",   "secret",   "dragon",
    "monkey",   "shadow",   "sunshine",      "princess",   "football", "baseball", "iloveyou", "trustno1",
    "superman", "batman",   "starwars",      "whatever",   "hello",    "freedom",  "changeme", "default",
    "guest",    "test",     "server",        "quorvane",   "vault",    "ssh",      "ubuntu",   "debian",
    "linux",    "abc",      "love",          "summer",     "winter",   "spring",   "autumn",   "user",
};

constexpr std::array<std::string_view, 4> kRows = {"qwertyuiopasdfghjklzxcvbnm", "azertyuiopqsdfghjklmwxcvbn",
                                                   "1234567890", "abcdefghijklmnopqrstuvwxyz"};

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The characters a guesser must try at each position: the classes the password uses.
double bitsPerCharacter(std::string_view password)
{
    bool lowerCase = false, upperCase = false, digit = false, symbol = false, other = false;
    for (const char ch : password) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80) other = true; // a character of another script
        else if (std::islower(c)) lowerCase = true;
        else if (std::isupper(c)) upperCase = true;
        else if (std::isdigit(c)) digit = true;
        else symbol = true;
    }
    const int pool = (lowerCase ? 26 : 0) + (upperCase ? 26 : 0) + (digit ? 10 : 0) + (symbol ? 33 : 0) +
        (other ? 100 : 0);
    return std::log2(double(std::max(pool, 2)));
}

// The parts of an e-mail address a guesser tries: the whole, the name and its pieces.
std::vector<std::string> emailWords(std::string_view email)
{
    std::vector<std::string> words;
    const std::string address = lower(email);
    if (address.empty()) return words;
    words.push_back(address);
    const std::string name = address.substr(0, address.find('@'));
    std::string piece;
    for (const char c : name + ".") {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            piece.push_back(c);
        } else {
            if (piece.size() >= 3) words.push_back(piece);
            piece.clear();
        }
    }
    if (name.size() >= 3) words.push_back(name);
    return words;
}

// Whether text[i..i+n) runs along one of the keyboard rows or sequences, either way.
bool isRun(const std::string &text, size_t i, size_t n)
{
    for (const std::string_view row : kRows) {
        const std::string piece = text.substr(i, n);
        std::string reversed(piece.rbegin(), piece.rend());
        if (row.find(piece) != std::string_view::npos || row.find(reversed) != std::string_view::npos) return true;
    }
    return false;
}

} // namespace

double PasswordStrength::bits(std::string_view password, std::string_view email)
{
    if (password.empty()) return 0;
    const std::string text = lower(password);
    // Each position either starts a cheap piece (a known word, a run, a repeat, a year) or is a
    // character of its class; cheap pieces cost a few bits whatever their length.
    std::vector<std::string> words = emailWords(email);
    for (const std::string_view w : kCommon) words.emplace_back(w);
    std::sort(words.begin(), words.end(), [](const auto &a, const auto &b) { return a.size() > b.size(); });

    const double perCharacter = bitsPerCharacter(password);
    double total = 0;
    size_t i = 0;
    int pieces = 0;
    while (i < text.size()) {
        size_t cheap = 0;
        for (const auto &w : words) {
            if (w.size() >= 3 && text.compare(i, w.size(), w) == 0) {
                cheap = w.size();
                break;
            }
        }
        if (!cheap) {
            size_t n = 3;
            while (i + n <= text.size() && isRun(text, i, n)) ++n;
            if (n > 3) cheap = n - 1;
        }
        if (!cheap) {
            size_t n = 1;
            while (i + n < text.size() && text[i + n] == text[i]) ++n;
            if (n >= 3) cheap = n;
        }
        if (!cheap && i + 4 <= text.size()) {
            const std::string year = text.substr(i, 4);
            if (std::all_of(year.begin(), year.end(), ::isdigit) && (year.starts_with("19") || year.starts_with("20")))
                cheap = 4;
        }
        if (cheap) {
            total += 6; // which of the few thousand pieces guessers try
            ++pieces;
            i += cheap;
        } else {
            total += perCharacter;
            // A UTF-8 character counts once.
            ++i;
            while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
        }
    }
    return total + (pieces > 1 ? std::log2(double(pieces)) : 0);
}

uint8_t PasswordStrength::score(std::string_view password, std::string_view email)
{
    const double estimate = bits(password, email);
    if (estimate < 28) return 0;
    if (estimate < 40) return 1;
    if (estimate < 60) return 2;
    if (estimate < 80) return 3;
    return 4;
}

} // namespace zelvik::vault
