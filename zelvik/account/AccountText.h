#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace zelvik::account {

inline std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The address in the form the server keeps it, which both sides derive keys and proofs with.
inline std::string normalizedEmail(std::string_view text)
{
    std::string out = trimmed(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// An authenticator code as typed, without the blanks apps show in the middle.
inline std::string withoutBlanks(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) out.push_back(c);
    return out;
}

} // namespace zelvik::account
