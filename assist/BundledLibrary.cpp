#include "assist/BundledLibrary.h"

#include "assist/Danger.h"
#include "assist/Intents.h"
#include "assist/TldrWords.h"
#include "terminal/ShellWords.h"

#include <QDebug>
#include <QFile>
#include <QFuture>
#include <QtConcurrent/QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <map>

namespace assist {

AssetBytes bundledAssets()
{
    return [](const QString &name) -> std::optional<QByteArray> {
        QFile file(QStringLiteral(":/assets/tldr/") + name);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return file.readAll();
    };
}

QCoro::Task<std::shared_ptr<const TldrIndex>> loadTldrIndex(QString language, AssetBytes assets)
{
    static const QStringList ours{QStringLiteral("en"), QStringLiteral("it"), QStringLiteral("fr"),
                                  QStringLiteral("es")};
    std::map<QString, QByteArray> files;
    QStringList languages{QStringLiteral("en")};
    if (ours.contains(language) && language != QLatin1String("en")) languages << language;
    for (const QString &l : languages) {
        auto bytes = assets(QStringLiteral("tldr-%1.json.gz").arg(l));
        if (!bytes) throw AssetError("the example pages are not in this build");
        files[l] = std::move(*bytes);
    }
    if (languages.size() > 1)
        if (auto text = assets(QStringLiteral("text-%1.json.gz").arg(language)))
            files[QStringLiteral("text-") + language] = *text;
    // The worker hands its failure back as text: the pool would wrap the exception in one of its own.
    struct Built {
        std::shared_ptr<const TldrIndex> index;
        std::string error;
    };
    auto work = QtConcurrent::run([files]() -> Built {
        try {
            return {std::make_shared<const TldrIndex>(TldrIndex::fromGzip(files)), {}};
        } catch (const std::exception &e) {
            return {nullptr, e.what()};
        }
    });
    const Built built = co_await work;
    if (!built.index) throw AssetError(built.error);
    co_return built.index;
}

double relevance(const QString &request, const TldrExample &example)
{
    const auto groups = TldrIndex::queryGroups(request);
    if (groups.empty()) return 0;
    const QStringList words = tldr::words(example.description + QLatin1Char(' ') + example.command + QLatin1Char(' ') +
                                          example.page);
    int counted = 0;
    for (const QStringList &group : groups) {
        const bool present = std::any_of(group.begin(), group.end(), [&](const QString &w) {
            if (words.contains(w)) return true;
            const QString stem = TldrIndex::stemOf(w);
            return stem.size() >= 4 &&
                std::any_of(words.begin(), words.end(), [&](const QString &x) { return x.startsWith(stem); });
        });
        counted += present ? 1 : 0;
    }
    return double(counted) / double(groups.size());
}

bool doesWhatIsAsked(const QString &request, const QString &text, const QString &command, bool windows)
{
    std::vector<QStringList> actions;
    for (const QStringList &group : TldrIndex::queryGroups(request))
        if (asksForDanger(group.first())) actions.push_back(group);
    if (actions.empty()) return true;
    if (askDanger(command, windows ? Dialect::windows : Dialect::posix)) return true;
    const QStringList words = tldr::words(text);
    return std::any_of(actions.begin(), actions.end(), [&](const QStringList &group) {
        return std::any_of(group.begin(), group.end(), [&](const QString &w) {
            const QString stem = TldrIndex::stemOf(w);
            return std::any_of(words.begin(), words.end(),
                               [&](const QString &x) { return x == w || (stem.size() >= 4 && x.startsWith(stem)); });
        });
    });
}

namespace {

QString sentence(QString text)
{
    if (text.isEmpty()) return text;
    text[0] = text[0].toUpper();
    if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
    return text;
}

QString firstWord(const QString &page) { return page.section(QLatin1Char(' '), 0, 0); }

// The first sentence of a page's description: up to the first blank after a full stop.
QString firstSentence(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i] == QLatin1Char('.') && text[i + 1].isSpace()) return text.left(i + 1);
    return text;
}

// The program a line runs first, past a leading sudo.
QString programOf(const QString &command, bool windows)
{
    terminal::ShellReading how;
    how.powershell = windows;
    const terminal::ShellLine read = terminal::parseShell(command, how);
    if (read.pipelines.empty()) return {};
    for (QStringView word : read.pipelines.front().front().words)
        if (word != QLatin1String("sudo"))
            return terminal::commandName(word, windows ? terminal::NameStyle::windows : terminal::NameStyle::posix);
    return {};
}

