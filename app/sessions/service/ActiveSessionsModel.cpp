#include "app/sessions/service/ActiveSessionsModel.h"

#include "app/sessions/service/KeptText.h"
#include "app/sessions/service/TmuxService.h"
#include "core_api/ShownText.h"
#include "core_api/modules/Tmux.h"
#include "data/vault/Host.h"
#include "l10n/KeptTexts.h"

#include <QPointer>
#include <QRegularExpression>

namespace app {

ActiveSessionsModel::ActiveSessionsModel(TmuxService *tmux, std::shared_ptr<vault::Host> host, Run run, QObject *parent)
    : QObject(parent), _tmux(tmux), _host(std::move(host)), _run(std::move(run))
{
    listCommand = [] { return core::tmux::tmuxListSessionsCommand(); };
    probeCommand = [] { return core::tmux::tmuxProbeCommand(); };
    parseSessions = [](const std::string &output) { return core::tmux::tmuxParseSessions(output); };
    parseProbe = [](const std::string &output) { return core::tmux::tmuxParseProbe(output); };
}

QCoro::Task<void> ActiveSessionsModel::load()
{
    _loading = true;
    _error.reset();
    Q_EMIT changed();
    QPointer<ActiveSessionsModel> self(this);
    ServerRun result;
    try {
        const QString script = QString::fromStdString(listCommand()) +
            QStringLiteral("\necho \"QV-NOW $(date +%s)\"\n") + QString::fromStdString(probeCommand());
        result = co_await _run(*_host, script);
    } catch (const std::exception &e) {
        result.error = core::shownError(e);
    }
    if (!self) co_return;
    _loading = false;
    if (result.error) {
        _error = result.error;
    } else {
        try {
            const std::string output = result.output.toStdString();
            const wire::TmuxSessionList list = parseSessions(output);
            _tmuxMissing = list.missing;
            _sessions = list.sessions;
            const wire::TmuxProbe probe = parseProbe(output);
            _installCommand = probe.install ? kept::typeableText(QString::fromStdString(*probe.install)) : std::nullopt;
            _os = QString::fromStdString(probe.os);
            const QStringList lines = result.output.split(QLatin1Char('\n'));
            _askAdmin = !_installCommand && lines.contains(QStringLiteral("QV-ADMIN none"));
            static const QRegularExpression now(QStringLiteral(R"(QV-NOW (\d+))"));
            const auto m = now.match(result.output);
            _serverNow = m.hasMatch() ? m.captured(1).toLongLong() : 0;
        } catch (const std::exception &e) {
            _error = core::shownError(e);
        }
    }
    Q_EMIT changed();
}

QString ActiveSessionsModel::detail(const appdata::KeptTexts &texts, const wire::TmuxSessionInfo &session) const
{
    QStringList parts;
    parts << (session.windows == 1 ? texts.t(QStringLiteral("activeWindows1"))
                                   : texts.t(QStringLiteral("activeWindowsN"),
                                             {{QStringLiteral("n"), QString::number(session.windows)}}));
    if (openHere(session)) parts << texts.t(QStringLiteral("activeHere"));
    else if (session.attached == 0) parts << texts.t(QStringLiteral("activeIdle"));
    else parts << texts.t(QStringLiteral("activeElsewhere"));
    if (_serverNow > 0 && session.lastUsed > 0)
        parts << texts.t(QStringLiteral("activeUsed"),
                         {{QStringLiteral("when"),
                           kept::agoText(texts, std::max<int64_t>(_serverNow - int64_t(session.lastUsed), 0))}});
    if (session.origin != "app") parts << texts.t(QStringLiteral("activeOther"));
    return parts.join(QStringLiteral("  ·  "));
}

TmuxLink *ActiveSessionsModel::openHere(const wire::TmuxSessionInfo &session) const
{
    return _tmux ? _tmux->attachedTo(*_host, QString::fromStdString(session.name)) : nullptr;
}

TmuxLink *ActiveSessionsModel::resume(const wire::TmuxSessionInfo &session)
{
    if (TmuxLink *link = openHere(session)) {
        if (showLink) showLink(link);
        return link;
    }
    return _tmux ? _tmux->open(_host, QString::fromStdString(session.name)) : nullptr;
}

QCoro::Task<void> ActiveSessionsModel::close(const wire::TmuxSessionInfo &session)
{
    QPointer<ActiveSessionsModel> self(this);
    if (TmuxLink *link = openHere(session)) {
        _tmux->killAttached(link);
    } else {
        // The name came from the server: the command quotes it for the shell and matches it exactly.
        try {
            const auto command = kept::killSessionCommand(QString::fromStdString(session.name));
            co_await _run(*_host, command);
        } catch (const std::exception &) { }
    }
    if (self) co_await load();
}

} // namespace app
