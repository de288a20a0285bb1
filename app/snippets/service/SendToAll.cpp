#include "app/snippets/service/SendToAll.h"

#include "app/sessions/Guarded.h"
#include "app/sessions/SessionQueries.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/sessions/Tabs.h"
#include "core_api/ShownText.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "terminal/session/TerminalSession.h"

#include <QObject>

namespace snippets {

namespace {

const l10n::TextRow sendRows[] = {
    l10n::rowOf("askTitle", l10n::shared::runOnProduction),
    {"askRun", "Run it", "Ejecutar", "Exécuter", "Esegui"},
    l10n::rowOf("localTerminal", l10n::shared::localTerminal),
};

QString sendText(const QString &language, const char *key)
{
    static const l10n::TextTable table(sendRows);
    return table.text(language, QString::fromLatin1(key));
}

bool takesInput(const terminal::TerminalSession &session)
{
    return !session.disposed() && session.state() == terminal::SessionState::connected && !session.asksSecret();
}

} // namespace

QString commandWarningLine(const QString &command)
{
    if (command.trimmed().isEmpty()) return {};
    const auto warning = app::SessionQueries::commandWarning(command);
    if (!warning) return {};
    QString line = QString::fromStdString(warning->title);
    if (!warning->detail.empty()) line += QStringLiteral(". ") + QString::fromStdString(warning->detail);
    return core::shownFromServer(line);
}

QString paneName(const app::TerminalPane &pane, const QString &language)
{
    const terminal::TerminalSession &session = pane.session();
    QString name = session.title().isEmpty() ? session.name() : session.title();
    if (name == QLatin1String("Local Terminal")) return sendText(language, "localTerminal");
    return core::shownFromServer(name);
}

QCoro::Task<bool> sendCommandToAll(QPointer<QObject> caller, SendServices services,
                                   std::vector<app::TerminalPane *> panes, QString line, SendOptions options)
{
    if (line.trimmed().isEmpty()) co_return false;
    const app::Guarded<app::TabLayouts> layouts(services.get<app::TabLayouts>());
    std::vector<QPointer<terminal::TerminalSession>> targets;
    bool production = false;
    for (app::TerminalPane *pane : panes) {
        if (!pane || pane->disposed() || !takesInput(pane->session())) continue;
        targets.emplace_back(&pane->session());
        production = production || layouts->isProductionPane(*pane);
    }
    if (targets.empty()) co_return false;
    if (production && !options.reviewed) {
        const QString warning = commandWarningLine(line);
        if (!warning.isEmpty()) {
            const QString language = services.get<app::SessionTabs>().language();
            QString title = sendText(language, "askTitle");
            QString run = sendText(language, "askRun");
            QStringList lines;
            lines << warning;
            auto asking = layouts->confirmInput(std::move(title), line, std::move(lines), std::move(run));
            const bool yes = co_await std::move(asking);
            if (!yes || !layouts || !caller) co_return false;
        }
    }
    const QByteArray bytes = line.toUtf8() + '\r';
    bool wrote = false;
    // The panes were fixed before the question; one that closed or began to ask for a secret
    // meanwhile is passed over.
    for (const auto &session : targets) {
        if (!session || !takesInput(*session)) continue;
        if (options.silent) session->writeSilently(bytes);
        else session->write(bytes);
        wrote = true;
    }
    co_return wrote;
}

} // namespace snippets
