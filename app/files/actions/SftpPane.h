#pragma once

// One pane of the SFTP page: this computer's file system or one server over a side connection of
// the pane's own. It lists one folder with a filter and a sort, lets the user move through
// folders, select, open and drag rows, and runs every file-list action (FileListActions). The
// page holds two panes and lends them what lies beyond one pane (SftpPanePage): editor tabs,
// copies between the panes, the transfer runner, drags and files opened in a system app.

#include "app/files/actions/FileListActions.h"
#include "app/sessions/Uses.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;

namespace app {
class OpenVault;
class Openers;
class SessionTabs;
class ToolConnection;
class ToolConnections;
} // namespace app

namespace files {

class FileRowsView;
class SftpPane;
class SftpPaneBars;

// The sort column of a pane.
enum class SftpSort { name, date, size };

// The shown list of a listing: hidden names left out unless asked for, the filter's words found
// in the lower-cased name, folders first in both directions, then by the column (a tie by the
// lower-cased name, ascending).
FileItems sftpShownList(const FileItems &files, bool showHidden, const QString &filter, SftpSort sort, bool ascending);

// What the SFTP page lends its panes.
class SftpPanePage {
public:
    virtual ~SftpPanePage() = default;

    // Opens a remote file of the pane in an editor tab of the page.
    virtual void openEditor(SftpPane &pane, const QString &path) = 0;
    // Creates the file in the pane's folder and opens it in an editor tab; throws the creation
    // error.
    virtual QCoro::Task<void> newFile(SftpPane &pane, const QString &name) = 0;
    // Closes the editor tabs opened over the connection, asking about changed ones; false when
    // the user kept one (the pane then keeps its side).
    virtual QCoro::Task<bool> releaseEditors(std::optional<uint64_t> connection) = 0;
    // The other pane, or none.
    virtual SftpPane *otherThan(const SftpPane &pane) = 0;
    // The page's transfer runner: true when the transfer ended well. `quiet` leaves out the
    // page's summary message.
    virtual QCoro::Task<bool> transferFiles(const TransferOrder &order, bool quiet) = 0;
    // Copies (or moves) paths of one pane into the other pane's folder.
    virtual QCoro::Task<void> copy(SftpPane &from, SftpPane &to, bool move, QStringList paths) = 0;
    // False while an editor tab covers the panes (the panes pause their timers then).
    virtual bool panesShown() const = 0;

    // Rows dragged between the panes; positions are in the page's window.
    virtual void beginDrag(SftpPane &pane, const FileItems &targets, QPoint windowPosition) = 0;
    // False when the pointer left the page (the page dropped its drag).
    virtual bool moveDrag(QPoint windowPosition) = 0;
    virtual void endDrag() = 0;
    virtual void cancelDrag() = 0;
    // Rows of a server pane dragged out of the window as files: the page keeps a promise for the
    // paths and starts the desktop's drag.
    virtual void dragOut(SftpPane &pane, const FileItems &targets) = 0;

    // Files of a server pane opened in a system app: fetched, opened and watched (run inside the
    // pane's guard); the pane forgets them when it changes side or goes.
    virtual QCoro::Task<void> downloadAndOpen(SftpPane &pane, const FileItem &item) = 0;
    virtual void forgetOpened(SftpPane &pane) = 0;
    // Opens a file of this computer in its app (as text when it reads as code).
    virtual void openLocalFile(const QString &path) = 0;
    // The bar that offers to send a changed file back, shown between the list and the footer;
    // none when the page has none. Made once per pane, owned by the pane.
    virtual QWidget *changeBar(SftpPane &pane) = 0;
};

class SftpPane final : public QWidget, public FileListActions {
    Q_OBJECT

public:
    // `copyLabel` is "Copy to right" on the left pane and "Copy to left" on the right one.
    // The vault's hosts for the side picker, the page in front, the terminals the menu opens, the
    // pane's side connection.
    using Services = app::Uses<app::OpenVault, app::SessionTabs, app::Openers, app::ToolConnections>;
    SftpPane(SftpPanePage &page, Services services, bool isLeft, QWidget *parent = nullptr);
    ~SftpPane() override;

    bool isLeft() const { return _isLeft; }
    // The page's copy of this pane's selection into the other pane.
    void setCopyAcross(std::function<void()> action);
    // While a drag would drop into this pane.
    void setDropTarget(bool on);
    bool isDropTarget() const { return _dropTarget; }

