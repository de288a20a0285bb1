#include "app/files/panel/TerminalUpload.h"

#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "app/connections/tools/ToolConnection.h"
#include "app/files/page/RemoteDrag.h"
#include "app/files/service/FilesService.h"
#include "app/files/transfers/TransferCenter.h"
#include "app/kit/Toast.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/SessionMade.h"
#include "app/sessions/Tabs.h"
#include "app/workspace/TabView.h"
#include "core_api/ShownText.h"
#include "data/DevicePrefs.h"
#include "data/Labels.h"
#include "data/ShellQuote.h"
#include "data/files/FolderPaths.h"
#include "data/files/UploadNames.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "l10n/gen/Texts.h"
#include "terminal/session/TerminalSession.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

#include <qcoro/qcorosignal.h>

namespace files {

namespace {

QPointer<channels::BinaryMessenger> &messenger()
{
    static QPointer<channels::BinaryMessenger> value;
    return value;
}

kit::ExtensionPoint<UploadNotice> uploadNoticePoint("files::uploadNotice");

void showNotice(const QString &text)
{
    if (auto *notice = uploadNotice().get()) notice->show(text);
}

bool sessionLive(const std::weak_ptr<app::TerminalPane> &pane, terminal::TerminalSession *session)
{
    const auto held = pane.lock();
    return held && !held->disposed() && &held->session() == session && !session->disposed() &&
        session->state() == terminal::SessionState::connected;
}

// One transfer's end as a single awaitable signal.
class TransferWatch final : public QObject {
    Q_OBJECT

public:
    bool ok = false;
    bool cancelled = false;
    QString error;
    void finish(bool well, bool wasCancelled, QString text)
    {
        if (_done) return;
        _done = true;
        ok = well;
        cancelled = wasCancelled;
        error = std::move(text);
        Q_EMIT finished();
    }
    bool done() const { return _done; }

Q_SIGNALS:
    void finished();

private:
    bool _done = false;
};

QCoro::Task<void> copyInto(QString source, QString target, bool folder)
{
    if (folder) {
        if (!QDir().mkpath(target)) throw std::runtime_error("cannot make " + target.toStdString());
        co_await FilesService::setMode(std::nullopt, target.toStdString(), 0700);
        const QFileInfoList entries = QDir(source).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                                 QDir::Hidden | QDir::System);
        for (const QFileInfo &entry : entries) {
            if (entry.isSymLink()) continue;
            // Named arguments: GCC 12 destroys a temporary given to a coroutine's by-value
            // parameter twice.
            const QString from = entry.filePath();
            const QString to = files::joinPath(target, entry.fileName());
            if (entry.isDir()) co_await copyInto(from, to, true);
            else if (entry.isFile()) co_await copyInto(from, to, false);
        }
        co_return;
    }
    QFile in(source);
    if (!in.copy(target))
        throw std::runtime_error(QStringLiteral("%1: %2").arg(source, in.errorString()).toStdString());
    co_await FilesService::setMode(std::nullopt, target.toStdString(), 0600);
}

std::vector<QRect> paneRects(const app::TerminalTab &tab, std::vector<app::TerminalPane *> &panes)
{
    std::vector<QRect> rects;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (workspace::PaneView *view : top->findChildren<workspace::PaneView *>()) {
            if (!view->isVisible() || !view->pane()) continue;
            bool ours = false;
            for (const auto &pane : tab.panes) ours = ours || pane.get() == view->pane();
            if (!ours) continue;
            panes.push_back(view->pane());
            rects.emplace_back(view->mapTo(view->window(), QPoint(0, 0)), view->size());
        }
    }
    return rects;
}

} // namespace

void UploadHover::set(const app::TerminalPane *pane)
{
    if (pane == this->pane()) return;
    _pane = pane ? pane->shared_from_this() : std::shared_ptr<const app::TerminalPane>();
    Q_EMIT changed();
}

UploadHover &TerminalUpload::dropHover()
{
    static auto *hover = new UploadHover;
    return *hover;
}

