#pragma once

// The phone pages of one host's containers: the list grouped by Compose project (pushed from
// the servers page's host menu), the page of one container with its live CPU and memory and its
// facts, and the followed log. The list page owns its ContainersModel; the pages pushed above it
// borrow that model and own only their detail or log.

#include "app/containers/view/ContainerPage.h"
#include "app/containers/view/ContainersTexts.h"
#include "data/containers/DockerContainer.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace containers {
class ContainerDetail;
class ContainerLog;
class ContainersModel;
} // namespace containers

namespace mobile {
class ModelSections;
}

namespace mobile::containers {

using ::containers::ComposeProject;
using ::containers::ContainerDetail;
using ::containers::ContainerGroup;
using ::containers::ContainerLog;
using ::containers::ContainersModel;
using ::containers::DockerContainer;

// What "Shell" does on the phone: opens a terminal for the container; without one no Shell.
using PhoneShellOpener = std::function<void(QWidget *context, const DockerContainer &)>;

// Rebuilds its page (a LargePage) whenever what it shows changes.
class RebuiltPage : public QWidget {
    Q_OBJECT

public:
    explicit RebuiltPage(QWidget *parent = nullptr);

protected:
    void scheduleRebuild();
    virtual QWidget *build() = 0;
    void rebuildNow();

private:
    QVBoxLayout *_layout;
    QWidget *_page = nullptr;
    bool _due = false;
};

// The list of one host's containers. Its page (title, search strip) stays, and its groups follow
// the model row by row: a change makes again only the rows and group heads it touches, so the
// others keep their widgets, the search field its focus and the page its scroll.
class ContainersPhonePage final : public QWidget {
    Q_OBJECT

public:
    // Takes the model over and watches it.
    ContainersPhonePage(ContainersModel *model, const QString &language, QString hostTitle, QString backTitle,
                        bool showHost, PhoneShellOpener shell = {}, QWidget *parent = nullptr);
    ~ContainersPhonePage() override;

    // What "Open compose file" does: the host's files at the file's folder, the file in the
    // editor. Without one the project sheet does not offer it.
    using FileOpener = std::function<void(QWidget *context, const QString &path)>;
    void setFileOpener(FileOpener opener) { _openFile = std::move(opener); }

    ContainersModel &model() const { return *_model; }
    QLineEdit *searchField() const { return _field; }
    void openContainer(const DockerContainer &container);
    void openProjectLogs(const ComposeProject &project);
    QCoro::Task<void> useSudo();
    // A row's long press: its sheet of actions.
    QCoro::Task<void> menu(DockerContainer container);
    // A project's "Project actions".
    QCoro::Task<void> projectMenu(QString name);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    // What a row and a group's head show, as the list's values.
    struct Line;
    struct GroupHead;
    QWidget *row(const QString &id, const Line &line);
    static bool updateRow(QWidget *widget, const Line &line);
    QWidget *groupHeader(const GroupHead &head);
    static bool updateGroupHeader(QWidget *widget, const GroupHead &head);
    // Puts `widget` in the slot, the slot's last widget going; the same signature keeps it.
    void fillSlot(QWidget *&slot, QString &signature, const QString &now, const std::function<QWidget *()> &make,
                  int at);

    ContainersModel *_model;
    ::containers::Ct _texts;
    QString _hostTitle, _backTitle;
    bool _showHost;
    PhoneShellOpener _shell;
    FileOpener _openFile;
    QWidget *_searchRow = nullptr;
    QLineEdit *_field = nullptr;
    QWidget *_content = nullptr;
    QVBoxLayout *_body = nullptr;
    // Above the groups: the count and a notice; under them: the stopped ones' button and the links.
    QWidget *_above = nullptr;
    QWidget *_below = nullptr;
    QString _aboveShown, _belowShown;
    ModelSections *_groups = nullptr;
    bool _due = false;
};

class ContainerPhonePage final : public RebuiltPage {
    Q_OBJECT

public:
    ContainerPhonePage(ContainersModel &model, const QString &language, QString id, QString backTitle,
                       PhoneShellOpener shell = {}, QWidget *parent = nullptr);
    ~ContainerPhonePage() override;

    ContainerDetail *detail() const;
    QCoro::Task<void> act(DockerContainer container, ::containers::ContainerVerb verb);

protected:
    QWidget *build() override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::optional<DockerContainer> current() const;

    QPointer<ContainersModel> _model;
    ::containers::Ct _texts;
    QString _id, _backTitle;
    PhoneShellOpener _shell;
    QPointer<ContainerDetail> _detail;
    ::containers::ContainerMoreState _more;
};

class ContainerLogPhonePage final : public RebuiltPage {
    Q_OBJECT

public:
    ContainerLogPhonePage(ContainersModel &model, const QString &language, const DockerContainer &container,
                          QWidget *parent = nullptr);
    // The log of a whole Compose project.
    ContainerLogPhonePage(ContainersModel &model, const QString &language, const ComposeProject &project,
                          QWidget *parent = nullptr);
    ~ContainerLogPhonePage() override;

    ContainerLog *log() const;

protected:
    QWidget *build() override;

private:
    ::containers::Ct _texts;
    QPointer<ContainerLog> _log;
    bool _project = false;
};

} // namespace mobile::containers
