#pragma once

// Completion of the word typed at a remote shell prompt without asking the shell: program names
// in command position, the command's options from the command index, and git branch names after
// the sub-commands that take one. One completer per pane of an SSH host; its suggest() is the
// completion model's spec source. Program and branch names come from the server through loaders
// the pane's creator gives; suggest() never waits for them: it starts a load, answers with what it
// has, and asks the model to recompute once the load has finished.

#include "terminal/completion/Completion.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace terminal::completion {

// The options of one command on one system as the command index lists them.
struct CommandOptions {
    QString letters;
    std::vector<std::pair<QString, int>> longOptions; // name without dashes, arity (1 takes a value)
    QStringList wordOptions;                          // one-dash word options, without the dash
};
// The command index as the completer reads it: the options of a command on a system, or none.
using OptionsLookup = std::function<std::optional<CommandOptions>(const QString &system, const QString &command)>;

class SpecCompleter final {
public:
    static constexpr int maxAnswers = 6;

    struct Sources {
        std::function<QCoro::Task<std::optional<QStringList>>(QString folder)> loadBranches;
        std::function<QCoro::Task<std::optional<QStringList>>()> loadCommands;
        std::function<std::optional<QString>(const QString &line)> folderOf;
        std::function<void()> refresh;
        std::function<QString()> systemName;
        std::function<QCoro::Task<std::optional<OptionsLookup>>()> loadIndex;
    };

    explicit SpecCompleter(Sources sources);
    ~SpecCompleter();
    SpecCompleter(const SpecCompleter &) = delete;
    SpecCompleter &operator=(const SpecCompleter &) = delete;

    Suggestions suggest(const QString &line);

    // Opaque; shared with the loads in flight, which outlive nothing they must not.
    struct State;

private:
    Suggestions options(const QString &command, const QString &word, const QString &segment);
    Suggestions branchNames(const QString &line, const QString &word);
    Suggestions commandNames(const QString &word);

    std::shared_ptr<State> _state;
};

} // namespace terminal::completion