    // Sides: this computer, or a server (at a folder when given and listable, else its home).
    QCoro::Task<void> useLocal();
    QCoro::Task<void> useHost(std::shared_ptr<vault::Host> host, std::optional<QString> at = std::nullopt);
    bool isLocal() const { return _isLocal; }
    const std::shared_ptr<app::ToolConnection> &connection() const { return _connection; }
    const std::optional<QString> &folder() const { return _folder; }
    const FileItems &files() const { return _files; }
    bool busy() const { return _busyCount > 0; }
    const std::optional<QString> &error() const { return _error; }
    // "This computer" for a local pane, else the title of the connection's host, else empty.
    QString placeName() const;
    // The selection in the order it was made.
    QStringList selectedPaths() const { return fileSelection().paths(); }

    // The view's state, for the page and tests.
    bool showHidden() const { return _showHidden; }
    void setShowHidden(bool on);
    SftpSort sort() const { return _sort; }
    bool ascending() const { return _ascending; }
    // Pressing a column title: the sort column flips its direction, another becomes the column.
    void sortBy(SftpSort column);
    QString filter() const { return _filter; }
    void setFilter(const QString &text);
    bool narrow() const { return _narrow; }
    FileRowsView *rows() const { return _rows; }
    // Goes to a folder (guarded); the old folder stays when it does not list.
    QCoro::Task<void> go(QString path);
    // Goes to the parent folder unless at "/".
    void up();
    // The page shows or hides the panes (an editor tab covers them).
    void panesShownChanged();

    // ---- FileListActions ----
    QWidget *filesWidget() const override { return const_cast<SftpPane *>(this); }
    FileListKind filesKind() const override { return FileListKind::sftpPane; }
    std::optional<QString> filesFolder() const override { return _folder; }
    std::optional<uint64_t> filesConnection() const override;
    app::Openers &filesOpeners() const override { return _openers; }
    QString filesLanguage() const override;
    std::shared_ptr<vault::Host> filesHost() const override;
    bool filesLocal() const override { return _isLocal; }
    const FileItems &filesShown() const override { return _shown; }
    const FileItems &filesListed() const override { return _files; }
    bool filesVisible() const override;
    QString menuKeyPrefix() const override { return QStringLiteral("sftp-menu"); }
    void filesRepaint() override;
    QCoro::Task<void> loadFiles() override;
    void goToFolder(const QString &path) override;
    QCoro::Task<void> guardFiles(std::function<QCoro::Task<void>()> action) override;
    std::vector<FileMenuLine> ownLines(const FileItem *item, const FileItems &targets) override;
    void runOwnLine(const QString &value, const FileItem *item, const FileItems &targets) override;
    QCoro::Task<bool> transferFiles(TransferOrder order) override;
    QCoro::Task<void> createFile(const QString &name) override;
    void editFile(const QString &path) override;
    void openFileItem(const FileItem &item) override;
    void openFromMenu(const FileItem &item) override;

    // The largest remote file the editor opens (5 MiB).
    static constexpr uint64_t editorLimit = 5 * 1024 * 1024;

Q_SIGNALS:
    // The side, folder, listing, selection or busy state changed.
    void paneChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class SftpPaneBars;
    void rebuild();
    void reshow();

public:
    // The side picker: this computer or a saved server.
    QCoro::Task<void> chooseSide();

private:
    QCoro::Task<void> switchTo(std::shared_ptr<vault::Host> host, std::optional<QString> at);
    QCoro::Task<void> closeConnection();
    void rowPressed(int row, QMouseEvent *event);
    void rowMoved(QMouseEvent *event);
    void rowReleased(QMouseEvent *event);
    void rowMenu(int row, QPoint windowPosition);

    SftpPanePage &_page;
    app::OpenVault &_vault;
    app::SessionTabs &_tabs;
    app::Openers &_openers;
    app::ToolConnections &_tools;
    bool _isLeft;
    std::function<void()> _copyAcross;
    bool _dropTarget = false;

    bool _isLocal = false;
    std::shared_ptr<app::ToolConnection> _connection;
    std::optional<QString> _folder;
    FileItems _files;
    FileItems _shown;
    int _busyCount = 0;
    std::optional<QString> _error;
    bool _showHidden = false;
    SftpSort _sort = SftpSort::name;
    bool _ascending = true;
    QString _filter;
    bool _narrow = false;
    bool _wasVisible = false;
    // Bumped by every change of side, so that a side change that ended late changes nothing.
    uint64_t _sideTurn = 0;

    QDateTime _lastClickAt;
    std::optional<quint64> _lastClickStamp;
    std::optional<QString> _lastClickPath;
    std::optional<QPoint> _pressAt;
    bool _dragging = false;
    bool _handedOff = false;
    std::optional<int> _pressRow;
    std::optional<QString> _shownCursor;

    SftpPaneBars *_bars = nullptr;
    FileRowsView *_rows = nullptr;
    QWidget *_changeBar = nullptr;
};

} // namespace files
