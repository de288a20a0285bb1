#pragma once

// The desktop view of one host's containers, in the terminal side panel or framed in a dialog of
// its own: the header (count, refresh), the notices of the model's phases (with "Use sudo" where
// only sudo with a password works), the searchable list grouped by Compose project with each
// container's and project's menu of actions, and the followed log of a container or project. A
// thin view over its own ContainersModel, which it owns, tells whether it is shown, and disposes
// with itself; every log it opened is stopped on the server when it goes.

#include "app/containers/view/ContainerPage.h"
#include "app/containers/view/ContainersTexts.h"
#include "app/kit/RowsModel.h"
#include "data/containers/DockerContainer.h"

#include <QPointer>
#include <QScrollArea>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace kit {
class ButtonFrame;
class FadeOnChange;
class Field;
class FlatButton;
} // namespace kit

namespace containers {

class ContainerDetail;
class ContainerLog;
class DockerCleanupPage;
class ContainersModel;
class DockerResources;
enum class DockerKind;
struct ComposeProject;

class ContainersPanel final : public QWidget {
    Q_OBJECT

public:
    // Takes the model over. `framed`: in a dialog, with a title and a Close button that calls onClose.
    ContainersPanel(ContainersModel *model, const QString &language, bool framed, std::function<void()> onClose = {},
                    QWidget *parent = nullptr);
    ~ContainersPanel() override;

    // What "Shell" does with a container: true when a tab opened (the panel then hands over with
    // onClose). Without one the menus offer no shell.
    using ShellOpener = std::function<bool(const DockerContainer &)>;
    void setShellOpener(ShellOpener opener) { _openShell = std::move(opener); }
    // What "Open compose file" does with a project's file (the panel then hands over with
    // onClose). Without one the project menu does not offer it.
    using FileOpener = std::function<void(const QString &path)>;
    void setComposeFileOpener(FileOpener opener) { _openFile = std::move(opener); }
    void openComposeFile(const ComposeProject &project);

    // The host's title, which the count line shows until the list is ready.
    void setHostTitle(const QString &title);

    ContainersModel &model() const { return *_model; }
    ContainerLog *log() const;

    // What the menus do, for the pointer and for tests.
    void openMenu(const DockerContainer &container, QPoint global);
    void openProjectMenu(const QString &project, QPoint global);
    void openShell(const DockerContainer &container);
    // The page of one container (a row's tap), and back to the list.
    void showContainer(const DockerContainer &container);
    void back();
    ContainerDetail *detail() const;
    std::optional<QString> selectedId() const { return _selectedId; }
    void showLogs(const DockerContainer &container);
    void showProjectLogs(const ComposeProject &project);
    void closeLogs();
    // The images, volumes or networks page, and back to the list.
    void showResources(DockerKind kind);
    void closeResources();
    DockerResources *resources() const;
    // The clean-up page, and back to the list.
    void showCleanup();
    void closeCleanup();
    DockerCleanupPage *cleanupPage() const;
    QCoro::Task<void> removeResource(QString value, QString shown);
    QCoro::Task<void> act(DockerContainer container, ContainerVerb verb);
    QCoro::Task<void> actOnProject(QString project, ComposeVerb verb);
    QCoro::Task<void> useSudo();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    // Whether the page shown was made for `shows` and stays; else `shows` is what comes next.
    bool keepsPage(const QVariant &shows);
    void updateHeader();
    // A notice with its icon, or with a spinner when `icon` is none.
    QWidget *notice(const QString &key, const QString &title, const QString &text, std::optional<char32_t> icon,
                    bool monospace = false, QWidget *action = nullptr, const QString &hint = {});
    // The page shown, by name ("list", "detail", "log", "cleanup" or a resource kind's).
    QString pageName() const;
    // A line of the list: a Compose project's heading or a container.
    struct ListLine {
        bool heading = false;
        // A heading's project (none: the containers of no project) and whether it has a menu.
        std::optional<QString> project;
        bool menu = false;
        int running = 0;
        int total = 0;
        QString name;
        QString under;
        QString status;
        ContainerState state = ContainerState::stopped;
        bool busy = false;
        bool operator==(const ListLine &) const = default;
    };
    QWidget *listPage();
    void fillList();
    QWidget *listRow(const kit::RowsModel &rows, int at);
    bool updateListRow(QWidget *widget, const kit::RowsModel &rows, int at);
    QWidget *groupHeading(const ListLine &line);
    QWidget *row(const QString &id, const ListLine &line);
    QWidget *logPage();
    QWidget *detailPage(const DockerContainer &container);
    void closeDetail();
    QWidget *resourcesPage();
    QWidget *moreLinks();
    // Shows the new log's page, filled at most once every 50 ms however fast lines come.
    void followLog();
    void fillLog();
    void say(const QString &text);

    ContainersModel *_model;
    Ct _texts;
    bool _framed;
    std::function<void()> _onClose;
    ShellOpener _openShell;
    FileOpener _openFile;
    bool _rebuildDue = false;
    QVBoxLayout *_outer = nullptr;
    QVBoxLayout *_pages = nullptr;
    kit::FadeOnChange *_fade = nullptr;
    QString _hostTitle;
    QLabel *_count = nullptr;
    kit::ButtonFrame *_refresh = nullptr;
    kit::Field *_search = nullptr;
    QWidget *_body = nullptr;
    QPointer<QScrollArea> _scroll;
    // The list page's lines, and what the page shows beside them.
    kit::RowsModel _list;
    QWidget *_noMatch = nullptr;
    kit::FlatButton *_showStopped = nullptr;
    QPointer<ContainerLog> _log;
    QPointer<DockerResources> _resources;
    QPointer<ContainerDetail> _detail;
    QPointer<DockerCleanupPage> _cleanup;
    std::optional<QString> _selectedId;
    ContainerMoreState _more;
    std::optional<QString> _logContainer; // the container whose log shows; none for a project's
    // What the container's or the resources' page shows, and the page made for it: a pass of the
    // live list that changes none of it keeps the page, with its hover, focus and scroll.
    QVariant _pageShows;
    QPointer<QWidget> _pageBody;
    int _resourcesChanges = 0;
    QPlainTextEdit *_logView = nullptr;
    QWidget *_logLive = nullptr;
    QWidget *_logCopy = nullptr;
    QLabel *_logEmpty = nullptr;
    bool _logDue = false;
};

} // namespace containers
