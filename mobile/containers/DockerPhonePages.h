#pragma once

// The phone pages behind the containers page's "More" section: one kind of a server's images,
// volumes or networks (deletion by a long press, the update check for images) and the clean-up
// (ticks, the unused images and volumes on demand, one run after a question); the sheet of a
// Compose project's actions; and the pull-to-refresh of these pages. Each page owns its
// DockerResources or DockerCleanup and borrows the containers page's model.

#include "app/containers/view/ContainersTexts.h"
#include "data/containers/DockerCli.h"
#include "data/containers/DockerDiskUse.h"
#include "data/containers/DockerResourceLists.h"
#include "mobile/containers/ContainersPhonePages.h"
#include "mobile/kit/ActionSheet.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QScrollArea;

namespace containers {
class DockerCleanup;
class DockerResources;
} // namespace containers

namespace mobile::containers {

using ::containers::ComposeProject;
using ::containers::DockerCleanup;
using ::containers::DockerKind;
using ::containers::DockerResources;
using ::containers::PruneKind;

// A drag down by more than `reach` from the top of a scroll area, let go, calls the action once.
class PullToRefresh final : public QObject {
    Q_OBJECT

public:
    static constexpr int reach = 64;
    static PullToRefresh *attach(QScrollArea *scroll, std::function<void()> action);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PullToRefresh(QScrollArea *scroll, std::function<void()> action);

    QScrollArea *_scroll;
    std::function<void()> _action;
    std::optional<int> _from;
    bool _armed = false;
};

class DockerResourcesPhonePage final : public RebuiltPage {
    Q_OBJECT

public:
    DockerResourcesPhonePage(ContainersModel &model, DockerKind kind, const QString &language, QString backLabel,
                             QWidget *parent = nullptr);
    ~DockerResourcesPhonePage() override;

    DockerResources &resources() const { return *_r; }
    // The long press of a row: the hold menu, the question, the removal.
    QCoro::Task<void> hold(QString value, QString name);
    QCoro::Task<void> check();

protected:
    QWidget *build() override;

private:
    ::containers::Ct _texts;
    QString _backLabel;
    DockerResources *_r;
};

class DockerCleanupPhonePage final : public RebuiltPage {
    Q_OBJECT

public:
    DockerCleanupPhonePage(ContainersModel &model, const QString &language, QString backLabel,
                           QWidget *parent = nullptr);
    ~DockerCleanupPhonePage() override;

    DockerCleanup &cleanup() const { return *_m; }
    QCoro::Task<void> run();

protected:
    QWidget *build() override;

private:
    void choice(PruneKind kind, std::vector<QWidget *> &rows);

    QPointer<ContainersModel> _model;
    ::containers::Ct _texts;
    QString _backLabel;
    DockerCleanup *_m;
};

// Light haptic, then the page pushed on the navigator of the context.
void openDockerResourcesPhone(QWidget *context, ContainersModel &model, DockerKind kind, const QString &language);
void openDockerCleanupPhone(QWidget *context, ContainersModel &model, const QString &language);

// The action sheet of a project: "logs", "file", a ComposeVerb (as its int), or none.
std::vector<SheetAction> composeMenuActionsPhone(const ::containers::Ct &texts, bool readOnly,
                                                 const ComposeProject &project);
QCoro::Task<QVariant> composeMenuPhone(QWidget *context, const ::containers::Ct &texts, bool readOnly,
                                       ComposeProject project);

} // namespace mobile::containers
