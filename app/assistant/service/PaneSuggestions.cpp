#include "app/assistant/service/PaneSuggestions.h"

#include "app/connections/tools/CommandHistory.h"
#include "app/connections/tools/CommandRecording.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/SessionMade.h"
#include "assist/BundledLibrary.h"
#include "assist/CommandIndex.h"
#include "assist/Danger.h"
#include "core_api/modules/Complete.h"
#include "core_api/modules/Tools.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/OsChoice.h"
#include "terminal/completion/CompletionModel.h"
#include "terminal/completion/SpecCompletion.h"
#include "terminal/session/TerminalSession.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

namespace assistant {

using terminal::completion::CommandOptions;
using terminal::completion::CompletionModel;
using terminal::completion::Listing;
using terminal::completion::OptionsLookup;
using terminal::completion::SpecCompleter;

namespace {

// The command index, loaded once for the process; a failed load stays none.
QCoro::Task<std::optional<OptionsLookup>> bundledCommandIndex()
{
    static std::optional<QFuture<std::shared_ptr<const assist::CommandIndex>>> loading;
    if (!loading) loading = assist::loadCommandIndex(assist::bundledAssets());
    const QFuture<std::shared_ptr<const assist::CommandIndex>> future = *loading;
    const std::shared_ptr<const assist::CommandIndex> index = co_await future;
    if (!index) co_return std::nullopt;
    co_return OptionsLookup([index](const QString &system, const QString &command) -> std::optional<CommandOptions> {
        const assist::OptionSpec *spec = index->spec(system, command);
        if (!spec) return std::nullopt;
        return CommandOptions{spec->letters, spec->longOptions, spec->wordOptions};
    });
}

std::optional<QStringList> listOf(const std::optional<std::vector<std::string>> &names)
{
    if (!names) return std::nullopt;
    QStringList out;
    for (const std::string &name : *names) out.push_back(QString::fromStdString(name));
    return out;
}

QCoro::Task<std::optional<QStringList>> remoteCommands(uint64_t sessionId, std::string hostId)
{
    const auto names = co_await core::complete::completeRemoteCommands(sessionId, hostId);
    co_return listOf(names);
}

QCoro::Task<std::optional<QStringList>> gitBranches(uint64_t sessionId, std::string hostId, std::string folder)
{
    const auto names = co_await core::complete::completeGitBranches(sessionId, hostId, folder);
    co_return listOf(names);
}

// A folder of the session's server over its own connection; "~" is the login's home there.
QCoro::Task<Listing> listSessionFolder(uint64_t sessionId, QString folder)
{
    std::string path = folder.toStdString();
    if (folder == QLatin1String("~") || folder.startsWith(QLatin1String("~/"))) {
        std::string home = co_await core::tools::fsHome(sessionId);
        if (home.empty() || home.back() != '/') home += '/';
        path = home + folder.mid(folder.size() > 1 ? 2 : 1).toStdString();
    }
    const std::vector<wire::FileItem> items = co_await core::tools::fsList(sessionId, path);
    Listing listing;
    listing.reserve(items.size());
    for (const wire::FileItem &item : items) listing.push_back({item.isDir, QString::fromStdString(item.name)});
    co_return listing;
}

QCoro::Task<std::optional<QStringList>> nothingLoaded() { co_return std::nullopt; }

void attach(app::SessionMadeIn services, terminal::TerminalSession &session, const std::shared_ptr<vault::Host> &host)
{
    app::OpenVault &vault = services.get<app::OpenVault>();
    app::Guarded<app::OpenVault> guarded(vault);
    const QString serverId = host ? host->id : QStringLiteral("local");
    const bool production = session.settings().production;
    terminal::completion::CompletionPrefs prefs{[] { return appdata::DevicePrefs::shared().suggestions; },
                                                [] { return appdata::DevicePrefs::shared().pathSuggestions; },
                                                [] { return appdata::DevicePrefs::shared().predictNext; }};
    auto *model = new CompletionModel(
        session,
        [guarded, serverId](const QString &line) -> QStringList {
            if (!guarded) return {};
            QStringList scripts;
            for (const auto &snippet : guarded->data().snippets) scripts.push_back(snippet->script);
            return app::commandHistoryOf(*guarded).suggestions(serverId, line, std::nullopt, std::nullopt, scripts);
        },
        std::move(prefs), nullptr, &session);
    model->setObjectName(QStringLiteral("completion"));
    model->historyLimit = 5;
    model->predictionsFor = [guarded, serverId, production](const std::optional<QString> &last,
                                                            const std::optional<QString> &folder) -> QStringList {
        if (!guarded || !appdata::DevicePrefs::shared().predictNext) return {};
        std::function<bool(const QString &)> reject;
        if (production) reject = [](const QString &line) { return assist::askDanger(line).has_value(); };
        return app::commandHistoryOf(*guarded).predictions(serverId, folder, last, reject);
    };
    QPointer<CompletionModel> weak(model);
    auto chained = session.hooks().onCommand;
    session.hooks().onCommand = [chained, weak](const QString &text, bool typed) {
        if (chained) chained(text, typed);
        if (weak) weak->commandRan(text, appdata::DevicePrefs::shared().commandHistory);
    };
    if (!host) return;

    QPointer<terminal::TerminalSession> alive(&session);
    model->reportedFolder = [alive]() -> std::optional<QString> {
        return alive ? alive->reportedFolder() : std::nullopt;
    };
    if (const auto identity = vault.data().effectiveIdentity(*host)) model->loginUser = identity->username.trimmed();
    if (!host->isSsh()) return;

    const std::shared_ptr<vault::Host> held = host;
    wireServerSources(
        *model, session, host->id.toStdString(),
        [guarded, held] { return guarded && guarded->data().autoCommands(*held); },
        [held] { return assist::CommandIndex::systemFor(vault::OsChoice::osShown(held->osChoice, held->os)); });
}

} // namespace

void giveSessionsSuggestions()
{
    app::addSessionMade([](app::SessionMadeIn services, terminal::TerminalSession &session,
                           const std::shared_ptr<vault::Host> &host) { attach(services, session, host); });
}

void wireServerSources(CompletionModel &model, terminal::TerminalSession &session, std::string hostId,
                       std::function<bool()> allowed, std::function<QString()> system)
{
    const uint64_t sessionId = session.id();
    QPointer<terminal::TerminalSession> alive(&session);
    QPointer<CompletionModel> weak(&model);
    model.listFolder = [sessionId](QString folder) { return listSessionFolder(sessionId, std::move(folder)); };
    model.mayRunCommands = [alive, allowed] { return alive && !alive->isMosh() && allowed(); };
    model.diagnose = [](const QString &text) { qDebug().noquote() << text; };
    auto completer = std::make_shared<SpecCompleter>(
        SpecCompleter::Sources{[sessionId, hostId, allowed](QString folder) -> QCoro::Task<std::optional<QStringList>> {
                                   if (!allowed()) return nothingLoaded();
                                   return gitBranches(sessionId, hostId, folder.toStdString());
                               },
                               [sessionId, hostId, allowed]() -> QCoro::Task<std::optional<QStringList>> {
                                   if (!allowed()) return nothingLoaded();
                                   return remoteCommands(sessionId, hostId);
                               },
                               [weak](const QString &line) { return weak ? weak->hereFolder(line) : std::nullopt; },
                               [weak] {
                                   if (weak) weak->reload();
                               },
                               std::move(system), [] { return bundledCommandIndex(); }});
    model.specSuggest = [completer](const QString &line) { return completer->suggest(line); };
}

CompletionModel *completionOf(const terminal::TerminalSession &session)
{
    return session.findChild<CompletionModel *>(QStringLiteral("completion"), Qt::FindDirectChildrenOnly);
}

} // namespace assistant
