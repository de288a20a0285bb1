#include "app/connections/tools/CommandRecording.h"

#include "app/connections/tools/CommandHistory.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/SessionMade.h"
#include "app/sessions/VaultPart.h"
#include "data/DevicePrefs.h"
#include "data/vault/Host.h"
#include "terminal/session/TerminalSession.h"

#include <QPointer>

namespace app {

CommandHistory &commandHistoryOf(OpenVault &vault)
{
    QObject &owner = vault.lifetime();
    if (auto *history = findVaultPart<CommandHistory>(owner)) return *history;
    auto *history = new CommandHistory(CommandHistoryStore::core(), std::nullopt, &owner);
    Guarded<OpenVault> self(vault);
    history->setSecretTest(
        [self](const QString &line) { return self && lineHoldsSecret(line, knownSecrets(self->data())); });
    return *history;
}

namespace {

QCoro::Task<int> addImportedLines(QPointer<CommandHistory> history, HistoryLines lines, QString hostId,
                                  QString hostTitle)
{
    if (!history) co_return 0;
    auto adding = history->addAll(std::move(lines), hostId, hostTitle);
    co_return co_await adding;
}

} // namespace

HistoryAdd commandHistoryAdder(OpenVault &vault)
{
    QPointer<CommandHistory> history(&commandHistoryOf(vault));
    return [history](HistoryLines lines, QString hostId, QString hostTitle) {
        return addImportedLines(history, std::move(lines), std::move(hostId), std::move(hostTitle));
    };
}

void recordSessionCommands()
{
    addSessionMade(
        [](SessionMadeIn services, terminal::TerminalSession &session, const std::shared_ptr<vault::Host> &host) {
            Guarded<OpenVault> self(services.get<OpenVault>());
            QPointer<terminal::TerminalSession> from(&session);
            const QString serverId = host ? host->id : QStringLiteral("local");
            const QString label = host ? host->title() : QStringLiteral("Local Terminal");
            auto previous = std::make_shared<std::optional<QString>>();
            auto chained = session.hooks().onCommand;
            session.hooks().onCommand = [=](const QString &text, bool typed) {
                if (chained) chained(text, typed);
                if (!self || !from || !appdata::DevicePrefs::shared().commandHistory) return;
                commandHistoryOf(*self).add(text, serverId, label, *previous, from->reportedFolder(), typed);
                *previous = text;
            };
        });
}

} // namespace app
