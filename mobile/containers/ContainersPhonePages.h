#pragma once

// The phone pages of one host's containers: the list grouped by Compose project (pushed from
// the servers page's host menu), the page of one container with its live CPU and memory and its
// facts, and the followed log. The list page owns its ContainersModel; the pages pushed above it
// borrow that model and own only their detail or log.

#include "app/containers/view/ContainerPage.h"
#include "app/containers/view/ContainersTexts.h"
#include "data/containers/DockerContainer.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace containers {
class ContainerDetail;
class ContainerLog;
class ContainersModel;
} // namespace containers

namespace mobile::containers {

using ::containers::ContainerDetail;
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

class ContainersPhonePage final : public RebuiltPage {
    Q_OBJECT

public:
    // Takes the model over and watches it.
    ContainersPhonePage(ContainersModel *model, const QString &language, QString hostTitle, QString backTitle,
                        bool showHost, PhoneShellOpener shell = {}, QWidget *parent = nullptr);
    ~ContainersPhonePage() override;

    ContainersModel &model() const { return *_model; }
    void openContainer(const DockerContainer &container);
    QCoro::Task<void> useSudo();

protected:
    QWidget *build() override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    ContainersModel *_model;
    ::containers::Ct _texts;
    QString _hostTitle, _backTitle;
    bool _showHost;
    PhoneShellOpener _shell;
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
    ~ContainerLogPhonePage() override;

    ContainerLog *log() const;

protected:
    QWidget *build() override;

private:
    ::containers::Ct _texts;
    QPointer<ContainerLog> _log;
};

} // namespace mobile::containers
