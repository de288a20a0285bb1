#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace terminal {

// The line being typed at a session's prompt as the core reads it back: with `exact` the core
// knows where the typed input begins; otherwise the text is the whole row and a prompt is
// removed by pattern. The run check and the live-share host judge Return with it.
class TypedLine final {
public:
    // The core's reading of the line (protect.terminalInputLine).
    struct Input {
        QString text;
        bool exact = false;
    };
    // Judges one command in one session: the warning's line of text, or nothing.
    using CommandCheck = std::function<std::optional<QString>(uint64_t sessionId, const QString &command)>;

    static constexpr int maxWordStarts = 32;

    QString text;
    QString command;
    bool exact = false;
    uint64_t sessionId = 0;

    static TypedLine of(const Input &line, uint64_t sessionId);
    static QString withoutPrompt(const QString &line);

    // The first warning: of the command when exact, else of the text from each word start.
    std::optional<QString> risk(const CommandCheck &check) const;

    // Equal when text and exactness are equal, whichever session they came from.
    bool operator==(const TypedLine &other) const { return text == other.text && exact == other.exact; }
};

size_t qHash(const TypedLine &line, size_t seed = 0);

} // namespace terminal
