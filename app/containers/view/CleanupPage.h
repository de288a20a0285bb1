#pragma once

// The clean-up of a server inside the desktop containers panel: each kind of leftover with its
// count and the space it takes, ticks for what to delete, the unused images and volumes listed
// on demand, and the run after a question; and the texts the phone page shares.

#include "app/containers/view/ContainersTexts.h"
#include "app/kit/RowsModel.h"
#include "data/containers/DockerDiskUse.h"
#include "data/containers/DockerResourceLists.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <variant>

class QLabel;
class QVBoxLayout;

namespace kit {
class PrimaryButton;
}

namespace containers {

class ContainersModel;
class DockerCleanup;

QString pruneKindName(PruneKind kind);
QString pruneKindLabel(const Ct &texts, PruneKind kind);
// None for kinds without a note.
QString pruneNote(const Ct &texts, PruneKind kind);
QString pruneCountLabel(const Ct &texts, const DockerCleanup &cleanup, PruneKind kind);
QString cleanupRunLabel(const Ct &texts, const DockerCleanup &cleanup);

using CleanupItem = std::variant<DockerImage, DockerVolume>;
std::vector<CleanupItem> cleanupItems(const DockerCleanup &cleanup, PruneKind kind);
struct CleanupItemText {
    QString key, title, detail;
};
CleanupItemText cleanupItem(const Ct &texts, const CleanupItem &item);

// The question before a run: none when no chosen kind deletes data; a size only where the
// runtime gave one.
struct CleanupQuestion {
    QString title, message, confirm;
};
std::optional<CleanupQuestion> cleanupQuestion(const Ct &texts, const DockerCleanup &cleanup);

class DockerCleanupPage final : public QWidget {
    Q_OBJECT

public:
    // Makes its own clean-up of the model and loads it at once.
    DockerCleanupPage(ContainersModel &model, const Ct &texts, std::function<void()> onBack, QWidget *parent = nullptr);
    ~DockerCleanupPage() override;

    DockerCleanup &cleanup() const { return *_cleanup; }
    QCoro::Task<void> run();

    // What a kind's row shows: its tick, count, size, note and the list shown under it.
    struct ChoiceLine {
        int kind = 0;
        bool chosen = false;
        bool cleanable = false;
        bool offered = false;
        double reclaimable = 0;
        QString count;
        QString note;
        bool open = false;
        // The list under it: 0 reading, 1 its items (key, title, detail in turn), 2 a failure.
        int listState = 0;
        QStringList items;
        QString error;
        bool operator==(const ChoiceLine &) const = default;
    };

private:
    void scheduleFill();
    // Brings the page to the clean-up; its body is made again only when what it is changes
    // (reading, the kinds, a failure).
    void fill();
    QWidget *makeBody(int phase);
    ChoiceLine lineOf(PruneKind kind) const;
    QWidget *choice(const ChoiceLine &line);

    QPointer<ContainersModel> _model;
    const Ct &_texts;
    DockerCleanup *_cleanup;
    QWidget *_body = nullptr;
    int _bodyPhase = -1;
    QString _bodyError;
    QVBoxLayout *_column = nullptr;
    kit::RowsModel _choices;
    QLabel *_total = nullptr;
    kit::PrimaryButton *_run = nullptr;
    bool _due = false;
};

} // namespace containers
