#include "app/files/actions/FileListActions.h"

#include "app/files/actions/FileListInternal.h"
#include "app/files/actions/FileListTexts.h"
#include "app/files/service/FilesService.h"
#include "app/kit/Toast.h"
#include "data/files/FolderPaths.h"
#include "l10n/FileTexts.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace files {

FileListActions::FileListActions() : _loadedAt(QDateTime::fromSecsSinceEpoch(0)) { }

FileListActions::~FileListActions()
{
    stopWatchingForeground();
    for (QObject *filter : _areaFilters) delete filter;
}

std::vector<FileMenuLine> FileListActions::ownTopLines(const FileItem *, const FileItems &) { return {}; }

std::vector<FileMenuLine> FileListActions::ownLines(const FileItem *, const FileItems &) { return {}; }

void FileListActions::runOwnLine(const QString &, const FileItem *, const FileItems &) { }

QString FileListActions::nameInFolder(const QString &, const QString &name) { return name; }

void FileListActions::openFromMenu(const FileItem &item) { openFileItem(item); }

void FileListActions::filesToast(const QString &text) const
{
    QWidget *context = filesWidget();
    if (!context || !context->window()) return;
    kit::ToastOptions options;
    options.life = std::chrono::seconds(3);
    kit::showToast(context, text, options);
}

// ---- selection ----

FileItems FileListActions::selectedFiles() const
{
    FileItems out;
    if (_selection.isEmpty()) return out;
    for (const FileItem &item : filesShown())
        if (_selection.contains(QString::fromStdString(item.path))) out.push_back(item);
    return out;
}

FileItems FileListActions::targetsOf(const FileItem &item) const
{
    if (_selection.contains(QString::fromStdString(item.path))) return selectedFiles();
    return {item};
}

void FileListActions::selectOnly(const QString &path)
{
    _selection.clear();
    _selection.add(path);
    _cursor = path;
    filesRepaint();
}

void FileListActions::clearFileSelection()
{
    _selection.clear();
    _cursor.reset();
    filesRepaint();
}

void FileListActions::selectAllFiles()
{
    for (const FileItem &item : filesShown()) _selection.add(QString::fromStdString(item.path));
    filesRepaint();
}

void FileListActions::clickFile(const FileItem &item, Qt::KeyboardModifiers modifiers)
{
    const FileItems &shown = filesShown();
    const QString path = QString::fromStdString(item.path);
    std::optional<size_t> anchor, here;
    for (size_t i = 0; i < shown.size(); ++i) {
        const QString p = QString::fromStdString(shown[i].path);
        if (_cursor && p == *_cursor) anchor = i;
        if (p == path) here = i;
    }
    const bool command = modifiers & Qt::ControlModifier;
    if ((modifiers & Qt::ShiftModifier) && anchor && here) {
        if (!command) _selection.clear();
        for (size_t i = std::min(*anchor, *here); i <= std::max(*anchor, *here); ++i)
            _selection.add(QString::fromStdString(shown[i].path));
    } else {
        if (command) {
            if (_selection.contains(path)) _selection.remove(path);
            else _selection.add(path);
        } else {
            _selection.clear();
            _selection.add(path);
        }
        _cursor = path;
    }
    filesRepaint();
}

void FileListActions::pressFile(const FileItem &item, Qt::KeyboardModifiers modifiers)
{
    const QString path = QString::fromStdString(item.path);
    if (!(modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) && _selection.contains(path) &&
        _selection.size() > 1) {
        _pressed = path;
        _cursor = path;
        return;
    }
    _pressed.reset();
    clickFile(item, modifiers);
}

void FileListActions::releaseFile(bool dragged)
{
    const std::optional<QString> taken = std::exchange(_pressed, std::nullopt);
    if (taken && !dragged && filesWidget()) selectOnly(*taken);
}

// One press reaches the folder-menu area's filter and the row's handler as the same event: it is
// known by the event and its time, so both give it the same number whichever runs first.
uint64_t filesPointerOf(const QMouseEvent *event)
{
    static const QMouseEvent *lastEvent = nullptr;
    static quint64 lastStamp = 0;
    static uint64_t lastNumber = 0;
    static uint64_t next = 0;
    if (event != lastEvent || event->timestamp() != lastStamp) {
        lastEvent = event;
        lastStamp = event->timestamp();
        lastNumber = ++next;
    }
    return lastNumber;
}

