#pragma once

// One remote folder of a browse session on the phone and tablet: the path as crumbs, a search
// field, the count line with the sort button and one row per entry. The first page of a session
// opens the side connection and finds the start folder; every page lists, navigates and acts on
// single entries. Selection, copying, uploads, the transfer card and the permissions sheet are
// lent by the areas that build them through extension points.

#include "app/kit/ExtensionPoint.h"
#include "core_api/wire/records/CommonRecords.h"
#include "mobile/files/browse/BrowseSession.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace mobile {
class LargePage;
}

namespace mobile::files {

class FolderPage;
using FileItems = std::vector<wire::FileItem>;

// What the phone's file sheets lend the folder page; while no join fills it the page shows no
// Upload or More, no selection or pending bars, no transfer card, and says that downloading,
// copying and changing permissions are not available.
class FolderSheets {
public:
    virtual ~FolderSheets() = default;
    // The page menu behind "More": select, new file, new folder, hidden files, terminal.
    virtual QCoro::Task<void> menu(FolderPage &page) = 0;
    // "Upload": picks device files and uploads them into the folder.
    virtual QCoro::Task<void> upload(FolderPage &page) = 0;
    // Uploads local paths into the folder (dropped files).
    virtual void uploadPaths(FolderPage &page, QStringList paths) = 0;
    // The bottom bar while selecting; the bar of files waiting to be uploaded.
    virtual QWidget *selectionBar(FolderPage &page) = 0;
    virtual QWidget *pendingBar(FolderPage &page, QStringList paths) = 0;
    // The card of the session's running transfer.
    virtual QWidget *transferCard(FolderPage &page, const Transfer &transfer) = 0;
    // The entry sheet's Download, Copy to and Move to.
    virtual QCoro::Task<void> download(FolderPage &page, FileItems entries) = 0;
    virtual QCoro::Task<void> copyOrMove(FolderPage &page, FileItems entries, bool move) = 0;
    // The permissions sheet over the entries; true when changes were applied.
    virtual QCoro::Task<bool> permissions(QWidget *context, uint64_t connection, FileItems entries) = 0;
};
kit::ExtensionPoint<FolderSheets> &folderSheets();

// Local previews of downloaded copies; while none is there no entry offers Preview and a tap
// opens the editor or the entry sheet.
class LocalPreviews {
public:
    virtual ~LocalPreviews() = default;
    // Which names can be previewed, and which are previewed on a tap.
    virtual bool canPreview(const QString &name) const = 0;
    virtual bool previewsOnTap(const QString &name) const = 0;
    // Shows a downloaded copy; false when it was not shown (the share sheet takes it instead).
    virtual QCoro::Task<bool> show(QString localPath) = 0;
};
kit::ExtensionPoint<LocalPreviews> &localPreviews();

// Device files dropped on the page in front; while none is there the page takes no drops.
class FolderDrops {
public:
    virtual ~FolderDrops() = default;
    // The drop claim of the page in front, and whether a drag hovers over the app.
    virtual void claim(FolderPage &page, bool claim) = 0;
    virtual bool hovering() const = 0;
    // Calls the page's dropsChanged() whenever the hover changes, for the page's life.
    virtual void follow(FolderPage &page) = 0;
};
kit::ExtensionPoint<FolderDrops> &folderDrops();

// The system share sheet with one local file; while none is there Open in says that it is not
// available.
class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual QCoro::Task<void> share(QWidget *context, QString localPath) = 0;
};
kit::ExtensionPoint<ShareSheet> &shareSheet();

