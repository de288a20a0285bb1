#pragma once

// FileListActions: what the two desktop file lists share, the SFTP pane and the files panel beside
// a terminal. A list's view class derives from it and answers the host members below (the folder
// shown, its connection, its listing, how it lists, guards and transfers); the mixin owns the
// selection, the refresh flags, the files menu and keys, the file operations with the app-wide
// FileClipboard, and the properties window. It keeps no listing of its own.
//
// Every asynchronous step checks that the host widget still exists before it touches the list:
// the host is "mounted" while filesWidget() is alive.

#include "app/files/actions/FileMenuLine.h"
#include "app/files/actions/PathSelection.h"
#include "core_api/wire/records/CommonRecords.h"

#include <QDateTime>
#include <QMetaObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;
class QMouseEvent;
class QObject;
class QWidget;

namespace app {
class Openers;
}
namespace vault {
class Host;
}

namespace files {

using FileItem = wire::FileItem;
using FileItems = std::vector<wire::FileItem>;

// Which of the two lists a host is; some menu lines belong to one of them only.
enum class FileListKind { sftpPane, terminalPanel };

// One transfer asked of the host: the sources (full paths on the source side) go into the folder.
// An absent connection is this computer.
struct TransferOrder {
    QString folder;
    std::optional<uint64_t> folderConnection;
    QStringList sources;
    std::optional<uint64_t> sourceConnection;
    bool move = false;
    // Every name conflict is answered "keep both" without asking (duplicates).
    bool keepBoth = false;
};

// The intents of the application's Edit menu that act on files while a list has the focus.
enum class FilesMenuIntent { copy, cut, paste, selectAll };

class FileListActions {
public:
    FileListActions();
    virtual ~FileListActions();
    FileListActions(const FileListActions &) = delete;
    FileListActions &operator=(const FileListActions &) = delete;

    // ---- what the host provides ----

    // The host's widget: dialogs, menus and messages open over its window, and the host counts as
    // mounted while it exists.
    virtual QWidget *filesWidget() const = 0;
    virtual FileListKind filesKind() const = 0;
    // The folder shown; none before the first listing.
    virtual std::optional<QString> filesFolder() const = 0;
    // The connection of every file operation; none for this computer.
    virtual std::optional<uint64_t> filesConnection() const = 0;
    // Opens terminals at the list's files (the menu's "Edit in terminal" and "Open terminal here").
    virtual app::Openers &filesOpeners() const = 0;
    // The app's language for the list's texts.
    virtual QString filesLanguage() const = 0;
    virtual std::shared_ptr<vault::Host> filesHost() const = 0;
    virtual bool filesLocal() const = 0;
    // The listing as shown (filtered and sorted by the host), and the whole listing.
    virtual const FileItems &filesShown() const = 0;
    virtual const FileItems &filesListed() const = 0;
    virtual bool filesVisible() const = 0;
    // "sftp-menu" or "side-files-menu": the prefix of the menu entries' keys.
    virtual QString menuKeyPrefix() const = 0;
    // The selection or the refresh state changed: repaint what shows them.
    virtual void filesRepaint() = 0;

    // Lists filesFolder() again and calls filesLoaded() on success; throws the listing's error.
    virtual QCoro::Task<void> loadFiles() = 0;
    // Shows that folder (the host empties the selection with clearFileSelection).
    virtual void goToFolder(const QString &path) = 0;
    // Marks the list busy, runs the action, shows its failure as the list's error line.
    virtual QCoro::Task<void> guardFiles(std::function<QCoro::Task<void>()> action) = 0;
    // Menu lines after Edit and Open, and after "Copy path for terminal"; none by default.
    virtual std::vector<FileMenuLine> ownTopLines(const FileItem *item, const FileItems &targets);
    virtual std::vector<FileMenuLine> ownLines(const FileItem *item, const FileItems &targets);
    // A menu value the mixin does not handle.
    virtual void runOwnLine(const QString &value, const FileItem *item, const FileItems &targets);
    // One transfer through the transfer queue; true when it ended well.
    virtual QCoro::Task<bool> transferFiles(TransferOrder order) = 0;
    // Creates an empty file of that name in filesFolder() (and opens it where the host does).
    virtual QCoro::Task<void> createFile(const QString &name) = 0;
    // The name a new folder or a renamed item takes; unchanged by default.
    virtual QString nameInFolder(const QString &folder, const QString &name);
    // Opens a remote file in the editor.
    virtual void editFile(const QString &path) = 0;
    // A folder is shown, a file opened the host's way.
    virtual void openFileItem(const FileItem &item) = 0;
    // The menu's Open; openFileItem by default.
    virtual void openFromMenu(const FileItem &item);

    // ---- selection ----

