#include "app/files/page/SftpPage.h"

#include "app/connections/tools/ToolConnection.h"
#include "app/files/page/FilesChannel.h"
#include "app/files/page/LocalFiles.h"
#include "app/files/page/PageTexts.h"
#include "app/files/page/PromiseKeep.h"
#include "app/files/page/RemoteDrag.h"
#include "app/files/page/TransferEnd.h"
#include "app/files/service/FilesService.h"
#include "app/files/transfers/TransferCenter.h"
#include "app/files/transfers/TransferViews.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/KitTexts.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/kit/Toast.h"
#include "app/sessions/Openers.h"
#include "app/sessions/ToolConnections.h"
#include "core_api/ShownText.h"
#include "data/PrivateFiles.h"
#include "data/editor/TextDocument.h"
#include "data/files/FolderPaths.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "l10n/EditorTexts.h"
#include "l10n/gen/Texts.h"

#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <chrono>

namespace files {

namespace {

constexpr int kWatchMs = 2000;
constexpr char32_t kFolderIcon = 0xe2c7;   // folder
constexpr char32_t kDocumentIcon = 0xe873; // description

// A tab's icon: a font icon at 14 in the muted colour of the appearance in force.
QIcon tabIcon(char32_t glyph, qreal ratio)
{
    QPixmap picture(QSize(16, 16) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    kit::AnyIcon::paint(painter, kit::AnyIcon::Source(glyph), QRectF(1, 1, 14, 14), kit::T::textMuted());
    return QIcon(picture);
}

QString lastPart(const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

QString parentOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// "The editor is not available in this version." at the foot of the page's window.
void showEditorUnavailable(QWidget *context, const QString &language)
{
    kit::ToastOptions options;
    options.life = std::chrono::seconds(3);
    kit::showToast(context, editor::editorUnavailableText(language), options);
}

} // namespace

// The foot of the page: the status bar with the Transfers button, or the bar of the transfer the
// page shows.
class PageFoot final : public QWidget {
public:
    PageFoot(const PageTexts &t, std::function<void()> openTransfers, std::function<void()> cancel, QWidget *parent)
        : QWidget(parent), _t(t), _p4(t.language())
    {
        setFixedHeight(30);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 8, 0);
        row->setSpacing(8);
        auto *left = new QVBoxLayout;
        left->setSpacing(3);
        _label = new QLabel(this);
        _label->setTextFormat(Qt::PlainText);
        _label->setFont(kit::T::font(11.5, 500));
        _bar = new QProgressBar(this);
        _bar->setFixedHeight(3);
        _bar->setTextVisible(false);
        left->addStretch();
        left->addWidget(_label);
        left->addWidget(_bar);
        left->addStretch();
        row->addLayout(left, 1);
        _transfers = new kit::FlatButton(_p4.t(QStringLiteral("transfersTitle")), std::move(openTransfers), this);
        _transfers->setObjectName(QStringLiteral("sftp-transfers"));
        _cancel = new kit::FlatButton(_t.t("cancel"), std::move(cancel), this);
        _cancel->setObjectName(QStringLiteral("sftp-transfer-cancel"));
        row->addWidget(_transfers);
        row->addWidget(_cancel);
    }

    // `text` empty: the status bar with the running count.
    void show(const QString &text, double done, double total, const transfers::TransferCenter &center)
    {
        const bool bar = !text.isEmpty();
        _label->setVisible(bar);
        _bar->setVisible(bar);
        _cancel->setVisible(bar);
        _label->setText(fontMetrics().elidedText(text, Qt::ElideRight, std::max(40, width() - 200)));
        _label->setToolTip(text);
        if (total > 0) {
            _bar->setRange(0, 1000);
            _bar->setValue(int(std::clamp(done / total, 0.0, 1.0) * 1000));
        } else {
            _bar->setRange(0, 0);
        }
        _transfers->setLabel(bar ? _p4.t(QStringLiteral("transfersTitle"))
                                 : transfers::transfersButtonLabel(_p4, center),
                             std::nullopt, 12, 500);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kit::T::sheet());
        painter.fillRect(QRect(0, 0, width(), 1), kit::T::line());
    }

private:
    PageTexts _t;
    l10n::P4 _p4;
    QLabel *_label;
    QProgressBar *_bar;
    kit::FlatButton *_transfers;
    kit::FlatButton *_cancel;
};

// The bar that offers to send a changed copy back.
class ChangeBar final : public QWidget {
public:
    ChangeBar(const PageTexts &t, std::function<void()> later, std::function<void()> upload, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("sftp-change-bar"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 8, 6);
        _text = new QLabel(this);
        // The file's name comes from the server: plain text, never markup.
        _text->setTextFormat(Qt::PlainText);
        _text->setFont(kit::T::font(12.5));
        _text->setWordWrap(true);
        row->addWidget(_text, 1);
        auto *notNow = new kit::FlatButton(t.t("notNow"), std::move(later), this);
        notNow->setObjectName(QStringLiteral("sftp-change-later"));
        auto *send = new kit::PrimaryButton(t.t("upload"), std::move(upload), this);
        send->setObjectName(QStringLiteral("sftp-change-upload"));
        row->addWidget(notNow);
        row->addWidget(send);
        hide();
    }
    void setText(const QString &text) { _text->setText(text); }
    QString text() const { return _text->text(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kit::T::amberWash());
        painter.fillRect(QRect(0, 0, width(), 1), kit::T::line());
    }

private:
    QLabel *_text;
};

// What a drag between the panes carries, beside the pointer: an icon, the name or count (or what
// the drop would do), the hint for moving, in a box edged with the accent over a drop target.
class DragGhost final : public QWidget {
public:
    explicit DragGhost(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("sftp-drag-ghost"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void set(char32_t icon, const QString &text, const QString &hint, bool overTarget)
    {
        _icon = icon;
        _text = QFontMetrics(kit::T::font(12.5, 500)).elidedText(text, Qt::ElideRight, kMaxText);
        _hint = hint;
        _overTarget = overTarget;
        const int width = 12 + 16 + 8 + QFontMetrics(kit::T::font(12.5, 500)).horizontalAdvance(_text) +
            (_hint.isEmpty() ? 0 : 10 + QFontMetrics(kit::T::font(11.5)).horizontalAdvance(_hint)) + 12;
        resize(width + 2 * kShadow, 34 + 2 * kShadow);
        update();
    }
    QString text() const { return _hint.isEmpty() ? _text : _text + QLatin1Char(' ') + _hint; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
        kit::T::paintShadow(painter, box, 8, kit::Shadow{kit::T::shadowOf(0.25), QPointF(0, 2), 8, 0});
        painter.setPen(QPen(_overTarget ? kit::T::amber() : kit::T::line(), _overTarget ? 1.5 : 1));
        painter.setBrush(kit::T::raised());
        painter.drawPath(kit::T::shape(box, 8));
        kit::AnyIcon::paint(painter, _icon, QRectF(box.left() + 12, box.center().y() - 8, 16, 16), kit::T::textMuted());
        painter.setPen(kit::T::text());
        painter.setFont(kit::T::font(12.5, 500));
        const QFontMetrics metrics(painter.font());
        const double x = box.left() + 36;
        painter.drawText(QPointF(x, box.center().y() + metrics.ascent() / 2.0 - 1), _text);
        if (!_hint.isEmpty()) {
            painter.setPen(kit::T::textMuted());
            painter.setFont(kit::T::font(11.5));
            painter.drawText(QPointF(x + metrics.horizontalAdvance(_text) + 10,
                                     box.center().y() + QFontMetrics(painter.font()).ascent() / 2.0 - 1),
                             _hint);
        }
    }

private:
    static constexpr int kMaxText = 320;
    static constexpr int kShadow = 8;
    char32_t _icon = 0;
    QString _text, _hint;
    bool _overTarget = false;
};

SftpPage::SftpPage(Services services, QWidget *parent)
    : QWidget(parent), _services(services), _openers(services), _tools(services), _language(_tools.language())
{
    setObjectName(QStringLiteral("sftp-page"));
    const PageTexts t(_language);
    QPointer<SftpPage> self(this);
    askConflict = [self](QString folder, QString name) -> QCoro::Task<transfers::ConflictReply> {
        return transfers::askNameConflict(self.data(), lastPart(folder), name, true);
    };
    askOverwrite = [self](QString name, QString server) -> QCoro::Task<bool> {
        const PageTexts t(self ? self->_language : kit::textLanguageOf(nullptr));
        return kit::dialogs::askYesNo(
            self.data(), t.t("serverChangedTitle"),
            t.t("serverChangedText", {{QStringLiteral("name"), name}, {QStringLiteral("server"), server}}),
            t.t("replaceOnServer"), kit::dialogs::Danger::yes);
    };
    moveKeyDown = [] { return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier; };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _tabStrip = new QWidget(this);
    _tabStrip->setObjectName(QStringLiteral("sftp-tabs"));
    new QHBoxLayout(_tabStrip);
    _tabStrip->layout()->setContentsMargins(6, 4, 6, 0);
    _tabStrip->hide();
    column->addWidget(_tabStrip);
    _main = new QStackedWidget(this);
    _panes = new QWidget(_main);
    auto *row = new QHBoxLayout(_panes);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    _left = new SftpPane(*this, _services, true, _panes);
    _right = new SftpPane(*this, _services, false, _panes);
    _left->setCopyAcross([self] {
        if (self) self->copy(*self->_left, *self->_right, false, self->_left->selectedPaths());
    });
    _right->setCopyAcross([self] {
        if (self) self->copy(*self->_right, *self->_left, false, self->_right->selectedPaths());
    });
    row->addWidget(_left, 1);
    row->addWidget(_right, 1);
    _main->addWidget(_panes);
    column->addWidget(_main, 1);
    _foot = new PageFoot(
        t,
        [self] {
            if (self) transfers::showTransfers(self, transfers::transfersOf(self->_tools), self->_language);
        },
        [self] {
            if (self && self->_transfer) transfers::transfersOf(self->_tools).coreHandle()->cancel(self->_transfer->id);
        },
        this);
    column->addWidget(_foot);
    _ghost = new DragGhost(this);

    connect(&transfers::transfersOf(_tools), &transfers::TransferCenter::changed, this, &SftpPage::refreshFoot);
    connect(&_openers.filesNotifier(), &app::Notifier::changed, this, [self] {
        if (self) self->serveFilesRequest();
    });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [self](Qt::ApplicationState state) {
        if (!self || state != Qt::ApplicationActive || !self->panesShown()) return;
        for (SftpPane *pane : {self->_left, self->_right})
            if (pane) self->lookAtOpened(*pane);
    });
    refreshFoot();
    serveFilesRequest();
}

SftpPage::~SftpPage()
{
    // Panes go first (their disposal asks the page to forget their copies).
    delete _left;
    delete _right;
    _left = _right = nullptr;
    for (auto &[pane, opened] : _opened)
        for (const auto &file : opened.files) file->remove();
    _opened.clear();
}

QCoro::Task<QVariant> SftpPage::handleCall(channels::MethodCall call)
{
    return answerFilesCall(_services, this, std::move(call));
}

QCoro::Task<void> SftpPage::desktopDrag(channels::MethodCall call)
{
    const QString &method = call.method;
    const std::optional<QPointF> point = RemoteDropZones::pointOf(call.arguments);
    SftpPane *pane = point ? paneAt(point->toPoint()) : nullptr;
    if (method == QLatin1String("dragEntered") || method == QLatin1String("dragMoved")) {
        setDropTarget(pane && pane->folder() ? pane : nullptr);
    } else if (method == QLatin1String("dragExited")) {
        setDropTarget(nullptr);
    } else if (method == QLatin1String("dropped")) {
        setDropTarget(nullptr);
        if (pane && pane->folder()) {
            QStringList paths;
            for (const QVariant &path : call.arguments.toMap().value(QStringLiteral("paths")).toList())
                if (path.typeId() == QMetaType::QString) paths.append(path.toString());
            QPointer<SftpPane> target(pane);
            co_await uploadTo(*target, paths);
        }
    }
}

bool SftpPage::coversPoint(const QWidget *widget, QPoint windowPosition) const
{
    if (!widget || !widget->isVisible()) return false;
    const QPoint topLeft = widget->mapTo(widget->window(), QPoint(0, 0));
    return QRect(topLeft, widget->size()).contains(windowPosition);
}

SftpPane *SftpPage::paneAt(QPoint windowPosition) const
{
    if (!panesShown()) return nullptr;
    for (SftpPane *pane : {_left, _right})
        if (pane && coversPoint(pane, windowPosition)) return pane;
    return nullptr;
}

void SftpPage::setDropTarget(SftpPane *pane)
{
    if (_dropTarget == pane) return;
    if (_dropTarget) _dropTarget->setDropTarget(false);
    _dropTarget = pane;
    if (pane) pane->setDropTarget(true);
    updateGhost();
}

QString SftpPage::hostLabel(std::optional<uint64_t> connection) const
{
    if (!connection) return {};
    for (SftpPane *pane : {_left, _right})
        if (pane && pane->connection() && pane->connection()->id() == *connection && pane->connection()->host())
            return pane->connection()->host()->title(_language);
    return {};
}

void SftpPage::showMessage(const QString &text)
{
    kit::ToastOptions options;
    options.life = std::chrono::seconds(3);
    kit::showToast(this, text, options);
}

// ---- transfers ----

QCoro::Task<bool> SftpPage::runTransfer(TransferOrder order, Flags flags)
{
    QPointer<SftpPage> self(this);
    const PageTexts t(_language);
    auto &center = transfers::transfersOf(_tools);
    const std::optional<uint64_t> remote = order.folderConnection ? order.folderConnection : order.sourceConnection;
    const QString where = hostLabel(remote);
    const QString title = order.sources.size() == 1
        ? lastPart(order.sources.first())
        : l10n::PT(_language).t(QStringLiteral("itemsCount"),
                                {{QStringLiteral("n"), QString::number(order.sources.size())}});
    const auto before = center.items().empty() ? nullptr : center.items().front();
    transfers::TransferEvents events = center.start(order.folder, order.folderConnection, title, order.sources, where,
                                                    order.sourceConnection, !order.sourceConnection, order.move);
    auto record = std::make_shared<PageTransfer>();
    if (!center.items().empty() && center.items().front() != before) {
        record->id = center.items().front()->toolId;
        _transfer = record;
        refreshFoot();
    }

    // The end of the transfer, whatever happens to the page meanwhile.
    struct End {
        std::optional<bool> result;
        bool finished = false;
    };
    auto end = std::make_shared<End>();
    auto settled = std::make_shared<TransferEnd>();
    auto core = center.coreHandle();
    const QString folder = order.folder;
    const bool move = order.move;
    events.listen(
        &center,
        [self, record, end, core, flags, folder, move](const wire::TransferEvent &event) {
            if (const auto *progress = std::get_if<wire::TransferEventProgress>(&event)) {
                record->name = lastPart(QString::fromStdString(progress->currentPath));
                record->done = double(progress->bytesDone);
                record->total = double(progress->bytesTotal);
                record->count = QStringLiteral("%1/%2").arg(progress->filesDone).arg(progress->filesTotal);
                if (self) self->refreshFoot();
            } else if (const auto *conflict = std::get_if<wire::TransferEventConflict>(&event)) {
                const uint64_t request = conflict->requestId;
                if (flags.replace) return core->answer(request, transfers::answerReplace, true);
                if (flags.keepBoth) return core->answer(request, transfers::answerKeepBoth, true);
                // Nobody to ask once the page is gone: the transfer stops rather than wait for ever.
                if (!self || !self->askConflict) return core->answer(request, transfers::answerStop, true);
                const QString name = QString::fromStdString(conflict->name);
                [](QPointer<SftpPage> self, std::shared_ptr<transfers::TransferCore> core, uint64_t request,
                   QString folder, QString name) -> QCoro::Task<void> {
                    transfers::ConflictReply reply{transfers::answerStop, true};
                    try {
                        if (self) reply = co_await self->askConflict(folder, name);
                    } catch (const std::exception &) {
                        reply = {transfers::answerStop, true};
                    }
                    core->answer(request, uint8_t(reply.answer), reply.all);
                }(self, core, request, folder, name);
            } else if (const auto *done = std::get_if<wire::TransferEventDone>(&event)) {
                end->result = !done->cancelled && done->failures.empty();
                if (!self) return;
                if (self->_transfer) self->_transfer.reset();
                self->refreshFoot();
                const PageTexts t(self->_language);
                if (!flags.quiet || done->cancelled || !done->failures.empty()) {
                    const qint64 n = qint64(done->filesCopied);
                    if (done->cancelled) self->showMessage(t.t("transferCancelled"));
                    else if (!done->failures.empty())
                        self->showMessage(
                            t.t("failed", {{QStringLiteral("error"), QString::fromStdString(done->failures.front())}}));
                    else if (move)
                        self->showMessage(
                            l10n::PT(t.language())
                                .t(QStringLiteral("filesMoved"), {{QStringLiteral("n"), QString::number(n)}}));
                    else self->showMessage(t.count("filesCopied", n));
                }
            } else if (const auto *failed = std::get_if<wire::TransferEventFailed>(&event)) {
                end->result = false;
                if (!self) return;
                self->_transfer.reset();
                self->refreshFoot();
                self->showMessage(QString::fromStdString(failed->message));
            }
        },
        [self, end, settled](const std::optional<QString> &error) {
            if (!end->result) {
                end->result = false;
                if (self && error) {
                    self->_transfer.reset();
                    self->refreshFoot();
                    self->showMessage(*error);
                }
            }
            end->finished = true;
            Q_EMIT settled->ended();
        });
    if (!end->finished) co_await qCoro(settled.get(), &TransferEnd::ended);
    co_return end->result.value_or(false);
}

QCoro::Task<bool> SftpPage::transferFiles(const TransferOrder &order, bool quiet)
{
    return runTransfer(order, Flags{false, order.keepBoth, quiet});
}

QCoro::Task<void> SftpPage::copy(SftpPane &from, SftpPane &to, bool move, QStringList paths)
{
    QPointer<SftpPane> source(&from), target(&to);
    if (paths.isEmpty()) paths = from.selectedPaths();
    if (paths.isEmpty() || !to.folder()) co_return;
    const TransferOrder order{*to.folder(), to.filesConnection(), paths, from.filesConnection(), move, false};
    const Flags flags{};
    co_await runTransfer(order, flags);
    if (target) co_await target->refreshFiles();
    if (move && source) co_await source->refreshFiles();
}

QCoro::Task<void> SftpPage::uploadTo(SftpPane &pane, QStringList paths)
{
    QPointer<SftpPane> target(&pane);
    if (paths.isEmpty() || !pane.folder()) co_return;
    const TransferOrder order{*pane.folder(), pane.filesConnection(), paths, std::nullopt, false, false};
    const Flags flags{};
    co_await runTransfer(order, flags);
    if (target) co_await target->refreshFiles();
}

QCoro::Task<bool> SftpPage::uploadEdited(SftpPane &pane, std::shared_ptr<EditedFile> file)
{
    QPointer<SftpPane> target(&pane);
    QPointer<SftpPage> self(this);
    const std::optional<uint64_t> connection = pane.filesConnection();
    if (!connection) co_return false;
    const QString server = hostLabel(connection);
    // The server's file as it is now: sent over only when it is still the one fetched.
    std::optional<uint64_t> size;
    std::optional<int64_t> modified;
    const auto listed = [&]() -> QCoro::Task<void> {
        size.reset();
        modified.reset();
        const auto items = co_await FilesService::list(connection, file->remoteFolder().toStdString());
        for (const auto &item : items)
            if (QString::fromStdString(item.path) == file->remotePath && !item.isDir) {
                size = item.size;
                modified = item.modified;
            }
    };
    co_await listed();
    if (!file->sameOnServer(size, modified)) {
        if (!self || !askOverwrite) co_return false;
        if (!co_await askOverwrite(file->name(), server)) co_return false;
    }
    if (!self) co_return false;
    const TransferOrder order{file->remoteFolder(), connection, QStringList{file->localFile},
                              std::nullopt,         false,      false};
    const Flags flags{true, false, true};
    const bool sent = co_await runTransfer(order, flags);
    if (sent) {
        try {
            co_await listed();
            file->remoteSize = size.value_or(0);
            file->remoteModified = modified;
        } catch (const std::exception &) {
            // The next upload asks: the server's state is unknown.
            file->remoteSize = 0;
            file->remoteModified = std::nullopt;
        }
        if (target) co_await target->refreshFiles();
    }
    co_return sent;
}

// ---- files opened in desktop apps ----

std::vector<std::shared_ptr<EditedFile>> SftpPage::opened(SftpPane &pane) const
{
    const auto found = _opened.find(&pane);
    return found == _opened.end() ? std::vector<std::shared_ptr<EditedFile>>{} : found->second.files;
}

QCoro::Task<void> SftpPage::downloadAndOpen(SftpPane &pane, const FileItem &item)
{
    QPointer<SftpPage> self(this);
    QPointer<SftpPane> owner(&pane);
    const QString remotePath = QString::fromStdString(item.path);
    Opened &state = _opened[&pane];
    for (const auto &file : state.files)
        if (file->remotePath == remotePath) {
            const bool asCode = opensAsCode(file->name());
            co_await files::openLocalFile()(file->localFile, asCode);
            co_return;
        }
    const PageTexts t(_language);
    const QString remoteName = QString::fromStdString(item.name);
    if (!isUsableName(remoteName) || !isUsableName(lastPart(remotePath)))
        throw std::runtime_error(t.t("badName", {{QStringLiteral("name"), remoteName}}).toStdString());
    // A launcher is refused before anything is fetched (its content is checked again after).
    if (auto refusal = openRefusal(remoteName, _language)) throw OpenRefused(refusal->toStdString());
    const std::optional<uint64_t> connection = pane.filesConnection();
    if (!connection) co_return;
    // The start's sweep of old copies runs on a worker; the new folder is made only after it.
    co_await oldEditCopiesRemoved();
    if (!self || !owner) co_return;
    // The copy's own folder, owner-only from the start; the shared temporary folder is left as it is.
    QTemporaryDir made(files::joinPath(editBase(), QLatin1String(kEditPrefix) + QStringLiteral("XXXXXX")));
    if (!made.isValid()) throw std::runtime_error(made.errorString().toStdString());
    made.setAutoRemove(false);
    const QString folder = made.path();
    const TransferOrder order{folder, std::nullopt, QStringList{remotePath}, connection, false, false};
    const Flags flags{true, false, true};
    const bool ok = co_await runTransfer(order, flags);
    const std::optional<QString> copy = ok ? onlyEntryOf(folder) : std::nullopt;
    if (!copy || !QFileInfo(*copy).isFile() || !self || !owner) {
        QDir(folder).removeRecursively();
        co_return;
    }
    appdata::PrivateFiles::tightenTree(folder);
    clearExecuteBits(*copy);
    auto file = std::make_shared<EditedFile>();
    file->remotePath = remotePath;
    file->localFile = *copy;
    file->folder = folder;
    file->remoteSize = item.size;
    file->remoteModified = item.modified;
    file->markSeen();
    Opened &now = _opened[owner.data()];
    now.files.push_back(file);
    if (!now.watch) {
        now.watch = new QTimer(this);
        now.watch->setInterval(kWatchMs);
        SftpPane *key = owner.data();
        connect(now.watch, &QTimer::timeout, this, [self, owner, key] {
            // Only while the app is on screen; coming back looks at once (below).
            if (QGuiApplication::applicationState() != Qt::ApplicationActive) return;
            if (self && owner) self->lookAtOpened(*owner);
            else if (self) self->_opened.erase(key);
        });
    }
    if (!now.watch->isActive()) now.watch->start();
    const bool asCode = opensAsCode(file->name());
    co_await files::openLocalFile()(file->localFile, asCode);
}

QCoro::Task<void> SftpPage::lookAtOpened(SftpPane &pane)
{
    auto found = _opened.find(&pane);
    if (found == _opened.end() || found->second.uploading || !panesShown() || !isVisible()) co_return;
    bool any = false;
    for (const auto &file : found->second.files)
        if (!file->changed && file->look()) {
            file->changed = true;
            any = true;
        }
    if (any) updateChangeBar(pane);
}

void SftpPage::updateChangeBar(SftpPane &pane)
{
    auto found = _opened.find(&pane);
    if (found == _opened.end() || !found->second.bar) return;
    ChangeBar *bar = found->second.bar;
    const PageTexts t(_language);
    for (const auto &file : found->second.files)
        if (file->changed) {
            bar->setText(t.t("changedHere", {{QStringLiteral("name"), core::shownFromServer(file->name())}}));
            bar->show();
            return;
        }
    bar->hide();
}

QCoro::Task<void> SftpPage::uploadChange(SftpPane &pane)
{
    QPointer<SftpPage> self(this);
    QPointer<SftpPane> owner(&pane);
    auto found = _opened.find(&pane);
    if (found == _opened.end()) co_return;
    std::shared_ptr<EditedFile> file;
    for (const auto &f : found->second.files)
        if (f->changed) {
            file = f;
            break;
        }
    if (!file) co_return;
    found->second.uploading = true;
    bool sent = false;
    try {
        sent = co_await uploadEdited(pane, file);
    } catch (const std::exception &error) {
        if (self) self->showMessage(core::shownError(error, core::ShownLines::first));
    }
    if (!self || !owner) co_return;
    _opened[owner.data()].uploading = false;
    if (sent) {
        file->markSeen();
        showMessage(
            PageTexts(_language).t("uploaded", {{QStringLiteral("name"), core::shownFromServer(file->name())}}));
    }
    updateChangeBar(*owner);
}

QCoro::Task<void> SftpPage::keepChange(SftpPane &pane)
{
    auto found = _opened.find(&pane);
    if (found == _opened.end()) co_return;
    for (const auto &file : found->second.files)
        if (file->changed) {
            file->markSeen();
            break;
        }
    updateChangeBar(pane);
}

void SftpPage::forgetOpened(SftpPane &pane)
{
    auto found = _opened.find(&pane);
    if (found == _opened.end()) return;
    if (found->second.watch) found->second.watch->stop();
    for (const auto &file : found->second.files) file->remove();
    found->second.files.clear();
    updateChangeBar(pane);
}

void SftpPage::openLocalFile(const QString &path)
{
    QPointer<SftpPage> self(this);
    [](QPointer<SftpPage> self, QString path) -> QCoro::Task<void> {
        try {
            const bool asCode = opensAsCode(lastPart(path));
            co_await files::openLocalFile()(path, asCode);
        } catch (const std::exception &error) {
            if (self) self->showMessage(core::shownError(error, core::ShownLines::first));
        }
    }(self, path);
}

QWidget *SftpPage::changeBar(SftpPane &pane)
{
    Opened &state = _opened[&pane];
    if (state.bar) return state.bar;
    // The bar lives inside the pane, which lives inside the page: both outlive its buttons.
    SftpPane *owner = &pane;
    state.bar = new ChangeBar(
        PageTexts(_language), [this, owner] { keepChange(*owner); }, [this, owner] { uploadChange(*owner); }, &pane);
    return state.bar;
}

// ---- editor tabs ----

void SftpPage::openEditor(SftpPane &pane, const QString &path)
{
    const auto &connection = pane.connection();
    if (!connection) return;
    for (std::size_t i = 0; i < _editors.size(); ++i)
        if (_editors[i]->target().connection == connection->id() && _editors[i]->target().path == path)
            return showEditor(int(i));
    DeskEditor *editor = deskEditor().get();
    if (!editor) return showEditorUnavailable(this, _language);
    const auto &host = connection->host();
    EditTarget target;
    target.connection = connection->id();
    target.path = path;
    target.production = host && _tools.data().effectiveEnvironment(*host) == QLatin1String("production");
    target.hostId = host ? host->id : QString();
    target.serverLabel = host ? host->title(_language) : QString();
    std::unique_ptr<EditorTab> tab = editor->open(target);
    if (!tab) return;
    _editors.push_back(std::move(tab));
    rebuildTabs();
    showEditor(int(_editors.size()) - 1);
}

QCoro::Task<void> SftpPage::newFile(SftpPane &pane, const QString &name)
{
    QPointer<SftpPage> self(this);
    const auto connection = pane.connection();
    if (!connection || !pane.folder()) co_return;
    DeskEditor *editor = deskEditor().get();
    if (!editor) {
        showEditorUnavailable(this, _language);
        co_return;
    }
    const auto &host = connection->host();
    EditTarget target;
    target.connection = connection->id();
    const QString folder = *pane.folder();
    target.path = files::joinPath(folder, name);
    target.production = host && _tools.data().effectiveEnvironment(*host) == QLatin1String("production");
    target.hostId = host ? host->id : QString();
    target.serverLabel = host ? host->title(_language) : QString();
    std::unique_ptr<EditorTab> tab = co_await editor->create(target);
    if (!self || !tab) co_return;
    _editors.push_back(std::move(tab));
    rebuildTabs();
    showEditor(int(_editors.size()) - 1);
}

void SftpPage::showEditor(int index)
{
    _current = index >= 0 && index < int(_editors.size()) ? index : -1;
    showFront();
}

void SftpPage::showFront()
{
    while (_main->count() > 1) _main->removeWidget(_main->widget(1));
    if (_current >= 0) {
        EditorTab *tab = _editors[std::size_t(_current)].get();
        QWidget *panel = tab->panel();
        QPointer<SftpPage> self(this);
        tab->onClose = [self, tab] {
            if (self) self->closeEditor(tab);
        };
        tab->onChanged = [self] {
            if (self) self->rebuildTabs();
        };
        _main->addWidget(panel);
        _main->setCurrentWidget(panel);
    } else {
        _main->setCurrentWidget(_panes);
    }
    rebuildTabs();
    if (_left) _left->panesShownChanged();
    if (_right) _right->panesShownChanged();
    if (panesShown())
        for (SftpPane *pane : {_left, _right})
            if (pane) lookAtOpened(*pane);
}

void SftpPage::rebuildTabs()
{
    auto *row = static_cast<QHBoxLayout *>(_tabStrip->layout());
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _tabStrip->setVisible(!_editors.empty());
    if (_editors.empty()) return;
    const PageTexts t(_language);
    QPointer<SftpPage> self(this);
    const qreal ratio = _tabStrip->devicePixelRatioF();
    auto tabButton = [&](const QString &text, const QString &key, bool front, std::function<void()> pressed) {
        auto *button = new QToolButton(_tabStrip);
        button->setObjectName(key);
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setCheckable(true);
        button->setChecked(front);
        button->setAutoRaise(true);
        button->setFont(kit::T::font(12, front ? 600 : 400));
        connect(button, &QToolButton::clicked, this, std::move(pressed));
        row->addWidget(button);
        return button;
    };
    tabButton(editor::ET(_language).t(QStringLiteral("files")), QStringLiteral("sftp-tab-files"), _current < 0, [self] {
        if (self) self->showEditor(-1);
    })->setIcon(tabIcon(kFolderIcon, ratio));
    for (std::size_t i = 0; i < _editors.size(); ++i) {
        EditorTab *tab = _editors[i].get();
        // A file's name and path come from the server: shown without controls.
        const QString label = core::shownFromServer(lastPart(tab->target().path));
        auto *button = tabButton(label, QStringLiteral("sftp-tab-editor-%1").arg(i), int(i) == _current, [self, i] {
            if (self) self->showEditor(int(i));
        });
        button->setIcon(tabIcon(kDocumentIcon, ratio));
        button->setToolTip(tab->target().serverLabel + QStringLiteral(": ") +
                           core::shownFromServer(tab->target().path));
        if (tab->dirty()) {
            // The unsaved mark, in the accent colour.
            auto *dot = new QLabel(QStringLiteral("●"), _tabStrip);
            dot->setObjectName(QStringLiteral("sftp-tab-dirty-%1").arg(i));
            kit::followStyleSheet(
                dot, [] { return QStringLiteral("color: %1; font-size: 8px;").arg(kit::T::amber().name()); });
            row->addWidget(dot);
        }
        auto *close = new QToolButton(_tabStrip);
        close->setObjectName(QStringLiteral("sftp-tab-close-%1").arg(i));
        close->setText(QStringLiteral("×"));
        close->setToolTip(editor::ET(_language).t(QStringLiteral("close")));
        close->setAutoRaise(true);
        connect(close, &QToolButton::clicked, this, [self, tab] {
            if (self) self->askCloseEditor(tab);
        });
        row->addWidget(close);
    }
    row->addStretch();
}

QCoro::Task<void> SftpPage::closeEditor(EditorTab *tab)
{
    const auto found = std::find_if(_editors.begin(), _editors.end(), [tab](const auto &e) { return e.get() == tab; });
    if (found == _editors.end()) co_return;
    const int removed = int(found - _editors.begin());
    std::unique_ptr<EditorTab> gone = std::move(*found);
    _editors.erase(found);
    const int count = int(_editors.size());
    if (count == 0) _current = -1;
    else if (_current >= count) _current = count - 1;
    else if (removed < _current) _current -= 1;
    else if (removed == _current) _current = -1;
    if (QWidget *panel = gone->panel()) _main->removeWidget(panel);
    showFront();
    co_return;
}

QCoro::Task<void> SftpPage::askCloseEditor(EditorTab *tab)
{
    QPointer<SftpPage> self(this);
    const auto found = std::find_if(_editors.begin(), _editors.end(), [tab](const auto &e) { return e.get() == tab; });
    if (found == _editors.end()) co_return;
    if (tab->dirty()) {
        showEditor(int(found - _editors.begin()));
        if (!co_await tab->mayClose() || !self) co_return;
    }
    co_await closeEditor(tab);
}

QCoro::Task<bool> SftpPage::releaseEditors(std::optional<uint64_t> connection)
{
    QPointer<SftpPage> self(this);
    if (!connection) co_return true;
    std::vector<EditorTab *> over;
    for (const auto &tab : _editors)
        if (tab->target().connection == *connection) over.push_back(tab.get());
    for (EditorTab *tab : over) {
        if (!self) co_return false;
        const auto found = std::find_if(_editors.begin(), _editors.end(),
                                        [tab](const auto &e) { return e.get() == tab; });
        if (found == _editors.end()) continue;
        if (tab->dirty()) {
            showEditor(int(found - _editors.begin()));
            if (!co_await tab->mayClose()) co_return false;
            if (!self) co_return false;
        }
        co_await closeEditor(tab);
    }
    co_return true;
}

SftpPane *SftpPage::otherThan(const SftpPane &pane) { return &pane == _left ? _right : _left; }

// ---- files requests ----

QCoro::Task<void> SftpPage::serveFilesRequest()
{
    QPointer<SftpPage> self(this);
    if (!_right || !_openers.filesRequest()) co_return;
    const app::Openers::FilesRequest request = *_openers.filesRequest();
    _openers.setFilesRequest(std::nullopt);
    const std::optional<QString> pending = _openers.pendingEditPath;
    _openers.pendingEditPath.reset();
    QPointer<SftpPane> right(_right);
    const auto before = _right->connection();
    co_await _right->useHost(request.host, request.folder);
    if (!self || !right || !pending) co_return;
    const auto &now = right->connection();
    // Only over a connection the request opened to its own host: a pane that the user kept on
    // its earlier server never opens the file there.
    if (!now || now == before || !now->host() || !request.host || now->host()->id != request.host->id) co_return;
    if (editor::hasBinaryExtension(lastPart(*pending))) co_return;
    openEditor(*right, *pending);
}

// ---- drags between the panes and out ----

void SftpPage::beginDrag(SftpPane &pane, const FileItems &targets, QPoint windowPosition)
{
    _drag = PaneDrag{&pane, targets, windowPosition, false};
    updateGhost();
}

bool SftpPage::moveDrag(QPoint windowPosition)
{
    if (!_drag) return true;
    if (!coversPoint(this, windowPosition)) {
        _drag.reset();
        setDropTarget(nullptr);
        updateGhost();
        return false;
    }
    SftpPane *pane = paneAt(windowPosition);
    if (pane == _drag->from || (pane && !pane->folder())) pane = nullptr;
    _drag->position = windowPosition;
    _drag->move = moveKeyDown && moveKeyDown();
    setDropTarget(pane);
    updateGhost();
    return true;
}

void SftpPage::endDrag()
{
    if (!_drag) return;
    const bool move = moveKeyDown && moveKeyDown();
    const PaneDrag drag = *_drag;
    QPointer<SftpPane> target = _dropTarget;
    _drag.reset();
    setDropTarget(nullptr);
    updateGhost();
    if (!target || !target->folder() || !drag.from) return;
    drag.from->clearFileSelection();
    QStringList paths;
    for (const FileItem &item : drag.items) paths.append(QString::fromStdString(item.path));
    copy(*drag.from, *target, move, paths);
}

void SftpPage::cancelDrag()
{
    if (!_drag) return;
    _drag.reset();
    setDropTarget(nullptr);
    updateGhost();
}

void SftpPage::updateGhost()
{
    if (!_drag) {
        _ghost->hide();
        return;
    }
    const PageTexts t(_language);
    const QString what = _drag->items.size() == 1
        ? QString::fromStdString(_drag->items.front().name)
        : l10n::PT(_language).t(QStringLiteral("itemsCount"),
                                {{QStringLiteral("n"), QString::number(_drag->items.size())}});
    QString text = what;
    QString hint;
    if (_dropTarget) {
        const QString where = _dropTarget->placeName();
        text = l10n::PT(_language).t(_drag->move ? QStringLiteral("moveTo") : QStringLiteral("copyTo"),
                                     {{QStringLiteral("what"), what}, {QStringLiteral("where"), where}});
        if (!_drag->move) hint = t.t("holdToMove");
    }
    // Material symbols: a stack of copies, a document, a folder.
    constexpr char32_t copies = 0xe173, document = 0xe24d, folder = 0xe2c7;
    const char32_t icon = _drag->items.size() > 1 ? copies : _drag->items.front().isDir ? folder : document;
    _ghost->set(icon, text, hint, _dropTarget != nullptr);
    // The box sits 14 right of and 10 below the pointer; its shadow margin lies around it.
    const QPoint local = mapFrom(window(), _drag->position) + QPoint(14 - 8, 10 - 8);
    _ghost->move(local);
    _ghost->raise();
    _ghost->show();
}

qint64 SftpPage::promiseDrag(uint64_t connection, QStringList paths)
{
    QPointer<SftpPage> self(this);
    auto answers = std::make_shared<transfers::ConflictAnswers>(
        [self](QString name) -> QCoro::Task<transfers::ConflictReply> {
            if (!self)
                return []() -> QCoro::Task<transfers::ConflictReply> {
                    co_return transfers::ConflictReply{transfers::answerSkip, false};
                }();
            return transfers::askNameConflict(self.data(), lastPart(self->_promiseFolder), name, false);
        });
    return DragOut::instance().promise(
        [self, connection, paths, answers](int index, QString target, QString name) -> QCoro::Task<bool> {
            if (!self || index < 0 || index >= paths.size()) co_return false;
            self->_promiseFolder = parentOf(target);
            const QString path = paths[index];
            FetchInto fetch = [self, connection, path](QString folder) -> QCoro::Task<bool> {
                if (!self) co_return false;
                const TransferOrder order{folder, std::nullopt, QStringList{path}, connection, false, false};
                const Flags flags{true, false, true};
                co_return co_await self->runTransfer(order, flags);
            };
            AskInFolder ask = [self, answers, name](QString) -> QCoro::Task<int> {
                if (!self) co_return int(transfers::answerSkip);
                DragOut::instance().bringToFront();
                co_return (co_await answers->answer(name)).answer;
            };
            const QString part = lastPart(path);
            co_return co_await keepPromiseAt(target, part, fetch, name, ask);
        });
}

void SftpPage::dragOut(SftpPane &pane, const FileItems &targets)
{
    const auto connection = pane.filesConnection();
    if (!connection || targets.empty()) return;
    QStringList paths, names;
    QList<bool> dirs;
    for (const FileItem &item : targets) {
        paths.append(QString::fromStdString(item.path));
        names.append(QString::fromStdString(item.name));
        dirs.append(item.isDir);
    }
    const qint64 id = promiseDrag(*connection, paths);
    DragOut::instance().start(dirs, id, names);
}

// ---- the foot ----

void SftpPage::refreshFoot()
{
    if (!_foot) return;
    const auto &center = transfers::transfersOf(_tools);
    if (_transfer) {
        // The name of the file moving now comes from its side: shown without controls.
        const QString text =
            (core::shownFromServer(_transfer->name) + QStringLiteral("  ") + _transfer->count).trimmed();
        _foot->show(text.isEmpty() ? QStringLiteral("…") : text, _transfer->done, _transfer->total, center);
    } else {
        _foot->show(QString(), 0, 0, center);
    }
}

QString SftpPage::ghostText() const { return _ghost->isVisible() ? _ghost->text() : QString(); }

QString SftpPage::transferText() const
{
    return _transfer ? (_transfer->name + QStringLiteral("  ") + _transfer->count).trimmed() : QString();
}

void SftpPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (panesShown())
        for (SftpPane *pane : {_left, _right})
            if (pane) lookAtOpened(*pane);
}

void SftpPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kit::T::paper());
    if (_left && _right && panesShown()) {
        const QPoint a = _right->mapTo(this, QPoint(0, 0));
        painter.fillRect(QRect(a.x() - 1, a.y(), 1, _right->height()), kit::T::line());
    }
}

} // namespace files
