#pragma once

// The two phone and tablet pages that start a browse session: "Files", where the user picks a
// server, and the files page of a terminal's panel, which browses the host of the tab's shown
// pane from the folder its shell is in.

#include "mobile/files/browse/BrowseSession.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace app {
class OpenVault;
class TerminalTab;
class TerminalPane;
} // namespace app
namespace vault {
class Host;
}

namespace kit {
class RowsModel;
}
namespace mobile {
class LargePage;
class ModelSections;
} // namespace mobile

namespace mobile::files {

class FilesPage final : public QWidget {
    Q_OBJECT

public:
    explicit FilesPage(BrowseServices services, QWidget *parent = nullptr);

    // Opens a server's files: the split pane's files when it already shows this host, else a
    // new visit with the back title "Files".
    void openServer(std::shared_ptr<vault::Host> host);
    void refreshNow() { refresh(); }

protected:
    void changeEvent(QEvent *event) override;

private:
    void scheduleRefresh();
    // Brings the sections to the vault, the open sessions and the folds.
    void refresh();
    void makePage(bool anyServers);
    void follow();
    QWidget *serverTile(const kit::RowsModel &rows, int at);
    QCoro::Task<void> search();

    BrowseServices _services;
    app::OpenVault &_vault;
    app::SessionTabs &_tabs;
    QString _language;
    QVBoxLayout *_outer = nullptr;
    LargePage *_page = nullptr;
    QWidget *_empty = nullptr;
    ModelSections *_sections = nullptr;
    bool _hadServers = false;
    bool _scheduled = false;
    std::shared_ptr<bool> _life = std::make_shared<bool>(true);
};

// The files page of a terminal's panel, one per shown pane: "Connect to see the files." until
// the pane's session connects, then the root folder page of a session started in the shell's
// folder, kept even when the terminal disconnects later. Deeper folders go on the navigator the
// page lies in (the panel's own).
class TerminalFilesPage final : public QWidget {
    Q_OBJECT

public:
    // `keptFolder` is where the tab's last files page was; `keep` receives this page's folder
    // when it goes (the terminal panel keeps it on its tab).
    TerminalFilesPage(BrowseServices services, app::TerminalTab &tab, std::optional<QString> keptFolder,
                      std::function<void(std::optional<QString>)> keep = {}, QWidget *parent = nullptr);
    ~TerminalFilesPage() override;

    const std::shared_ptr<BrowseSession> &session() const { return _session; }
    // Told of the browse session once it is made (at once when it already is), and again when the
    // page goes; a panel follows the session of its tab's files page through these.
    using SessionHook = std::function<void(const std::shared_ptr<BrowseSession> &)>;
    void setSessionHooks(SessionHook made, SessionHook gone);
    // The page goes now, though its widget may be deleted later: its folder is kept once.
    void leave();

private:
    void follow();

    BrowseServices _services;
    std::shared_ptr<app::TerminalPane> _pane;
    std::optional<QString> _kept;
    std::function<void(std::optional<QString>)> _keep;
    SessionHook _made, _gone;
    bool _left = false;
    std::shared_ptr<BrowseSession> _session;
    QPointer<QWidget> _shown;
};

} // namespace mobile::files
