#pragma once

#include "assist/Suggestion.h"
#include "assist/TldrExample.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vault {
class ServerOs;
}

// What the assistant says to a language model and how it reads the model's answer. The answer is
// outside input: a command is shown only when it passes these checks, so nothing hidden, no
// prompt sign and no second line can reach the terminal from it.
namespace assist::model {

inline constexpr int maxCommand = 400;
inline constexpr int maxExplanation = 240;
inline constexpr int maxItems = 4;

// A character of U+0000–U+001F, U+007F–U+009F, U+200B–U+200F, U+202A–U+202E, U+2060–U+2069 or
// U+FEFF.
bool isHidden(char32_t c);
bool hasHidden(const QString &text);

std::optional<CommandSuggestion> parseModelItem(const QString &command, const QString &explanation);
// {"suggestions": [1 to 4 × {"command", "explanation"}]} and nothing else, no command twice.
std::optional<std::vector<CommandSuggestion>> parseModelOutput(const QString &text);
// The answer of a model that had nothing to say, as the own model writes it.
inline constexpr char emptyAnswer[] = R"({"suggestions":[]})";

QString languageName(const QString &code);
QString describeSystem(const std::optional<vault::ServerOs> &os);
QString buildInstructions(const QString &language, const std::optional<vault::ServerOs> &os);
// The instructions and the prompt: up to three reference commands, up to three option lists and
// the request.
std::pair<QString, QString> buildPrompt(const std::vector<TldrExample> &hits, const QString &language,
                                        const std::vector<std::pair<QString, QString>> &options,
                                        const std::optional<vault::ServerOs> &os, const QString &request);

} // namespace assist::model