// The first intent the request matches, as rows for the server: templates filled from the
// request, checked by the command index, explained by the intent and then by their pages.
std::vector<CommandSuggestion> intentRows(const QString &request, const std::optional<vault::ServerOs> &os,
                                          const QString &language, const TldrIndex &index, const CommandIndex *commands,
                                          const QString &system, const QString &platform)
{
    std::vector<CommandSuggestion> rows;
    const auto found = matchIntents(request);
    if (found.empty()) return rows;
    const Intent &intent = *found.front().intent;
    const bool windows = system == QLatin1String("windows");
    for (const QString &model : intent.commandsFor(intentSystem(os))) {
        const QString command = fillPlaceholders(model, request);
        Verification verification = Verification::checked;
        if (commands) {
            verification = commands->check(command, system).verification;
            if (verification == Verification::rejected) continue;
        }
        const QString program = programOf(command, windows);
        const TldrPage *page = program.isEmpty() ? nullptr : index.pageOf(program, language, platform);
        const QString explanation = rows.empty() || !page
            ? intent.text(language)
            : firstSentence(index.say(page->description, page->language, language));
        if (commands && matchesExample(command, index, *commands, platform, system, language))
            verification = Verification::verified;
        rows.push_back(
            {command, explanation, SuggestionSource::library, page ? page->name : program, std::nullopt, verification});
    }
    return rows;
}

} // namespace

QFuture<std::shared_ptr<const CommandIndex>> loadCommandIndex(AssetBytes assets)
{
    const auto bytes = assets(QStringLiteral("commands.json.gz"));
    return QtConcurrent::run([bytes]() -> std::shared_ptr<const CommandIndex> {
        if (!bytes) {
            qWarning() << "Command index not read: the asset is not in this build";
            return nullptr;
        }
        try {
            return std::make_shared<const CommandIndex>(CommandIndex::fromGzip(*bytes));
        } catch (const std::exception &e) {
            qWarning() << "Command index not read:" << e.what();
            return nullptr;
        }
    });
}

bool matchesExample(const QString &command, const TldrIndex &index, const CommandIndex &commands,
                    const QString &platform, const QString &system, const QString &language)
{
    const bool windows = system == QLatin1String("windows");
    terminal::ShellReading how;
    how.powershell = windows;
    const terminal::ShellLine read = terminal::parseShell(command, how);
    if (read.pipelines.empty() || read.pipelines.front().front().words.isEmpty()) return false;
    const QString program = terminal::commandName(read.pipelines.front().front().words.front(),
                                                  windows ? terminal::NameStyle::windows : terminal::NameStyle::posix);
    const QString wanted = commands.signature(command, system);
    const auto examples = index.page(program, platform, language);
    return std::any_of(examples.begin(), examples.end(),
                       [&](const TldrExample &e) { return commands.signature(e.command, system) == wanted; });
}