void FileListActions::pressOnRow(const QMouseEvent *event) { _rowPointer = filesPointerOf(event); }

void FileListActions::keepLiveSelection()
{
    QSet<QString> live;
    live.reserve(qsizetype(filesListed().size()));
    for (const FileItem &item : filesListed()) live.insert(QString::fromStdString(item.path));
    _selection.keepIf([&](const QString &path) { return live.contains(path); });
    if (_cursor && !live.contains(*_cursor)) _cursor.reset();
}

void FileListActions::keepShownSelection()
{
    QSet<QString> shown;
    shown.reserve(qsizetype(filesShown().size()));
    for (const FileItem &item : filesShown()) shown.insert(QString::fromStdString(item.path));
    if (_selection.keepIf([&](const QString &path) { return shown.contains(path); })) filesRepaint();
}

// ---- refreshing ----

std::function<QDateTime()> &FileListActions::clock()
{
    static std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    return now;
}

void FileListActions::filesLoaded()
{
    _loadedAt = clock()();
    keepLiveSelection();
}

void FileListActions::watchForeground()
{
    stopWatchingForeground();
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    QWidget *host = filesWidget();
    if (!app || !host) return;
    _foregroundWatch = QObject::connect(app, &QGuiApplication::applicationStateChanged, host,
                                        [this](Qt::ApplicationState state) {
                                            if (state == Qt::ApplicationActive && filesVisible()) refreshQuietly();
                                        });
}

void FileListActions::stopWatchingForeground()
{
    if (_foregroundWatch) QObject::disconnect(_foregroundWatch);
    _foregroundWatch = {};
}

namespace {
// Made outside the coroutines: GCC 12 mishandles initializer lists inside them.
QString folderGoneText(const QString &language, const QString &folder)
{
    return FT(language).t(QStringLiteral("folderGone"), {{QStringLiteral("folder"), folder}});
}
} // namespace

