#include "mobile/files/browse/BrowseSession.h"

#include "app/connections/tools/ToolConnection.h"
#include "app/files/transfers/TransferCenter.h"
#include "app/kit/Rows.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/ToolConnections.h"
#include "core_api/ShownText.h"
#include "data/vault/Host.h"
#include "l10n/gen/Texts.h"
#include "mobile/files/browse/BrowseTexts.h"
#include "mobile/files/browse/FolderPage.h"
#include "mobile/files/browse/FolderPane.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/shell/PhoneShell.h"
#include "tablet/SplitPane.h"

#include <QApplication>
#include <QTimer>

#include <exception>

namespace mobile::files {

namespace {

QStringList texts(const std::vector<std::string> &values)
{
    QStringList out;
    for (const std::string &value : values) out << QString::fromStdString(value);
    return out;
}

int64_t clampCount(uint64_t n) { return n > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(n); }

void toast(QWidget *context, const QString &text)
{
    if (!context) return;
    ToastRequest request;
    request.text = text;
    PhoneToast::show(context, std::move(request));
}

// Holds the session the split pane shows while the pane holds it: the pane's own reference is
// weak, and its folder pane comes and goes as the detail switches to a terminal and back.
class SplitHold final : public QObject {
public:
    explicit SplitHold(tablet::SplitPane *pane) : QObject(pane)
    {
        setObjectName(QStringLiteral("browse-split-hold"));
        connect(pane, &tablet::SplitPane::changed, this, [this, pane] {
            if (!held || pane->session() == held.get()) return;
            // Kept one more turn: the shell may still hand the session to a page of its own.
            QTimer::singleShot(0, this, [dropped = std::move(held)] {});
        });
    }
    static SplitHold &of(tablet::SplitPane *pane)
    {
        if (auto *hold = pane->findChild<SplitHold *>(QStringLiteral("browse-split-hold"), Qt::FindDirectChildrenOnly))
            return *hold;
        return *new SplitHold(pane);
    }
    std::shared_ptr<BrowseSession> held;
};

PhoneNavigator *rootNavigator(QWidget *context)
{
    if (!context) return nullptr;
    if (auto *shell = context->window()->findChild<PhoneShell *>()) return shell->navigator(shell->currentTab());
    PhoneNavigator *outer = PhoneNavigator::of(context);
    while (outer)
        if (PhoneNavigator *above = PhoneNavigator::of(outer)) outer = above;
        else break;
    return outer;
}

} // namespace

std::function<QWidget *(app::OpenVault &)> &frontWindow()
{
    static std::function<QWidget *(app::OpenVault &)> find = [](app::OpenVault &) -> QWidget * {
        if (QWidget *active = QApplication::activeWindow()) return active;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->isWindow() && top->windowType() != Qt::Popup &&
                top->windowType() != Qt::ToolTip)
                return top;
        return nullptr;
    };
    return find;
}

QWidget *frontContext(app::OpenVault &vault) { return frontWindow()(vault); }