namespace {

using LoadedIndexes = std::map<QString, std::shared_ptr<const TldrIndex>>;
using CommandsMemo = std::optional<QFuture<std::shared_ptr<const CommandIndex>>>;

// The library's coroutines take their state as parameters, which the coroutine's frame keeps: a
// lambda coroutine reads its captures through the closure, which is gone once the library that
// holds it is (a command assistant closed while an index loaded).
QCoro::Task<std::shared_ptr<const TldrIndex>> libraryIndex(std::shared_ptr<LoadedIndexes> loaded, AssetBytes assets,
                                                           QString language)
{
    auto it = loaded->find(language);
    if (it != loaded->end()) {
        auto kept = it->second;
        co_return kept;
    }
    auto index = co_await loadTldrIndex(language, assets);
    (*loaded)[language] = index;
    co_return index;
}

QCoro::Task<std::shared_ptr<const CommandIndex>> libraryCommands(std::shared_ptr<CommandsMemo> memo, AssetBytes assets)
{
    if (!*memo) *memo = loadCommandIndex(assets);
    const QFuture<std::shared_ptr<const CommandIndex>> future = **memo;
    std::shared_ptr<const CommandIndex> commands = co_await future;
    co_return commands;
}

QCoro::Task<void> libraryLoad(std::shared_ptr<LoadedIndexes> loaded, std::shared_ptr<CommandsMemo> memo,
                              AssetBytes assets, QString language)
{
    co_await libraryCommands(memo, assets);
    co_await libraryIndex(loaded, assets, language);
}

QCoro::Task<LibraryHits> libraryHits(std::shared_ptr<LoadedIndexes> loaded, std::shared_ptr<CommandsMemo> memo,
                                     AssetBytes assets, QString request, std::optional<vault::ServerOs> os,
                                     QString language)
{
    LibraryHits hits;
    hits.system = CommandIndex::systemFor(os);
    hits.platform = os ? os->tldrPlatform() : QStringLiteral("linux");
    hits.windows = hits.system == QLatin1String("windows");
    const std::shared_ptr<const CommandIndex> commands = co_await libraryCommands(memo, assets);
    const std::shared_ptr<const TldrIndex> index = co_await libraryIndex(loaded, assets, language);
    const QString system = hits.system;
    const QString platform = hits.platform;
    std::function<bool(const QString &)> known;
    if (commands)
        known = [commands, system](const QString &page) { return commands->completeFor(system, firstWord(page)); };
    // The intent's rows come first; with one, only examples of its programs stay.
    // A row that lists or shows things does not answer a request to delete or stop them: with
    // none that does, the answer says that nothing in the library matched.
    for (auto &row : intentRows(request, os, language, *index, commands.get(), system, platform))
        if (doesWhatIsAsked(request, row.explanation, row.command, hits.windows)) hits.shown.push_back(row);
    QSet<QString> intentPages;
    for (const auto &row : hits.shown) {
        intentPages.insert(firstWord(row.page.value_or(QString())));
        hits.hits.push_back({row.page.value_or(QString()), platform, language, row.explanation, row.command});
    }
    if (!hits.shown.empty()) hits.lead = hits.shown.front();
    const bool withIntent = !hits.shown.empty();
    std::vector<TldrExample> relevant;
    for (const TldrExample &e : index->search(request, language, platform, known)) {
        if (e.command.startsWith(QLatin1Char('<'))) continue;
        if (commands && commands->check(e.command, system).verification == Verification::rejected) continue;
        if (withIntent && !intentPages.contains(firstWord(e.page))) continue;
        if (!doesWhatIsAsked(request, e.description, e.command, hits.windows)) continue;
        if (relevance(request, e) >= (withIntent ? 0.5 : 0.6)) relevant.push_back(e);
    }
    hits.hits.insert(hits.hits.end(), relevant.begin(), relevant.end());
    // The well-known programs first, each pass in search order.
    const auto wellKnown = [&](const QString &page) {
        return commands && commands->completeFor(system, firstWord(page)) ? true : TldrIndex::isBase(firstWord(page));
    };
    for (const bool pass : {true, false})
        for (const TldrExample &e : relevant) {
            if (wellKnown(e.page) != pass) continue;
            const bool seen = std::any_of(hits.shown.begin(), hits.shown.end(),
                                          [&](const CommandSuggestion &s) { return s.command == e.command; });
            if (seen) continue;
            hits.shown.push_back({e.command, sentence(index->say(e.description, e.language, language)),
                                  SuggestionSource::library, e.page, std::nullopt, Verification::verified});
        }
    if (commands) {
        hits.check = [commands, system](const QString &line) { return commands->check(line, system); };
        hits.signature = [commands, system](const QString &line) { return commands->signature(line, system); };
        hits.matchesExample = [commands, index, platform, system, language](const QString &line) {
            return assist::matchesExample(line, *index, *commands, platform, system, language);
        };
    }
    co_return hits;
}

} // namespace

AssistLibrary exampleLibrary(AssetBytes assets)
{
    // One index per language for the process; only a successful load is kept.
    auto loaded = std::make_shared<LoadedIndexes>();
    // The command index loads once; a failed load stays none, and rows go unchecked.
    auto memo = std::make_shared<CommandsMemo>();
    AssistLibrary library;
    library.load = [loaded, memo, assets](QString language) { return libraryLoad(loaded, memo, assets, language); };
    library.hits = [loaded, memo, assets](QString request, std::optional<vault::ServerOs> os, QString language) {
        return libraryHits(loaded, memo, assets, request, os, language);
    };
    return library;
}

} // namespace assist
