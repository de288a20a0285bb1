#include "app/lock/PasswordGen.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace app {

namespace {

int clampedLength(int length) { return std::clamp(length, 8, 64); }

std::vector<std::string_view> chosenSets(const PasswordRecipe &recipe)
{
    std::vector<std::string_view> sets{kLowerSet, kUpperSet};
    if (recipe.digits) sets.emplace_back(kDigitSet);
    if (recipe.symbols) sets.emplace_back(kSymbolSet);
    return sets;
}

// Uniform in 0..bound-1 from the operating system's secure source.
quint32 uniform(quint32 bound) { return QRandomGenerator::system()->bounded(bound); }

} // namespace

QString generatePassword(const PasswordRecipe &recipe)
{
    const int length = clampedLength(recipe.length);
    const auto sets = chosenSets(recipe);
    std::string pool;
    for (std::string_view set : sets) pool += set;
    std::string chars;
    chars.reserve(size_t(length));
    for (std::string_view set : sets) chars += set[uniform(quint32(set.size()))];
    while (int(chars.size()) < length) chars += pool[uniform(quint32(pool.size()))];
    for (size_t i = chars.size() - 1; i >= 1; --i) std::swap(chars[i], chars[uniform(quint32(i + 1))]);
    const std::string_view symbols(kSymbolSet);
    if (recipe.symbols && symbols.find(chars[0]) != std::string_view::npos) {
        const auto letter = std::find_if(chars.begin(), chars.end(),
                                         [&](char c) { return symbols.find(c) == std::string_view::npos; });
        std::iter_swap(chars.begin(), letter);
    }
    QString out = QString::fromLatin1(chars.data(), qsizetype(chars.size()));
    std::fill(chars.begin(), chars.end(), '\0');
    return out;
}

int passwordBits(const PasswordRecipe &recipe)
{
    const int pool = 48 + (recipe.digits ? 8 : 0) + (recipe.symbols ? 15 : 0);
    return int(std::lround(clampedLength(recipe.length) * std::log2(double(pool))));
}

} // namespace app
