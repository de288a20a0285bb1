#pragma once

// The desktop's file browser: two panes side by side (this computer or a server each), copies
// and moves between them through the transfer queue, editor tabs laid over the panes, files
// dropped in from the desktop and rows dragged out to it, and files opened in desktop apps whose
// changes go back to their server. The host's "quorvane/files" channel is served by
// `FilesChannel`, which hands the page the desktop's drags over it.

#include "app/channels/StandardCodec.h"
#include "app/files/actions/SftpPane.h"
#include "app/files/page/EditedFile.h"
#include "app/files/service/EditorHooks.h"
#include "app/files/transfers/ConflictQuestion.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QStackedWidget;
class QTimer;

namespace app {
class TabLayouts;
}

namespace files {

class DragGhost;
class PageFoot;
class ChangeBar;

class SftpPage final : public QWidget, public SftpPanePage {
    Q_OBJECT

public:
    // What the panes use, the files requests of other screens, the page's transfers and the
    // desktop's drops.
    using Services = app::Uses<app::OpenVault, app::SessionTabs, app::TabLayouts, app::Openers, app::ToolConnections>;
    explicit SftpPage(Services services, QWidget *parent = nullptr);
    ~SftpPage() override;

    SftpPane *leftPane() const { return _left; }
    SftpPane *rightPane() const { return _right; }
    SftpPane *dropTarget() const { return _dropTarget; }
    int editorCount() const { return int(_editors.size()); }
    int currentEditor() const { return _current; }
    void showEditor(int index);
    // The name and count shown in the transfer bar, empty while it shows none.
    QString transferText() const;
    // The text the drag ghost shows, empty while it is hidden.
    QString ghostText() const;

    // One call of the host on the files channel, with its answer (`answerFilesCall` with this page).
    QCoro::Task<QVariant> handleCall(channels::MethodCall call);
    // A drag from the desktop over the page in front: the pane under the point shows it is the
    // target; a drop there uploads the paths into its folder.
    QCoro::Task<void> desktopDrag(channels::MethodCall call);
    // No pane shows itself as the target of a drag from the desktop.
    void clearDesktopDrag() { setDropTarget(nullptr); }
    // Serves the controller's files request on the right pane.
    QCoro::Task<void> serveFilesRequest();

    // The page's transfer runner with its flags.
    struct Flags {
        bool replace = false;
        bool keepBoth = false;
        bool quiet = false;
    };
    QCoro::Task<bool> runTransfer(TransferOrder order, Flags flags);
    QCoro::Task<void> uploadTo(SftpPane &pane, QStringList paths);
    // Sends the edited copy back over the file it was fetched from; asks first when the server's
    // file changed since. True when it was sent.
    QCoro::Task<bool> uploadEdited(SftpPane &pane, std::shared_ptr<EditedFile> file);
    qint64 promiseDrag(uint64_t connection, QStringList paths);

    // Files of a pane opened in desktop apps, in the order opened.
    std::vector<std::shared_ptr<EditedFile>> opened(SftpPane &pane) const;
    // The watch's look at the pane's copies (every 2 s while the panes show).
    QCoro::Task<void> lookAtOpened(SftpPane &pane);
    QCoro::Task<void> uploadChange(SftpPane &pane);
    QCoro::Task<void> keepChange(SftpPane &pane);

    // The name-conflict question; by default "File already exists" with Stop.
    std::function<QCoro::Task<transfers::ConflictReply>(QString folder, QString name)> askConflict;
    // The question before replacing a file that changed on the server; by default a dialog.
    std::function<QCoro::Task<bool>(QString name, QString server)> askOverwrite;
    // Whether the move key (Ctrl) is down; by default the keyboard's state.
    std::function<bool()> moveKeyDown;

    // ---- SftpPanePage ----
    void openEditor(SftpPane &pane, const QString &path) override;
    QCoro::Task<void> newFile(SftpPane &pane, const QString &name) override;
    QCoro::Task<bool> releaseEditors(std::optional<uint64_t> connection) override;
    SftpPane *otherThan(const SftpPane &pane) override;
    QCoro::Task<bool> transferFiles(const TransferOrder &order, bool quiet) override;
    QCoro::Task<void> copy(SftpPane &from, SftpPane &to, bool move, QStringList paths) override;
    bool panesShown() const override { return _current < 0; }
    void beginDrag(SftpPane &pane, const FileItems &targets, QPoint windowPosition) override;
    bool moveDrag(QPoint windowPosition) override;
    void endDrag() override;
    void cancelDrag() override;
    void dragOut(SftpPane &pane, const FileItems &targets) override;
    QCoro::Task<void> downloadAndOpen(SftpPane &pane, const FileItem &item) override;
    void forgetOpened(SftpPane &pane) override;
    void openLocalFile(const QString &path) override;
    QWidget *changeBar(SftpPane &pane) override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct PageTransfer {
        uint64_t id = 0;
        QString name, count;
        double done = 0, total = 0;
    };
    struct PaneDrag {
        QPointer<SftpPane> from;
        FileItems items;
        QPoint position;
        bool move = false;
    };
    struct Opened {
        std::vector<std::shared_ptr<EditedFile>> files;
        QTimer *watch = nullptr;
        bool uploading = false;
        QPointer<ChangeBar> bar;
    };

    QCoro::Task<void> closeEditor(EditorTab *tab);
    QCoro::Task<void> askCloseEditor(EditorTab *tab);
    void rebuildTabs();
    void showFront();
    void refreshFoot();
    void setDropTarget(SftpPane *pane);
    SftpPane *paneAt(QPoint windowPosition) const;
    bool coversPoint(const QWidget *widget, QPoint windowPosition) const;
    QString hostLabel(std::optional<uint64_t> connection) const;
    void showMessage(const QString &text);
    void updateGhost();
    void updateChangeBar(SftpPane &pane);

    Services _services;
    app::Openers &_openers;
    app::ToolConnections &_tools;
    QString _language;
    SftpPane *_left = nullptr;
    SftpPane *_right = nullptr;
    QWidget *_tabStrip = nullptr;
    QStackedWidget *_main = nullptr;
    QWidget *_panes = nullptr;
    PageFoot *_foot = nullptr;
    DragGhost *_ghost = nullptr;
    std::shared_ptr<PageTransfer> _transfer;
    QPointer<SftpPane> _dropTarget;
    std::vector<std::unique_ptr<EditorTab>> _editors;
    int _current = -1;
    QString _promiseFolder;
    std::optional<PaneDrag> _drag;
    std::map<const SftpPane *, Opened> _opened;
};

} // namespace files
