#pragma once

// One visit to a host's remote files from the phone and tablet screens: the side connection its
// folder pages share, their sort order and hidden-files switch, the local files waiting to be
// uploaded, a file to open in the editor once the first folder is listed, and the one transfer
// the visit runs at a time.

#include "app/sessions/Uses.h"
#include "core_api/wire/records/ToolsRecords.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace app {
class OpenVault;
class Openers;
class SessionTabs;
class TerminalPane;
class ToolConnection;
class ToolConnections;
} // namespace app
namespace vault {
class Host;
}

namespace mobile::files {

class FolderPage;

enum class FileSort { name, date, size };

// What the phone's file screens use of the open vault: its hosts, the tabs and the terminals they
// open, the side connections and the transfer queue.
using BrowseServices = app::Uses<app::OpenVault, app::SessionTabs, app::Openers, app::ToolConnections>;

// The running transfer of a visit as its transfer card draws it.
struct Transfer {
    uint64_t id = 0; // the transfer's tool id, by which it is cancelled
    bool upload = false;
    QString name; // last path component of the file that moves now
    double done = 0;
    double total = 0;
};

// The context the visit's results show in, or none when no window can show them: the active
// window, else the first visible top-level window.
QWidget *frontContext(app::OpenVault &vault);
// Where frontContext() finds it; tests put their own in place.
std::function<QWidget *(app::OpenVault &)> &frontWindow();

// What a visit starts with.
struct BrowseOptions {
    std::optional<QString> edit;
    std::optional<QString> folder;
    bool fromTerminal = false;
    std::shared_ptr<app::TerminalPane> startAt;
    QStringList upload;
};

class BrowseSession final : public QObject, public std::enable_shared_from_this<BrowseSession> {
    Q_OBJECT

public:
    using Options = BrowseOptions;
    // Completion of a transfer: files copied, failures, cancelled, whether any conflict was
    // answered "Keep both".
    using OnDone = std::function<void(int64_t copied, QStringList failures, bool cancelled, bool keptBoth)>;

    // Does not connect: the first folder page does.
    static std::shared_ptr<BrowseSession> create(BrowseServices services, std::shared_ptr<vault::Host> host,
                                                 Options options = {});
    ~BrowseSession() override;

    const BrowseServices &services() const { return _services; }
    const std::shared_ptr<vault::Host> &host() const { return _host; }

    // Fields; sort, ascending, showHidden, upload and transfer change only through update().
    std::optional<QString> edit;
    std::optional<QString> folder;
    bool fromTerminal = false;
    bool inPanel = false;
    // Closes the terminal panel that shows the visit (its "Terminal" choice).
    std::function<void()> closePanel;
    std::shared_ptr<app::TerminalPane> startAt;
    QStringList upload;
    std::shared_ptr<app::ToolConnection> connection;
    FileSort sort = FileSort::name;
    bool ascending = true;
    bool showHidden = false;
    std::optional<Transfer> transfer;
    std::vector<QPointer<FolderPage>> pages;
    bool moved = false;
    // The folder a root page re-created after a layout change starts in.
    std::optional<QString> resumePath;

    // Runs the change, then tells every page of the visit.
    void update(const std::function<void()> &change);
    // The folder of the newest page; none without pages or while it does not know its folder.
    std::optional<QString> currentPath() const;
    std::optional<uint64_t> connectionId() const;

    // Starts the visit's one transfer into `target` (remote for an upload, local for a
    // download); false when another one runs (a toast says so).
    bool start(const QString &target, OnDone onDone, const QStringList &paths, bool upload,
               std::function<void()> onFailed = {});

    // Cancels the running transfer and closes the side connection (the root page's leaving).
    void closeConnection();

Q_SIGNALS:
    void changed();

private:
    BrowseSession(BrowseServices services, std::shared_ptr<vault::Host> host, Options options);
    void onEvent(uint64_t run, const wire::TransferEvent &event);

    BrowseServices _services;
    std::shared_ptr<vault::Host> _host;
    OnDone _onDone;
    std::function<void()> _onFailed;
    bool _keptBoth = false;
    uint64_t _run = 0;
};

// The session behind a shell handle (the QObject the split pane holds), or none.
std::shared_ptr<BrowseSession> sessionOf(QObject *handle);

// Opens a visit to the host: a root folder page on a navigator, or the split pane's files.
void openHostFiles(QWidget *context, BrowseServices services, std::shared_ptr<vault::Host> host,
                   const QString &backTitle, BrowseSession::Options options = {});
// A root folder page of an existing session at `path`, as a page of its own (not in a pane).
QWidget *folderRoute(BrowseServices services, std::shared_ptr<BrowseSession> session, std::optional<QString> path,
                     const QString &backTitle);
// Pushes that page on the root navigator of the context.
void moveFolderToRoute(QWidget *context, BrowseServices services, std::shared_ptr<BrowseSession> session,
                       std::optional<QString> path, const QString &backTitle);

// The last path component ("/" for the root folder).
QString lastPathPart(const QString &path);

} // namespace mobile::files