// Awaited calls are made as named tasks first: GCC 12 may destroy temporaries made inside a
// co_await expression twice.
QCoro::Task<void> FileListActions::refreshQuietly(std::optional<std::chrono::milliseconds> unlessWithin)
{
    QPointer<QWidget> alive = filesWidget();
    const std::optional<QString> start = filesFolder();
    if (!start || !alive) co_return;
    if (unlessWithin && _loadedAt.msecsTo(clock()()) < unlessWithin->count()) co_return;
    if (_refreshing) {
        _refreshAgain = true;
        co_return;
    }
    _refreshing = true;
    bool listed = true;
    try {
        auto listing = loadFiles();
        co_await std::move(listing);
    } catch (const std::exception &) {
        listed = false;
    }
    if (!alive) co_return;
    if (!listed && filesFolder() == start) {
        std::exception_ptr failure;
        try {
            const QString from = *start;
            auto climbing = climbFrom(from);
            co_await std::move(climbing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive) co_return;
        if (failure) {
            _refreshing = false;
            filesRepaint();
            std::rethrow_exception(failure);
        }
    }
    _refreshing = false;
    filesRepaint();
    if (_refreshAgain) {
        _refreshAgain = false;
        auto again = refreshQuietly();
        co_await std::move(again);
    }
}

QCoro::Task<void> FileListActions::climbFrom(QString start)
{
    if (!start.contains(QLatin1Char('/'))) co_return;
    QPointer<QWidget> alive = filesWidget();
    const std::optional<uint64_t> connection = filesConnection();
    QString folder = start;
    while (folder != QLatin1String("/")) {
        folder = parentFolder(folder);
        bool lists = true;
        try {
            const std::string path = folder.toStdString();
            auto listing = FilesService::list(connection, path);
            co_await std::move(listing);
        } catch (const std::exception &) {
            lists = false;
        }
        if (!alive) co_return;
        if (!lists) continue;
        if (filesFolder() != start) co_return;
        goToFolder(folder);
        filesToast(folderGoneText(filesLanguage(), folder));
        co_return;
    }
}

QCoro::Task<void> FileListActions::refreshFiles()
{
    std::function<QCoro::Task<void>()> work = [this] { return loadFiles(); };
    auto guarded = guardFiles(std::move(work));
    co_await std::move(guarded);
}

// ---- keys ----

void FileListActions::stepCursor(int step, bool extend)
{
    const FileItems &shown = filesShown();
    if (shown.empty()) return;
    std::optional<qsizetype> at;
    if (_cursor)
        for (size_t i = 0; i < shown.size(); ++i)
            if (QString::fromStdString(shown[i].path) == *_cursor) at = qsizetype(i);
    qsizetype target = at ? *at + step : (step < 0 ? qsizetype(shown.size()) - 1 : 0);
    target = std::clamp<qsizetype>(target, 0, qsizetype(shown.size()) - 1);
    const QString path = QString::fromStdString(shown[size_t(target)].path);
    if (!extend) _selection.clear();
    _selection.add(path);
    _cursor = path;
    filesRepaint();
}

std::function<void()> FileListActions::keyAction(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool command = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const int key = event->key();
    const FileItems selected = selectedFiles();
    const bool one = selected.size() == 1;
    // The keys of Linux file managers, which the menus show; the Mac's chords below stay too.
    if (!command && !shift) {
        const bool alt = mods & Qt::AltModifier;
        if (key == Qt::Key_Delete && !alt && !selected.empty()) return [this, selected] { deleteFiles(selected); };
        if (key == Qt::Key_F2 && !alt && one) return [this, item = selected.front()] { renameFile(item); };
        if (alt && key == Qt::Key_Down && one) return [this, item = selected.front()] { openFileItem(item); };
        if (alt && key == Qt::Key_Up)
            return [this] {
                const std::optional<QString> folder = filesFolder();
                if (folder && *folder != QLatin1String("/")) goToFolder(parentFolder(*folder));
            };
    }
    if (command) {
        switch (key) {
        case Qt::Key_A:
            return [this] { selectAllFiles(); };
        case Qt::Key_C:
            return [this, selected] { copyFiles(selected, false); };
        case Qt::Key_X:
            return [this, selected] { copyFiles(selected, true); };
        case Qt::Key_V: {
            const bool move = mods & Qt::AltModifier;
            return [this, move] { pasteFiles(move); };
        }
        case Qt::Key_D:
            return [this, selected] { duplicateFiles(selected); };
        case Qt::Key_R:
            return [this] { refreshFiles(); };
        case Qt::Key_I:
            if (one) return [this, item = selected.front()] { showFileProperties(item); };
            break;
        case Qt::Key_G:
            if (shift) return [this] { askGoToFolder(); };
            break;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            return [this, selected] { deleteFiles(selected); };
        case Qt::Key_Down:
            if (one) return [this, item = selected.front()] { openFileItem(item); };
            break;
        case Qt::Key_Up:
            return [this] {
                const std::optional<QString> folder = filesFolder();
                if (folder && *folder != QLatin1String("/")) goToFolder(parentFolder(*folder));
            };
        default:
            break;
        }
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !command && one)
        return [this, item = selected.front()] { renameFile(item); };
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && !command) {
        const int step = key == Qt::Key_Down ? 1 : -1;
        return [this, step, shift] { stepCursor(step, shift); };
    }
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && shift && !command)) {
        return [this, selected] {
            QWidget *host = filesWidget();
            QWidget *focus = host ? host->focusWidget() : nullptr;
            QWidget *box = focus ? focus : host;
            const QPoint at = box ? box->mapTo(box->window(), QPoint(24, 24)) : QPoint(0, 0);
            if (selected.empty()) showFilesMenu(at, nullptr);
            else showFilesMenu(at, &selected.front());
        };
    }
    if (key == Qt::Key_Escape && !_selection.isEmpty()) return [this] { clearFileSelection(); };
    return {};
}

bool FileListActions::filesKeyWanted(const QKeyEvent *event) const
{
    return bool(const_cast<FileListActions *>(this)->keyAction(event));
}

bool FileListActions::filesKey(QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress) return false;
    const std::function<void()> action = keyAction(event);
    if (!action) return false;
    action();
    return true;
}

void FileListActions::filesMenuIntent(FilesMenuIntent intent)
{
    switch (intent) {
    case FilesMenuIntent::copy:
        copyFiles(selectedFiles(), false);
        break;
    case FilesMenuIntent::cut:
        copyFiles(selectedFiles(), true);
        break;
    case FilesMenuIntent::paste:
        pasteFiles();
        break;
    case FilesMenuIntent::selectAll:
        selectAllFiles();
        break;
    }
}

} // namespace files