QString lastPathPart(const QString &path)
{
    if (path == QLatin1String("/")) return path;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

BrowseSession::BrowseSession(BrowseServices services, std::shared_ptr<vault::Host> host, Options options)
    : _services(services), _host(std::move(host))
{
    setObjectName(QStringLiteral("browse-session"));
    edit = std::move(options.edit);
    folder = std::move(options.folder);
    fromTerminal = options.fromTerminal;
    startAt = std::move(options.startAt);
    upload = std::move(options.upload);
}

std::shared_ptr<BrowseSession> BrowseSession::create(BrowseServices services, std::shared_ptr<vault::Host> host,
                                                     Options options)
{
    return std::shared_ptr<BrowseSession>(new BrowseSession(services, std::move(host), std::move(options)));
}

BrowseSession::~BrowseSession()
{
    // A visit that ends without its root page having closed it (a pane dropped while the detail
    // showed a terminal) still stops its transfer and closes its connection.
    closeConnection();
}

void BrowseSession::update(const std::function<void()> &change)
{
    if (change) change();
    Q_EMIT changed();
}

std::optional<QString> BrowseSession::currentPath() const
{
    for (auto it = pages.rbegin(); it != pages.rend(); ++it)
        if (*it) return (*it)->path();
    return std::nullopt;
}

std::optional<uint64_t> BrowseSession::connectionId() const
{
    if (!connection) return std::nullopt;
    return connection->id();
}

void BrowseSession::closeConnection()
{
    if (transfer) {
        transfers::TransferCore::real()->cancel(transfer->id);
    }
    if (auto open = std::exchange(connection, nullptr)) {
        [](std::shared_ptr<app::ToolConnection> c) -> QCoro::Task<void> {
            try {
                co_await c->close();
            } catch (const std::exception &) {
                // The connection is gone either way; nobody is left to tell.
            }
        }(std::move(open));
    }
}

bool BrowseSession::start(const QString &target, OnDone onDone, const QStringList &paths, bool upload,
                          std::function<void()> onFailed)
{
    QWidget *context = frontContext(_services.get<app::OpenVault>());
    const BrowseTexts texts(_services.get<app::OpenVault>().language());
    if (transfer) {
        toast(context, texts.t("waitTransfer"));
        return false;
    }
    if (paths.isEmpty()) return false;
    _keptBoth = false;
    const std::optional<uint64_t> id = connectionId();
    const QString title = paths.size() == 1
        ? lastPathPart(paths.front())
        : l10n::PT(_services.get<app::OpenVault>().language()).itemsCount(QString::number(paths.size()));
    transfers::TransferCenter &center = transfers::transfersOf(_services.get<app::ToolConnections>());
    const std::shared_ptr<transfers::TransferItem> before = center.items().empty() ? nullptr : center.items().front();
    _onDone = std::move(onDone);
    _onFailed = std::move(onFailed);
    const uint64_t run = ++_run;
    const transfers::TransferEvents events = center.start(target, upload ? id : std::nullopt, title, paths,
                                                          _host ? _host->title(texts.language()) : QString(),
                                                          upload ? std::nullopt : id, upload);
    // A refused start adds no item; its one failed event ends the run like any other failure.
    if (!center.items().empty() && center.items().front() != before)
        update([&] { transfer = Transfer{center.items().front()->toolId, upload, lastPathPart(paths.front()), 0, 0}; });
    QPointer<BrowseSession> self(this);
    events.listen(
        this,
        [self, run](const wire::TransferEvent &event) {
            if (self) self->onEvent(run, event);
        },
        [self, run](const std::optional<QString> &error) {
            // A stream that ends without its final event failed.
            if (self && self->_run == run)
                self->onEvent(run, wire::TransferEventFailed{error.value_or(QString()).toStdString()});
        });
    return true;
}

void BrowseSession::onEvent(uint64_t run, const wire::TransferEvent &event)
{
    if (run != _run) return;
    if (const auto *progress = std::get_if<wire::TransferEventProgress>(&event)) {
        if (!transfer) return;
        update([&] {
            transfer->name = lastPathPart(QString::fromStdString(progress->currentPath));
            transfer->done = double(progress->bytesDone);
            transfer->total = double(progress->bytesTotal);
        });
    } else if (const auto *conflict = std::get_if<wire::TransferEventConflict>(&event)) {
        Haptic::medium();
        QPointer<QWidget> context = frontContext(_services.get<app::OpenVault>());
        const uint64_t requestId = conflict->requestId;
        // The conflicting name comes from a server or a folder: shown without controls.
        const QString name = core::shownFromServer(QString::fromStdString(conflict->name));
        QPointer<BrowseSession> self(this);
        [](QPointer<BrowseSession> self, QPointer<QWidget> context, uint64_t requestId, QString name,
           uint64_t run) -> QCoro::Task<void> {
            uint8_t answer = 3;
            if (context && context->isVisible() && self) {
                const BrowseTexts texts(self->_services.get<app::OpenVault>().language());
                std::vector<SheetAction> actions(3);
                actions[0].label = texts.t("replace");
                actions[0].value = 1;
                actions[0].key = QStringLiteral("conflict-replace");
                actions[1].label = texts.t("keepBoth");
                actions[1].value = 2;
                actions[1].key = QStringLiteral("conflict-both");
                actions[2].label = texts.t("skip");
                actions[2].value = 0;
                actions[2].key = QStringLiteral("conflict-skip");
                const QString title = texts.t("fileExists");
                const QVariant chosen = co_await PhoneDialogs::chooseAction(context, std::move(actions), title, name);
                if (chosen.isValid()) answer = uint8_t(chosen.toInt());
                if (answer == 2 && self && self->_run == run) self->_keptBoth = true;
            }
            transfers::TransferCore::real()->answer(requestId, answer, false);
        }(self, context, requestId, name, run);
    } else if (const auto *done = std::get_if<wire::TransferEventDone>(&event)) {
        auto onDone = std::exchange(_onDone, nullptr);
        _onFailed = nullptr;
        ++_run;
        update([&] { transfer.reset(); });
        if (onDone) onDone(clampCount(done->filesCopied), texts(done->failures), done->cancelled, _keptBoth);
    } else if (const auto *failed = std::get_if<wire::TransferEventFailed>(&event)) {
        auto onFailed = std::exchange(_onFailed, nullptr);
        _onDone = nullptr;
        ++_run;
        update([&] { transfer.reset(); });
        if (onFailed) onFailed();
        QWidget *context = frontContext(_services.get<app::OpenVault>());
        if (!context) return;
        const BrowseTexts texts(_services.get<app::OpenVault>().language());
        PhoneDialogs::showMessage(context, texts.t("couldNotFinish"),
                                  core::shownFromServer(QString::fromStdString(failed->message)));
    }
}

std::shared_ptr<BrowseSession> sessionOf(QObject *handle)
{
    auto *session = qobject_cast<BrowseSession *>(handle);
    return session ? session->weak_from_this().lock() : nullptr;
}

QWidget *folderRoute(BrowseServices services, std::shared_ptr<BrowseSession> session, std::optional<QString> path,
                     const QString &backTitle)
{
    FolderPage::Options options;
    options.path = std::move(path);
    options.backTitle = backTitle;
    options.isRoot = true;
    return new FolderPage(services, std::move(session), options);
}

void moveFolderToRoute(QWidget *context, BrowseServices services, std::shared_ptr<BrowseSession> session,
                       std::optional<QString> path, const QString &backTitle)
{
    if (PhoneNavigator *navigator = rootNavigator(context))
        navigator->push(folderRoute(services, std::move(session), std::move(path), backTitle));
}

void openHostFiles(QWidget *context, BrowseServices services, std::shared_ptr<vault::Host> host,
                   const QString &backTitle, BrowseSession::Options options)
{
    if (!host) return;
    tablet::SplitPane *split = tablet::SplitPane::current();
    if (!split || !split->on()) {
        const bool fromTerminal = options.fromTerminal;
        auto session = BrowseSession::create(services, std::move(host), std::move(options));
        PhoneNavigator *navigator = fromTerminal ? rootNavigator(context) : PhoneNavigator::of(context);
        if (!navigator) navigator = rootNavigator(context);
        if (navigator) navigator->push(folderRoute(services, std::move(session), std::nullopt, backTitle));
        return;
    }
    auto held = sessionOf(split->session());
    if (held && held->transfer) {
        app::OpenVault &vault = services;
        toast(context ? context : frontContext(vault), BrowseTexts(vault.language()).t("waitTransfer"));
        split->showFiles(true);
        return;
    }
    auto session = BrowseSession::create(services, std::move(host), std::move(options));
    SplitHold::of(split).held = session;
    split->openFiles(session.get(), backTitle);
}

} // namespace mobile::files
