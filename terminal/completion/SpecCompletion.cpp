#include "terminal/completion/SpecCompletion.h"

#include <QRegularExpression>

#include <algorithm>

namespace terminal::completion {

struct SpecCompleter::State {
    Sources sources;
    std::optional<QStringList> commandNames;
    bool commandsAsked = false;
    std::optional<OptionsLookup> index;
    bool indexAsked = false;
    QHash<QString, QStringList> branchesByFolder;
    QSet<QString> branchFoldersAsked;
    std::optional<QString> lastFolder;
};

namespace {

const QSet<QString> &skippedWords()
{
    static const QSet<QString> words{"sudo", "doas", "command", "builtin", "nohup",
                                     "time", "env",  "nice",    "exec",    "watch"};
    return words;
}

const QSet<QString> &branchSubcommands()
{
    static const QSet<QString> words{"checkout",    "switch", "merge", "rebase", "branch", "diff",    "log",
                                     "cherry-pick", "reset",  "push",  "pull",   "show",   "worktree"};
    return words;
}

// A load in the background: its value is stored and the model asked to recompute; a failure
// leaves everything as it was.
template<class T, class Store>
QCoro::Task<void> loadInto(QCoro::Task<T> pending, std::weak_ptr<SpecCompleter::State> weak, Store store)
{
    try {
        T value = co_await pending;
        const auto state = weak.lock();
        if (!state) co_return;
        store(*state, std::move(value));
        if (state->sources.refresh) state->sources.refresh();
    } catch (...) { }
}

// Names from the server (programs, branches) are typed escaped, so that a name such as
// "x$(touch y)" reaches the shell as one word and runs nothing; options are the index's own.
Suggestions named(const QStringList &names, const QString &word, const QString &kind, bool fromServer)
{
    Suggestions out;
    for (const QString &name : names) {
        if (int(out.size()) == SpecCompleter::maxAnswers) break;
        const QString rest = name.mid(word.size());
        out.push_back(makeSuggestion(name, fromServer ? escapeName(rest) : rest, false, kind));
    }
    return out;
}

} // namespace

SpecCompleter::SpecCompleter(Sources sources) : _state(std::make_shared<State>())
{
    _state->sources = std::move(sources);
}

SpecCompleter::~SpecCompleter() = default;

Suggestions SpecCompleter::suggest(const QString &line)
{
    if (line.isEmpty()) {
        _state->lastFolder.reset();
        return {};
    }
    if (endsInQuote(line)) return {};
    const QString segment = lastSegment(line);
    const QString word = currentWord(segment);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString body = segment;
    while (!body.isEmpty() && body.front().isSpace()) body.remove(0, 1);
    QStringList words = body.split(blanks, Qt::SkipEmptyParts);
    if (!word.isEmpty() && !words.isEmpty()) words.removeLast();
    while (!words.isEmpty() && skippedWords().contains(words.front())) words.removeFirst();
    if (!words.isEmpty()) {
        const QString &command = words.front();
        if (word.startsWith(QLatin1Char('-'))) return options(command, word, segment);
        if (command == QLatin1String("git") && words.size() >= 2 && branchSubcommands().contains(words[1]) &&
            !word.contains(QLatin1Char('/')))
            return branchNames(line, word);
        return {};
    }
    if (!word.isEmpty()) return commandNames(word);
    return {};
}

Suggestions SpecCompleter::options(const QString &command, const QString &word, const QString &segment)
{
    State &s = *_state;
    if (!s.indexAsked) {
        s.indexAsked = true;
        if (s.sources.loadIndex)
            loadInto(s.sources.loadIndex(), std::weak_ptr<State>(_state),
                     [](State &st, std::optional<OptionsLookup> index) { st.index = std::move(index); });
    }
    if (!s.index || !*s.index) return {};
    const QString system = s.sources.systemName ? s.sources.systemName() : QStringLiteral("linux");
    const std::optional<CommandOptions> record = (*s.index)(system, command);
    if (!record) return {};

    static const QRegularExpression present(QStringLiteral("(?:^|\\s)(--?[\\w-]+)"));
    QSet<QString> already;
    for (auto it = present.globalMatch(segment); it.hasNext();) already.insert(it.next().captured(1));
    already.remove(word);

    QStringList longs;
    for (const auto &[name, arity] : record->longOptions) {
        const QString option = QStringLiteral("--") + name;
        if (!option.startsWith(word) || option == word || already.contains(option)) continue;
        longs.push_back(arity == 1 ? option + QLatin1Char('=') : option);
    }
    std::sort(longs.begin(), longs.end());
    QStringList letters;
    if (word == QLatin1String("-"))
        for (const QChar c : record->letters) {
            if (c.isSpace()) continue;
            const QString option = QStringLiteral("-") + c;
            if (!already.contains(option) && !letters.contains(option)) letters.push_back(option);
        }
    QStringList wordOptions;
    if (word.size() >= 2 && !word.startsWith(QLatin1String("--"))) {
        for (const QString &w : record->wordOptions) {
            const QString option = QStringLiteral("-") + w;
            if (option.startsWith(word) && option != word) wordOptions.push_back(option);
        }
        std::sort(wordOptions.begin(), wordOptions.end());
    }
    return named(letters + wordOptions + longs, word, QStringLiteral("option"), false);
}

Suggestions SpecCompleter::branchNames(const QString &line, const QString &word)
{
    State &s = *_state;
    std::optional<QString> folder = s.sources.folderOf ? s.sources.folderOf(line) : std::nullopt;
    if (folder) s.lastFolder = folder;
    else folder = s.lastFolder;
    if (!folder || !folder->startsWith(QLatin1Char('/'))) return {};
    if (!s.branchFoldersAsked.contains(*folder)) {
        s.branchFoldersAsked.insert(*folder);
        if (s.sources.loadBranches)
            loadInto(s.sources.loadBranches(*folder), std::weak_ptr<State>(_state),
                     [at = *folder](State &st, std::optional<QStringList> names) {
                         st.branchesByFolder.insert(at, names.value_or(QStringList{}));
                     });
    }
    const auto loaded = s.branchesByFolder.constFind(*folder);
    if (loaded == s.branchesByFolder.cend()) return {};
    QStringList fitting;
    for (const QString &name : *loaded)
        if (name.size() > word.size() && name.startsWith(word) && isOfferableName(name)) fitting.push_back(name);
    return named(fitting, word, QStringLiteral("branch"), true);
}

Suggestions SpecCompleter::commandNames(const QString &word)
{
    if (word.contains(QLatin1Char('/')) || word.contains(QLatin1Char('\\'))) return {};
    State &s = *_state;
    if (!s.commandsAsked) {
        s.commandsAsked = true;
        if (s.sources.loadCommands)
            loadInto(
                s.sources.loadCommands(), std::weak_ptr<State>(_state),
                [](State &st, std::optional<QStringList> names) { st.commandNames = names.value_or(QStringList{}); });
    }
    if (!s.commandNames) return {};
    QStringList fitting;
    for (const QString &name : *s.commandNames)
        if (name.size() > word.size() && name.startsWith(word) && isOfferableName(name)) fitting.push_back(name);
    std::sort(fitting.begin(), fitting.end(), [](const QString &a, const QString &b) {
        if (a.size() != b.size()) return a.size() < b.size();
        return a < b;
    });
    return named(fitting, word, QStringLiteral("command"), true);
}

} // namespace terminal::completion
