#include "app/files/actions/SftpPane.h"

#include "app/connections/tools/ToolConnection.h"
#include "app/files/actions/FileListTexts.h"
#include "app/files/actions/FileRowsView.h"
#include "app/files/actions/SftpPaneBars.h"
#include "app/files/service/EditorHooks.h"
#include "app/files/service/FilesService.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/ToolConnections.h"
#include "app/workspace/ServerPicker.h"
#include "core_api/ShownText.h"
#include "data/editor/TextDocument.h"
#include "data/files/FolderPaths.h"
#include "data/vault/Host.h"
#include "l10n/gen/Texts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace files {

namespace {

// How far, in logical pixels, the pointer moves from the press before a drag starts.
constexpr double kDragStart = 8;

QString lowerName(const FileItem &item) { return QString::fromStdString(item.name).toLower(); }

QCoro::Task<void> closeInBackground(std::shared_ptr<app::ToolConnection> connection)
{
    try {
        co_await connection->close();
    } catch (const std::exception &) { }
}

} // namespace

FileItems sftpShownList(const FileItems &files, bool showHidden, const QString &filter, SftpSort sort, bool ascending)
{
    const QString query = filter.trimmed().toLower();
    struct Keyed {
        const FileItem *item;
        QString lower;
    };
    std::vector<Keyed> kept;
    kept.reserve(files.size());
    for (const FileItem &item : files) {
        if (!showHidden && !item.name.empty() && item.name.front() == '.') continue;
        QString lower = lowerName(item);
        if (!query.isEmpty() && !lower.contains(query)) continue;
        kept.push_back({&item, std::move(lower)});
    }
    auto byColumn = [sort](const Keyed &a, const Keyed &b) -> int {
        switch (sort) {
        case SftpSort::name:
            return a.lower < b.lower ? -1 : b.lower < a.lower ? 1 : 0;
        case SftpSort::date: {
            const int64_t x = a.item->modified.value_or(0), y = b.item->modified.value_or(0);
            return x < y ? -1 : y < x ? 1 : 0;
        }
        case SftpSort::size:
            return a.item->size < b.item->size ? -1 : b.item->size < a.item->size ? 1 : 0;
        }
        return 0;
    };
    std::stable_sort(kept.begin(), kept.end(), [&](const Keyed &a, const Keyed &b) {
        if (a.item->isDir != b.item->isDir) return a.item->isDir;
        const int order = ascending ? byColumn(a, b) : byColumn(b, a);
        if (order != 0) return order < 0;
        return a.lower < b.lower;
    });
    FileItems out;
    out.reserve(kept.size());
    for (const Keyed &k : kept) out.push_back(*k.item);
    return out;
}

SftpPane::SftpPane(SftpPanePage &page, Services services, bool isLeft, QWidget *parent)
    : QWidget(parent), _page(page), _vault(services), _tabs(services), _openers(services), _tools(services),
      _isLeft(isLeft), _lastClickAt(QDateTime::fromSecsSinceEpoch(0))
{
    setObjectName(isLeft ? QStringLiteral("sftp-pane-left") : QStringLiteral("sftp-pane-right"));
    FileRowsView::Handlers handlers;
    handlers.pressed = [this](std::optional<int> row, QMouseEvent *event) {
        if (row) rowPressed(*row, event);
    };
    handlers.moved = [this](QMouseEvent *event) { rowMoved(event); };
    handlers.released = [this](QMouseEvent *event) { rowReleased(event); };
    handlers.key = [this](QKeyEvent *event) { return filesKey(event); };
    handlers.keyWanted = [this](const QKeyEvent *event) { return filesKeyWanted(event); };
    handlers.selected = [this](int row) {
        return size_t(row) < _shown.size() &&
            fileSelection().contains(QString::fromStdString(_shown[size_t(row)].path));
    };
    handlers.language = [this](const FileItem &) { return _tools.language(); };
    handlers.intent = [this](const char *intent) {
        const QLatin1String name(intent);
        filesMenuIntent(name == QLatin1String("copy")        ? FilesMenuIntent::copy
                            : name == QLatin1String("cut")   ? FilesMenuIntent::cut
                            : name == QLatin1String("paste") ? FilesMenuIntent::paste
                                                             : FilesMenuIntent::selectAll);
    };
    _rows = new FileRowsView(handlers);
    _rows->setObjectName(QStringLiteral("sftp-rows"));
    _rows->setItems(&_shown);
    folderMenuArea(_rows->viewport(), [this] { return _folder.has_value(); });

    _bars = new SftpPaneBars(*this);
    _changeBar = _page.changeBar(*this);
    if (_changeBar) _bars->placeChangeBar(_changeBar);
    watchForeground();
    rebuild();
    if (_isLeft) useLocal();
}