kit::ExtensionPoint<UploadNotice> &uploadNotice() { return uploadNoticePoint; }

void TerminalUpload::setMessenger(channels::BinaryMessenger *value) { messenger() = value; }

QCoro::Task<QStringList> TerminalUpload::stageCopies(QString staging, QStringList paths, QStringList names)
{
    QStringList targets;
    for (qsizetype i = 0; i < paths.size() && i < names.size(); ++i) {
        const QString target = files::joinPath(staging, names[i]);
        const bool folder = QFileInfo(paths[i]).isDir();
        co_await copyInto(paths[i], target, folder);
        targets << target;
    }
    co_return targets;
}

QCoro::Task<UploadOutcome> TerminalUpload::send(DropServices services, app::TerminalPane &paneRef, QStringList paths,
                                                bool askFirst)
{
    if (paths.isEmpty()) co_return UploadOutcome::refused;
    app::ToolConnections &tools = services.get<app::ToolConnections>();
    const app::Guarded<app::ToolConnections> alive(tools);
    const std::weak_ptr<app::TerminalPane> pane = paneRef.weak_from_this();
    const std::shared_ptr<vault::Host> host = paneRef.host();
    terminal::TerminalSession *session = &paneRef.session();
    const l10n::P4 texts(tools.language());
    if (!host || !host->isSsh()) {
        showNotice(texts.sendNotSsh());
        co_return UploadOutcome::notSsh;
    }
    if (session->state() != terminal::SessionState::connected) {
        showNotice(texts.sendNotConnected());
        co_return UploadOutcome::notConnected;
    }
    QString folder = appdata::uploadFolderOf(appdata::DevicePrefs::shared().uploadFolder);
    QStringList names;
    for (const QString &path : paths) names << appdata::safeUploadName(path);
    const QString title = host->title(tools.language());

    const bool production = session->settings().production ||
        tools.data().effectiveEnvironment(*host) == QStringLiteral("production");
    if (askFirst || production) {
        const QString askTitle = texts.sendProductionTitle(title);
        QString askText;
        QStringList askLines;
        if (askFirst) {
            askText = paths.join(QLatin1Char('\n'));
            askLines << appdata::pasteFilesText(tools.language(), QStringLiteral("detail"));
        } else {
            askText = names.size() == 1 ? files::joinPath(folder, names.first())
                                        : texts.sendManyTo(QString::number(names.size()), folder);
            askLines << texts.sendProductionDetail();
        }
        const QString confirmLabel = texts.sendUpload();
        const bool yes = co_await services.get<app::TabLayouts>().confirmInput(askTitle, askText, askLines,
                                                                               confirmLabel);
        if (!yes) co_return UploadOutcome::refused;
        if (!alive || !sessionLive(pane, session)) co_return UploadOutcome::failed;
    }

    // The session's own connection when the core knows it; else a side connection of our own.
    std::shared_ptr<app::ToolConnection> side;
    uint64_t connection = session->id();
    if (!FilesService::onSessionConnection(session->id())) {
        try {
            side = co_await app::openToolConnection(*alive, host);
            connection = side->id();
        } catch (const std::exception &e) {
            showNotice(texts.sendFailed(core::shownError(e)));
            co_return UploadOutcome::failed;
        }
    }

    QString staging;
    UploadOutcome outcome = UploadOutcome::failed;
    try {
        if (folder == QStringLiteral("~") || folder.startsWith(QStringLiteral("~/"))) {
            const QString home = QString::fromStdString(co_await FilesService::home(connection));
            folder = folder == QStringLiteral("~") ? home : files::joinPath(home, folder.mid(2));
        }
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quorvane-send-XXXXXX"));
        if (!dir.isValid()) throw std::runtime_error(dir.errorString().toStdString());
        dir.setAutoRemove(false);
        staging = dir.path();
        const QStringList staged = co_await stageCopies(staging, paths, names);
        const QString what = names.size() == 1 ? names.first() : texts.sendFiles(QString::number(names.size()));
        showNotice(texts.sendSending(what, folder));
        if (!alive) throw std::runtime_error("the app closed");

        transfers::TransferCenter &center = transfers::transfersOf(*alive);
        auto watch = std::make_unique<TransferWatch>();
        TransferWatch *w = watch.get();
        const transfers::TransferEvents events = center.start(folder, connection, what, staged, title, std::nullopt,
                                                              true);
        events.listen(
            w,
            [w, core = center.coreHandle()](const wire::TransferEvent &event) {
                if (const auto *conflict = std::get_if<wire::TransferEventConflict>(&event)) {
                    // The copies have fresh random names: a name that exists already is not ours
                    // (another user's file in a shared folder), so nothing is written over it or
                    // beside it under a name we would not type.
                    core->answer(conflict->requestId, transfers::answerStop, true);
                    w->error = QStringLiteral("%1 exists already").arg(QString::fromStdString(conflict->name));
                } else if (const auto *done = std::get_if<wire::TransferEventDone>(&event)) {
                    if (done->cancelled) w->finish(false, true, {});
                    else if (!done->failures.empty())
                        w->finish(false, false, QString::fromStdString(done->failures.front()));
                    else if (!w->error.isEmpty() || done->filesSkipped > 0) w->finish(false, false, w->error);
                    else w->finish(true, false, {});
                } else if (const auto *failed = std::get_if<wire::TransferEventFailed>(&event)) {
                    w->finish(false, false, QString::fromStdString(failed->message));
                }
            },
            [w](const std::optional<QString> &error) {
                w->finish(false, false, error.value_or(QStringLiteral("the transfer ended early")));
            });
        if (!w->done()) co_await qCoro(w, &TransferWatch::finished);
        if (!w->ok) {
            if (!w->cancelled) showNotice(texts.sendFailed(w->error));
        } else if (sessionLive(pane, session)) {
            QStringList typed;
            for (const QString &name : names) typed << appdata::shellPath(files::joinPath(folder, name), true);
            session->writeText(typed.join(QLatin1Char(' ')) + QLatin1Char(' '));
            outcome = UploadOutcome::sent;
        }
    } catch (const std::exception &e) {
        showNotice(texts.sendFailed(core::shownError(e)));
    }
    if (!staging.isEmpty()) QThreadPool::globalInstance()->start([staging] { QDir(staging).removeRecursively(); });
    if (side) {
        [](std::shared_ptr<app::ToolConnection> connection) -> QCoro::Task<void> {
            try {
                co_await connection->close();
            } catch (...) { }
        }(side);
    }
    co_return outcome;
}

