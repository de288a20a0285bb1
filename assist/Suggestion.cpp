#include "assist/Suggestion.h"

#include <array>

namespace assist {

namespace {
constexpr std::array<const char *, 7> stateNames{"used",   "unavailable", "rejected",  "filtered",
                                                 "failed", "working",     "needsModel"};
}

QString modelStateName(ModelState state) { return QLatin1String(stateNames[size_t(state)]); }

std::optional<ModelState> modelStateNamed(const QString &name)
{
    for (size_t i = 0; i < stateNames.size(); ++i)
        if (name == QLatin1String(stateNames[i])) return ModelState(i);
    return std::nullopt;
}

std::optional<QString> commandToType(const QString &command)
{
    QString text = command;
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
    if (text.isEmpty()) return std::nullopt;
    for (char32_t c : text.toUcs4())
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
            (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF)
            return std::nullopt;
    return text;
}

AssistResult::AssistResult(ModelState state, std::vector<Row> rows, int slotCount, QString reason, int dropped,
                           bool done, bool cached)
    : state(state), rows(std::move(rows)), slotCount(slotCount), reason(std::move(reason)), dropped(dropped),
      done(done), cached(cached)
{
    for (const auto &row : this->rows)
        if (row) suggestions.push_back(*row);
}

AssistResult AssistResult::of(ModelState state, const std::vector<CommandSuggestion> &suggestions, QString reason)
{
    std::vector<Row> rows(suggestions.begin(), suggestions.end());
    return AssistResult(state, std::move(rows), 0, std::move(reason));
}

} // namespace assist