SftpPane::~SftpPane()
{
    stopWatchingForeground();
    ++_sideTurn;
    if (auto connection = std::exchange(_connection, nullptr)) closeInBackground(std::move(connection));
}

void SftpPane::setCopyAcross(std::function<void()> action)
{
    _copyAcross = std::move(action);
    rebuild();
}

void SftpPane::setDropTarget(bool on)
{
    if (_dropTarget == on) return;
    _dropTarget = on;
    rebuild();
}

std::optional<uint64_t> SftpPane::filesConnection() const
{
    if (!_connection) return std::nullopt;
    return _connection->id();
}

std::shared_ptr<vault::Host> SftpPane::filesHost() const { return _connection ? _connection->host() : nullptr; }

bool SftpPane::filesVisible() const { return isVisible() && _page.panesShown() && _tabs.active() == app::pageFiles; }

QString SftpPane::placeName() const
{
    if (_isLocal) return FileListTexts(_tools.language()).t(QStringLiteral("thisComputer"));
    if (_connection && _connection->host()) return _connection->host()->title(_tools.language());
    return {};
}

void SftpPane::filesRepaint() { rebuild(); }

QString SftpPane::filesLanguage() const { return _tools.language(); }

void SftpPane::rebuild()
{
    // Keys move the cursor: keep its row on screen.
    if (selectionCursor() != _shownCursor) {
        _shownCursor = selectionCursor();
        if (_shownCursor)
            for (size_t i = 0; i < _shown.size(); ++i)
                if (QString::fromStdString(_shown[i].path) == *_shownCursor) {
                    _rows->revealRow(int(i));
                    break;
                }
    }
    _rows->viewport()->update();
    if (_bars) _bars->refresh();
    Q_EMIT paneChanged();
}

void SftpPane::reshow()
{
    _shown = sftpShownList(_files, _showHidden, _filter, _sort, _ascending);
    _rows->setItems(&_shown);
}

void SftpPane::setShowHidden(bool on)
{
    _showHidden = on;
    reshow();
    rebuild();
}

void SftpPane::sortBy(SftpSort column)
{
    if (column == _sort) {
        _ascending = !_ascending;
    } else {
        _sort = column;
        _ascending = true;
    }
    reshow();
    rebuild();
}

void SftpPane::setFilter(const QString &text)
{
    _filter = text;
    reshow();
    keepShownSelection();
    rebuild();
}

// ---- listing, folders and sides ----

// Awaited calls are made as named tasks first: GCC 12 may destroy temporaries made inside a
// co_await expression twice.

QCoro::Task<void> SftpPane::guardFiles(std::function<QCoro::Task<void>()> action)
{
    QPointer<SftpPane> alive(this);
    _busyCount = 1;
    _error.reset();
    rebuild();
    try {
        auto running = action();
        co_await std::move(running);
    } catch (const std::exception &e) {
        if (alive) _error = core::shownError(e, core::ShownLines::first);
    }
    if (!alive) co_return;
    _busyCount = 0;
    rebuild();
}