QCoro::Task<UploadOutcome> TerminalUpload::sendPasted(DropServices services, app::TerminalPane &pane, QStringList paths)
{
    const appdata::PastedFiles checked = appdata::checkPastedFiles(paths, qEnvironmentVariable("HOME"));
    if (!checked.refused.isEmpty()) {
        QStringList names;
        for (const QString &path : checked.refused) names << QFileInfo(path).fileName();
        showNotice(appdata::pasteFilesText(services.get<app::ToolConnections>().language(), QStringLiteral("refused"),
                                           {{QStringLiteral("files"), names.join(QStringLiteral(", "))}}));
    }
    if (checked.allowed.isEmpty()) co_return UploadOutcome::refused;
    co_return co_await send(services, pane, checked.allowed, true);
}

QCoro::Task<QStringList> TerminalUpload::clipboardFiles()
{
    if (!messenger()) co_return QStringList();
    const channels::MethodChannel channel(messenger(), QStringLiteral("quorvane/files"));
    QVariant answer;
    try {
        const QString method = QStringLiteral("pasteboardFiles");
        answer = co_await channel.invokeMethod(method);
    } catch (const channels::MissingPluginException &) {
        co_return QStringList();
    } catch (const channels::PlatformException &) {
        co_return QStringList();
    }
    QStringList paths;
    for (const QVariant &path : answer.toList()) paths << path.toString();
    co_return paths;
}