    const PathSelection &fileSelection() const { return _selection; }
    const std::optional<QString> &selectionCursor() const { return _cursor; }
    const std::optional<QString> &pressedPath() const { return _pressed; }
    // filesShown() items whose path is selected, in display order.
    FileItems selectedFiles() const;
    // The selected items when the item is selected, else the item alone.
    FileItems targetsOf(const FileItem &item) const;
    void selectOnly(const QString &path);
    void clearFileSelection();
    void selectAllFiles();
    // A click with the modifiers held (Control, Shift).
    void clickFile(const FileItem &item, Qt::KeyboardModifiers modifiers);
    // A primary press on a row: inside a selection of two or more, the selection stays (so it can
    // be dragged) until the release.
    void pressFile(const FileItem &item, Qt::KeyboardModifiers modifiers);
    // The end of a press; `dragged` when it became a drag.
    void releaseFile(bool dragged);
    // Every press on a row, before pressFile; a press the folder-menu area saw that was not on a
    // row opens the folder menu.
    void pressOnRow(const QMouseEvent *event);
    // Drops from the selection the paths the listing no longer holds.
    void keepLiveSelection();
    // Called by the filter of a host (whose shown list changed without a listing): drops the
    // selected paths that the shown list no longer holds.
    void keepShownSelection();

    // ---- refreshing ----

    // After every listing that succeeded and still belongs to the folder shown.
    void filesLoaded();
    const QDateTime &filesLoadedAt() const { return _loadedAt; }
    bool filesRefreshing() const { return _refreshing; }
    // Refreshes when the app comes back to the front while the list is visible.
    void watchForeground();
    void stopWatchingForeground();
    // A listing without any message; a folder that no longer lists climbs to its nearest parent.
    // Asked again while one runs, one more follows.
    QCoro::Task<void> refreshQuietly(std::optional<std::chrono::milliseconds> unlessWithin = std::nullopt);
    // A guarded listing: its failure shows as the list's error line.
    QCoro::Task<void> refreshFiles();

    // ---- files menu and keys ----

    std::vector<FileMenuLine> fileLines(const FileItem *item, const FileItems &targets) const;
    // Opens the files menu at a point of the host's window for the item (selected first when it
    // is not) or, without one, the folder menu.
    void showFilesMenu(QPoint windowPosition, const FileItem *item);
    // Opens the menu below a button: for the first selected item, else the folder menu.
    void showActionsMenu(QWidget *button);
    // Makes `list` (the widget rows are pressed in, or one that presses reach) part of the
    // folder-menu area: presses are noted and a secondary press that did not land on a row opens
    // the folder menu while `enabled` says so.
    void folderMenuArea(QWidget *list, std::function<bool()> enabled);
    QCoro::Task<void> runFileAction(QString value, std::optional<FileItem> item, FileItems targets);
    // The list's key handler: true when handled.
    bool filesKey(QKeyEvent *event);
    // Whether filesKey would handle the key (so the list takes it before application shortcuts).
    bool filesKeyWanted(const QKeyEvent *event) const;
    // The Edit menu's Copy, Cut, Paste and Select All while the list has the focus.
    void filesMenuIntent(FilesMenuIntent intent);

    // ---- operations ----

    QCoro::Task<void> newFile();
    QCoro::Task<void> newFolder();
    QCoro::Task<void> renameFile(FileItem item);
    QCoro::Task<void> duplicateFiles(FileItems targets);
    QCoro::Task<void> moveFilesTo(FileItems targets);
    void copyFiles(const FileItems &targets, bool cut);
    QCoro::Task<void> pasteFiles(bool move = false);
    QCoro::Task<void> deleteFiles(FileItems targets);
    QCoro::Task<void> downloadFiles(FileItems targets);
    QCoro::Task<void> uploadFiles();
    QCoro::Task<void> chmodFiles(FileItems targets);
    QCoro::Task<void> askGoToFolder();
    QCoro::Task<void> showFileProperties(FileItem item);
    // A typed folder as the list goes to it: "~" through the home folder, trailing "/" dropped,
    // relative to the folder shown.
    QCoro::Task<QString> resolveFolder(QString typed);
    // Copies a text to the clipboard and says "Copied".
    void copyText(const QString &text);

    // The time the refresh rules read; the system clock unless a test sets another.
    static std::function<QDateTime()> &clock();

    // A short message at the foot of the host's window (3 seconds).
    void filesToast(const QString &text) const;

private:
    QCoro::Task<void> climbFrom(QString start);
    void stepCursor(int step, bool extend);
    void openFolderMenuLater(uint64_t pointer);
    std::function<void()> keyAction(const QKeyEvent *event);

    PathSelection _selection;
    std::optional<QString> _cursor;
    std::optional<QString> _pressed;
    QDateTime _loadedAt;
    bool _refreshing = false;
    bool _refreshAgain = false;
    QMetaObject::Connection _foregroundWatch;
    std::optional<uint64_t> _rowPointer;
    std::optional<uint64_t> _areaPointer;
    std::vector<QObject *> _areaFilters;
};

// The user's Downloads folder, else $HOME/Downloads.
QString downloadsFolder();

// Whether a finished shell command may have changed files (so the terminal's files panel
// refreshes): anything but a chain of read-only programs, read-only git subcommands and find
// without actions; any ">" counts as a change, and so does an empty command.
bool mayChangeFiles(const std::optional<QString> &command);

} // namespace files