QCoro::Task<void> SftpPane::loadFiles()
{
    const std::optional<QString> folder = _folder;
    if (!folder) co_return;
    QPointer<SftpPane> alive(this);
    const std::optional<uint64_t> connection = filesConnection();
    const std::string path = folder->toStdString();
    auto listing = FilesService::list(connection, path);
    FileItems items = co_await std::move(listing);
    if (!alive || _folder != folder) co_return;
    _files = std::move(items);
    _error.reset();
    reshow();
    filesLoaded();
    _bars->showPath(*folder);
    rebuild();
}

QCoro::Task<void> SftpPane::go(QString path)
{
    QPointer<SftpPane> alive(this);
    std::function<QCoro::Task<void>()> work = [this, alive, path]() -> QCoro::Task<void> {
        const std::optional<QString> remembered = _folder;
        _folder = path;
        std::exception_ptr failure;
        try {
            auto listing = loadFiles();
            co_await std::move(listing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive) co_return;
        if (failure) {
            if (_folder == path) _folder = remembered;
            std::rethrow_exception(failure);
        }
        clearFileSelection();
    };
    auto guarded = guardFiles(std::move(work));
    co_await std::move(guarded);
}

void SftpPane::goToFolder(const QString &path) { go(path); }

void SftpPane::up()
{
    if (!_folder || *_folder == QLatin1String("/")) return;
    go(parentFolder(*_folder));
}

QCoro::Task<void> SftpPane::closeConnection()
{
    if (auto connection = std::exchange(_connection, nullptr)) {
        try {
            auto closing = connection->close();
            co_await std::move(closing);
        } catch (const std::exception &) { }
    }
}

QCoro::Task<void> SftpPane::useLocal()
{
    auto switching = switchTo(nullptr, std::nullopt);
    co_await std::move(switching);
}

QCoro::Task<void> SftpPane::useHost(std::shared_ptr<vault::Host> host, std::optional<QString> at)
{
    if (!host) co_return;
    auto switching = switchTo(std::move(host), std::move(at));
    co_await std::move(switching);
}

QCoro::Task<void> SftpPane::switchTo(std::shared_ptr<vault::Host> host, std::optional<QString> at)
{
    QPointer<SftpPane> alive(this);
    std::function<QCoro::Task<void>()> work = [this, alive, host, at]() -> QCoro::Task<void> {
        const std::optional<uint64_t> old = filesConnection();
        auto releasing = _page.releaseEditors(old);
        const bool released = co_await std::move(releasing);
        if (!alive || !released) co_return;
        const uint64_t turn = ++_sideTurn;
        auto closing = closeConnection();
        co_await std::move(closing);
        if (!alive || turn != _sideTurn) co_return;
        _page.forgetOpened(*this);
        clearFileSelection();
        _isLocal = !host;
        _folder.reset();
        _files.clear();
        reshow();
        rebuild();
        if (!host) {
            auto asking = FilesService::home(std::nullopt);
            const std::string home = co_await std::move(asking);
            if (!alive || turn != _sideTurn) co_return;
            _folder = QString::fromStdString(home);
            auto listing = loadFiles();
            co_await std::move(listing);
            co_return;
        }
        auto opening = app::openToolConnection(_tools, host);
        std::shared_ptr<app::ToolConnection> connection = co_await std::move(opening);
        if (!alive || turn != _sideTurn) {
            if (connection) closeInBackground(std::move(connection));
            co_return;
        }
        _connection = std::move(connection);
        rebuild();
        const std::optional<uint64_t> id = _connection->id();
        auto asking = FilesService::home(id);
        const std::string home = co_await std::move(asking);
        if (!alive || turn != _sideTurn) co_return;
        const QString homeFolder = QString::fromStdString(home);
        _folder = at.value_or(homeFolder);
        bool fallBack = false;
        std::exception_ptr failure;
        try {
            auto listing = loadFiles();
            co_await std::move(listing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive || turn != _sideTurn) co_return;
        if (failure) {
            if (!at) {
                _folder.reset();
                std::rethrow_exception(failure);
            }
            fallBack = true;
        }
        if (!fallBack) co_return;
        _folder = homeFolder;
        try {
            auto listing = loadFiles();
            co_await std::move(listing);
        } catch (...) {
            failure = std::current_exception();
            if (alive && turn == _sideTurn) _folder.reset();
            std::rethrow_exception(failure);
        }
    };
    auto guarded = guardFiles(std::move(work));
    co_await std::move(guarded);
}

QCoro::Task<void> SftpPane::chooseSide()
{
    QPointer<SftpPane> alive(this);
    const std::shared_ptr<vault::Host> current = filesHost();
    const std::optional<QString> currentId = current ? std::optional<QString>(current->id) : std::nullopt;
    QWidget *anchor = _bars->sidePicker();
    auto picking = workspace::showServerPicker(anchor, _vault, currentId, _isLocal);
    const std::optional<workspace::PickedServer> picked = co_await std::move(picking);
    if (!alive || !picked) co_return;
    if (const auto *local = std::get_if<QString>(&*picked)) {
        if (*local != QLatin1String("local")) co_return;
        auto switching = useLocal();
        co_await std::move(switching);
        co_return;
    }
    const auto *host = std::get_if<std::shared_ptr<vault::Host>>(&*picked);
    if (!host || !*host) co_return;
    const std::shared_ptr<vault::Host> chosen = *host;
    auto switching = useHost(chosen);
    co_await std::move(switching);
}

// ---- the host members ----

std::vector<FileMenuLine> SftpPane::ownLines(const FileItem *item, const FileItems &targets)
{
    if (!item) return {};
    SftpPane *other = _page.otherThan(*this);
    if (!other || !other->folder()) return {};
    const l10n::PT pt(_tools.language());
    const QString what = targets.size() == 1 ? QString::fromStdString(item->name)
                                             : pt.itemsCount(QString::number(targets.size()));
    const QString where = other->placeName();
    FileMenuLine copy;
    copy.value = QStringLiteral("copy-over");
    copy.label = pt.copyTo(what, where);
    FileMenuLine move;
    move.value = QStringLiteral("move-over");
    move.label = pt.moveTo(what, where);
    return {FileMenuLine::separator(), copy, move};
}

void SftpPane::runOwnLine(const QString &value, const FileItem *, const FileItems &targets)
{
    if (value != QLatin1String("copy-over") && value != QLatin1String("move-over")) return;
    SftpPane *other = _page.otherThan(*this);
    if (!other) return;
    QStringList paths;
    for (const FileItem &t : targets) paths << QString::fromStdString(t.path);
    _page.copy(*this, *other, value == QLatin1String("move-over"), paths);
}

QCoro::Task<bool> SftpPane::transferFiles(TransferOrder order)
{
    QPointer<SftpPane> alive(this);
    QPointer<QWidget> pageAlive = parentWidget();
    const bool quiet = order.keepBoth;
    auto running = _page.transferFiles(order, quiet);
    const bool well = co_await std::move(running);
    if (!alive || !pageAlive) co_return well;
    if (SftpPane *other = _page.otherThan(*this); other && other->folder()) {
        const bool receives = other->filesConnection() == order.folderConnection && other->folder() == order.folder;
        const bool gives = order.move && other->filesConnection() == order.sourceConnection;
        if (receives || gives) other->refreshQuietly();
    }
    co_return well;
}

QCoro::Task<void> SftpPane::createFile(const QString &name)
{
    const QString made = name;
    auto creating = _page.newFile(*this, made);
    co_await std::move(creating);
}

void SftpPane::editFile(const QString &path) { _page.openEditor(*this, path); }

void SftpPane::openFileItem(const FileItem &item)
{
    if (item.isDir) {
        go(QString::fromStdString(item.path));
        return;
    }
    if (_isLocal) {
        _page.openLocalFile(QString::fromStdString(item.path));
        return;
    }
    if (!editor::hasBinaryExtension(QString::fromStdString(item.name)) && item.size <= editorLimit) {
        _page.openEditor(*this, QString::fromStdString(item.path));
        return;
    }
    guardFiles([this, item] { return _page.downloadAndOpen(*this, item); });
}

void SftpPane::openFromMenu(const FileItem &item)
{
    if (!item.isDir && !_isLocal) {
        guardFiles([this, item] { return _page.downloadAndOpen(*this, item); });
        return;
    }
    openFileItem(item);
}

// ---- pointer ----

void SftpPane::rowPressed(int row, QMouseEvent *event)
{
    if (size_t(row) >= _shown.size()) return;
    pressOnRow(event);
    const FileItem item = _shown[size_t(row)];
    if (event->button() == Qt::RightButton) {
        showFilesMenu(_rows->viewport()->mapTo(window(), event->position().toPoint()), &item);
        return;
    }
    if (event->buttons() != Qt::LeftButton) return;
    _pressAt = event->position().toPoint();
    _handedOff = false;
    _dragging = false;
    _pressRow = row;
    _rows->setFocus(Qt::MouseFocusReason);
    const QString path = QString::fromStdString(item.path);
    const quint64 now = event->timestamp();
    const bool twice = _lastClickPath == path && _lastClickStamp && now - *_lastClickStamp <= 300;
    _lastClickStamp = now;
    _lastClickAt = QDateTime::currentDateTime();
    if (twice) {
        _lastClickPath.reset();
        openFileItem(item);
        return;
    }
    _lastClickPath = path;
    pressFile(item, event->modifiers());
}

void SftpPane::rowMoved(QMouseEvent *event)
{
    if (!_pressAt || _handedOff || !_pressRow || size_t(*_pressRow) >= _shown.size()) return;
    const QPoint position = event->position().toPoint();
    const QPoint inWindow = _rows->viewport()->mapTo(window(), position);
    const FileItem item = _shown[size_t(*_pressRow)];
    if (!_dragging) {
        // The straight-line distance: a short diagonal move is not a drag yet.
        if (std::hypot(double(position.x() - _pressAt->x()), double(position.y() - _pressAt->y())) < kDragStart) return;
        _dragging = true;
        const QString path = QString::fromStdString(item.path);
        if (!fileSelection().contains(path)) {
            clickFile(item, Qt::ControlModifier);
        }
        _page.beginDrag(*this, targetsOf(item), inWindow);
        return;
    }
    if (_page.moveDrag(inWindow)) return;
    _dragging = false;
    if (_isLocal) return;
    _handedOff = true;
    _page.dragOut(*this, targetsOf(item));
}

void SftpPane::rowReleased(QMouseEvent *)
{
    _pressAt.reset();
    _pressRow.reset();
    releaseFile(_dragging || _handedOff);
    if (std::exchange(_dragging, false)) _page.endDrag();
}

void SftpPane::rowMenu(int row, QPoint windowPosition)
{
    if (size_t(row) < _shown.size()) showFilesMenu(windowPosition, &_shown[size_t(row)]);
}

// ---- visibility and size ----

void SftpPane::panesShownChanged()
{
    const bool shown = _page.panesShown();
    if (shown && !_wasVisible && _folder) refreshQuietly(std::chrono::seconds(1));
    _wasVisible = shown;
}

void SftpPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    panesShownChanged();
}

void SftpPane::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hidden behind an editor tab or another page: the next showing refreshes.
    _wasVisible = false;
}

void SftpPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool narrow = width() < 400;
    if (narrow != _narrow) {
        _narrow = narrow;
        _rows->setShowDates(!narrow);
    }
    if (_bars) _bars->resized();
}

void SftpPane::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kit::T::paper());
}

} // namespace files