QCoro::Task<void> TerminalUpload::fromFinder(DropServices services, channels::MethodCall call)
{
    UploadHover &hover = dropHover();
    if (services.get<app::ToolConnections>().locked()) {
        hover.set(nullptr);
        co_return;
    }
    const app::Guarded<app::SessionTabs> tabs(services.get<app::SessionTabs>());
    if (co_await RemoteDropZones::instance().route(call)) {
        hover.set(nullptr);
        co_return;
    }
    if (!tabs) co_return;
    app::TerminalTab *tab = tabs->frontTab();
    app::TerminalPane *pane = nullptr;
    if (tab) {
        const QVariantMap args = call.arguments.toMap();
        if (args.contains(QStringLiteral("x")) && args.contains(QStringLiteral("y"))) {
            const QPointF point(args.value(QStringLiteral("x")).toDouble(), args.value(QStringLiteral("y")).toDouble());
            std::vector<app::TerminalPane *> panes;
            const std::vector<QRect> rects = paneRects(*tab, panes);
            for (size_t i = 0; i < rects.size() && !pane; ++i) {
                const QRect &r = rects[i];
                if (point.x() >= r.left() && point.x() < r.left() + r.width() && point.y() >= r.top() &&
                    point.y() < r.top() + r.height())
                    pane = panes[i];
            }
        }
        if (!pane) pane = &tab->pane();
    }
    const bool ssh = pane && pane->host() && pane->host()->isSsh();
    if (call.method == QStringLiteral("dragEntered") || call.method == QStringLiteral("dragMoved")) {
        hover.set(ssh ? pane : nullptr);
    } else if (call.method == QStringLiteral("dragExited")) {
        hover.set(nullptr);
    } else if (call.method == QStringLiteral("dropped")) {
        hover.set(nullptr);
        if (!pane) co_return;
        QStringList paths;
        for (const QVariant &path : call.arguments.toMap().value(QStringLiteral("paths")).toList())
            paths << path.toString();
        co_await send(services, *pane, paths);
    }
}

namespace {

// The desktop's file drags while a terminal tab is in front.
class DropsOnTerminals final : public TerminalDrops {
public:
    QCoro::Task<void> fromFinder(DropServices services, channels::MethodCall call) override
    {
        return TerminalUpload::fromFinder(services, std::move(call));
    }
    void clearHover() override { TerminalUpload::dropHover().set(nullptr); }
};

// The pane local files are dragged over now, for the drop hint of the tab view.
class DropHoverOfPanes final : public workspace::PaneDropHover {
public:
    const app::TerminalPane *hovered() const override { return TerminalUpload::dropHover().pane(); }
    void follow(QObject *context, std::function<void()> changed) override
    {
        QObject::connect(&TerminalUpload::dropHover(), &UploadHover::changed, context, std::move(changed));
    }
    QString uploadFolder() const override
    {
        return appdata::uploadFolderOf(appdata::DevicePrefs::shared().uploadFolder);
    }
};

} // namespace

void installTerminalUploads()
{
    terminalDrops().provide<DropsOnTerminals>();
    workspace::paneDropHover().provide<DropHoverOfPanes>();
    app::addSessionMade(
        [](app::SessionMadeIn made, terminal::TerminalSession &session, const std::shared_ptr<vault::Host> &host) {
            if (!host || !host->isSsh()) return;
            const DropServices services(made);
            const app::Guarded<app::SessionTabs> tabs(made.get<app::SessionTabs>());
            QPointer<terminal::TerminalSession> watched(&session);
            session.hooks().onPaste = [services, tabs, watched]() -> QCoro::Task<std::optional<bool>> {
                const QStringList paths = co_await TerminalUpload::clipboardFiles();
                if (paths.isEmpty()) co_return false;
                if (!tabs || !watched) co_return true;
                for (const auto &tab : tabs->tabs())
                    for (const auto &pane : tab->panes)
                        if (&pane->session() == watched.data()) {
                            co_await TerminalUpload::sendPasted(services, *pane, paths);
                            co_return true;
                        }
                co_return true;
            };
        });
}

} // namespace files

#include "TerminalUpload.moc"
