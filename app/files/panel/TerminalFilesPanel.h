#pragma once

// The Files page of the side panel beside a terminal tab: one folder of the focused pane's server,
// listed over the terminal session's own connection, starting where the shell is. It runs the
// shared file-list actions, takes files dropped from the desktop, types cd lines and quoted paths
// at the prompt (never Return), and lets its rows be dragged onto a pane (their paths are typed)
// or out of the window (the files are downloaded when the receiver asks for them).

#include "app/files/actions/FileListActions.h"
#include "app/files/page/RemoteDrag.h"
#include "app/kit/KitText.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/Uses.h"
#include "core_api/wire/records/ShellRecords.h"
#include "terminal/session/SessionState.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace app {
class Openers;
class SessionTabs;
class TerminalPane;
class TerminalTab;
class ToolConnections;
} // namespace app
namespace terminal {
class TerminalSession;
}
namespace transfers {
struct TransferItem;
}

namespace files {

class FileRowsView;

// The panel's texts that no shared table holds, in the app's four languages.
QString panelText(const QString &language, const QString &key, const QString &n = {});

class TerminalFilesPanel final : public QWidget, public FileListActions, public RemoteDropZone {
    Q_OBJECT

public:
    // The tabs tell of the pane's session and the tab in front; the openers open the files page;
    // transfers run in the tool connections' queue.
    using Services = app::Uses<app::SessionTabs, app::Openers, app::ToolConnections>;
    TerminalFilesPanel(Services services, app::TerminalTab &tab, app::TerminalPane &pane, QWidget *parent = nullptr);
    ~TerminalFilesPanel() override;

    const std::optional<QString> &folder() const { return _folder; }
    const std::optional<FileItems> &listing() const { return _listing; }
    const std::optional<QString> &error() const { return _error; }
    bool loading() const { return _loading; }
    bool refreshPending() const { return _refreshPending; }
    bool dropActive() const { return _dropActive; }
    const std::optional<QString> &dropFolder() const { return _dropFolder; }
    int trackedCount() const { return int(_tracked.size()); }
    bool dragging() const { return _dragTargets.has_value(); }
    app::TerminalPane *paneUnder() const { return _paneUnder; }

    // Shows the shell's folder (the home folder when the shell tells none).
    QCoro::Task<void> goToShellFolder();
    // Types the quoted paths and one space at the prompt of the pane (the tab's focused pane when
    // none), which then takes the keyboard focus; nothing for an empty list.
    void pasteIntoTerminal(const QStringList &paths, app::TerminalPane *pane = nullptr);

    // ---- the file-list host ----
    QWidget *filesWidget() const override { return const_cast<TerminalFilesPanel *>(this); }
    FileListKind filesKind() const override { return FileListKind::terminalPanel; }
    std::optional<QString> filesFolder() const override { return _folder; }
    std::optional<uint64_t> filesConnection() const override;
    app::Openers &filesOpeners() const override { return *_openers; }
    QString filesLanguage() const override;
    std::shared_ptr<vault::Host> filesHost() const override;
    bool filesLocal() const override { return false; }
    const FileItems &filesShown() const override { return _shown; }
    const FileItems &filesListed() const override;
    bool filesVisible() const override;
    QString menuKeyPrefix() const override { return QStringLiteral("side-files-menu"); }
    void filesRepaint() override { repaintState(); }
    QCoro::Task<void> loadFiles() override;
    void goToFolder(const QString &path) override;
    QCoro::Task<void> guardFiles(std::function<QCoro::Task<void>()> action) override;
    std::vector<FileMenuLine> ownLines(const FileItem *item, const FileItems &targets) override;
    void runOwnLine(const QString &value, const FileItem *item, const FileItems &targets) override;
    QCoro::Task<bool> transferFiles(TransferOrder order) override;
    QCoro::Task<void> createFile(const QString &name) override;
    void editFile(const QString &path) override;
    void openFileItem(const FileItem &item) override;

    // ---- the drop zone ----
    bool hits(QPointF point) override;
    void dragOver(std::optional<QPointF> point) override;
    QCoro::Task<void> dropped(QStringList paths, QPointF point) override;

    // ---- row pointer handling (window coordinates) ----
    void rowPressed(const FileItem &item, QMouseEvent *event);
    // A move and a release of the press that began on a row.
    void rowMoved(QPointF windowPoint);
    void rowReleased(QPointF windowPoint);
    void rowCancelled();

    // The clock of double clicks; tests set their own.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // Where a system drag of the rows goes; by default the host's drag-out.
    std::function<QCoro::Task<bool>(QList<bool> dirs, qint64 id, QStringList names)> startSystemDrag;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    terminal::TerminalSession *session() const;
    bool paneAlive() const;
    void listen();
    void onSessionChanged();
    void frontCheck();
    void rebuild();
    FileRowsView *makeRows();
    void repaintState();
    void writeAt(app::TerminalPane &pane, const QString &text);
    std::optional<QString> folderRowAt(QPointF windowPoint) const;
    app::TerminalPane *paneAt(QPointF windowPoint) const;
    void endDrag();
    void showGhost();
    QCoro::Task<void> startDragOut(FileItems targets);
    QCoro::Task<bool> keepPromise(FileItem item, QString target, QString name);
    void track(const std::shared_ptr<transfers::TransferItem> &item, const QString &text);
    void untrack(const std::shared_ptr<transfers::TransferItem> &item);

    app::Guarded<app::SessionTabs> _sessionTabs;
    app::Guarded<app::Openers> _openers;
    app::Guarded<app::ToolConnections> _tools;
    app::TerminalTab *_tab;
    std::weak_ptr<app::TerminalPane> _pane;
    QPointer<terminal::TerminalSession> _session;
    std::optional<terminal::SessionState> _sessionState;
    std::optional<wire::ShellCommand> _lastCommand;

    std::optional<QString> _folder;
    std::optional<FileItems> _listing;
    FileItems _shown;
    std::optional<QString> _error;
    bool _loading = false;
    bool _refreshPending = false;
    bool _dropActive = false;
    std::optional<QString> _dropFolder;
    QPointer<FileRowsView> _rows;
    std::vector<std::pair<std::shared_ptr<transfers::TransferItem>, QString>> _tracked;

    // Row clicks and drags.
    std::optional<QPointF> _pressPoint;
    std::optional<FileItem> _pressedItem;
    std::optional<QString> _lastPressPath;
    QDateTime _lastPressTime = QDateTime::fromMSecsSinceEpoch(0);
    std::optional<FileItems> _dragTargets;
    QPointer<QWidget> _ghost;
    QPointF _pointer;
    app::TerminalPane *_paneUnder = nullptr;

    QVBoxLayout *_column = nullptr;
    QWidget *_body = nullptr;
    QWidget *_dropOverlay = nullptr;
    QPointer<kit::KitLabel> _count;
};

} // namespace files