class FolderPage final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        std::optional<QString> path; // none on a session's first page
        QString backTitle;
        bool isRoot = false;
        bool inPane = false;
    };

    FolderPage(BrowseServices services, std::shared_ptr<BrowseSession> session, Options options,
               QWidget *parent = nullptr);
    ~FolderPage() override;

    const BrowseServices &services() const { return _services; }
    BrowseSession &session() const { return *_session; }
    const std::shared_ptr<BrowseSession> &sessionPtr() const { return _session; }
    const Options &options() const { return _options; }

    // --- state ---
    const std::optional<QString> &path() const { return _path; }
    const std::optional<FileItems> &items() const { return _items; }
    const std::optional<QString> &error() const { return _error; }
    const QString &filter() const { return _filter; }
    bool ready() const { return _path && !_error; }
    // The entries listed now: hidden-files rule, filter and sort applied.
    FileItems shown() const;
    // The page title: the host's title until the folder is known, "/" for the root, else the
    // folder's last component.
    QString title() const;
    std::optional<uint64_t> connectionId() const;
    bool production() const;
    QLineEdit *searchField() const { return _search; }
    QScrollArea *scrollArea() const;
    QWidget *crumbsBar() const { return _crumbs; }

    // --- selection mode ---
    bool selecting() const { return _selecting; }
    const QSet<QString> &selected() const { return _selectedPaths; }
    // The listed entries whose path is selected, in listing order.
    FileItems selectedItems() const;
    // In one redraw: selection mode on or off with the selected paths (emptied when off).
    void setSelecting(bool on, QSet<QString> selected = {});
    void toggleSelected(const QString &path);
    void addSelected(const QStringList &paths);
    void endSelecting() { setSelecting(false); }

    // --- operations other areas call ---
    // Lists the folder again; never reports a failure (the error view shows it).
    QCoro::Task<void> load();
    // The first load; also the error view's "Refresh".
    QCoro::Task<void> open();
    // One remote change: a success haptic, or "Could not finish" with the cleaned failure;
    // then a relisting.
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> change);
    QString childPath(const QString &name) const;
    // The name dialogs' check: none when acceptable, else the text to show.
    std::optional<QString> nameProblem(const QString &name, const std::optional<QString> &except = {}) const;
    void push(const QString &path);
    void jump(const QString &path);
    void toTerminal();
    void terminalFor(const QString &path);
    void filesDropped(const QStringList &paths);
    // A drag began, moved or left over the app: the drop overlay follows.
    void dropsChanged() { placeOverlays(); }
    // Whether the page is on screen: mounted and not going away.
    bool onScreen() const { return _alive; }

    // --- the entry actions ---
    QCoro::Task<void> actions(wire::FileItem entry);
    QCoro::Task<void> preview(wire::FileItem entry);
    QCoro::Task<void> openIn(wire::FileItem entry);
    QCoro::Task<void> share(QString localPath);
    QCoro::Task<void> openEditor(QString path);
    QCoro::Task<void> editInTerminal(wire::FileItem entry);
    void copyPath(const QString &text);
    QCoro::Task<void> rename(wire::FileItem entry);
    QCoro::Task<void> remove(wire::FileItem entry);
    QCoro::Task<void> permissions(FileItems entries);
    QCoro::Task<void> duplicate(FileItems entries);
    QCoro::Task<void> newFolder();
    QCoro::Task<void> newFile();
    QCoro::Task<void> sortMenu();
    bool previewing() const { return _previewing; }

    // Rebuilds now instead of at the next turn of the event loop.
    void rebuildNow();

Q_SIGNALS:
    void rebuilt();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void sessionChanged();
    QString listKey() const;
    QWidget *buildTrailing();
    QWidget *buildLeading();
    QWidget *countLine(int listed);
    QWidget *rowsView();
    void tap(const wire::FileItem &entry, const std::function<bool()> &consume);
    void placeOverlays();
    void updateDropClaim();
    void scrollCrumbsToEnd();
    QCoro::Task<void> openStart();
    QCoro::Task<void> showEditor(QString path, bool create);

    BrowseServices _services;
    app::OpenVault &_vault;
    app::SessionTabs &_tabs;
    app::Openers &_openers;
    app::ToolConnections &_tools;
    std::shared_ptr<BrowseSession> _session;
    Options _options;
    bool _alive = true;
    std::shared_ptr<bool> _life = std::make_shared<bool>(true);

    std::optional<QString> _path;
    std::optional<FileItems> _items;
    // The entries the rows show (the list view reads them in place).
    FileItems _rowsShown;
    std::optional<QString> _error;
    QString _filter;
    bool _selecting = false;
    QSet<QString> _selectedPaths;
    bool _claimsDrops = false;
    bool _previewing = false;
    bool _opened = false;
    bool _rebuildScheduled = false;
    QString _language;

    QVBoxLayout *_outer = nullptr;
    LargePage *_page = nullptr;
    QWidget *_searchRow = nullptr;
    QLineEdit *_search = nullptr;
    QWidget *_crumbs = nullptr;
    QWidget *_body = nullptr;
    QVBoxLayout *_bodyRows = nullptr;
    std::vector<QPointer<QWidget>> _overlays;
    QString _shownTitle;
    bool _shownSelecting = false;
    bool _shownReady = false;
    QString _builtKey;
};

} // namespace mobile::files
