#pragma once

// The desktop page of one container inside the containers panel: its state, the facts from the
// list, live CPU and memory while it runs, the main buttons and the remaining actions, and the
// facts of its inspection closed at first. Stateless but for the facts' two flags, which the
// panel keeps per container so that a rebuild keeps them.

#include "app/containers/view/ContainersTexts.h"
#include "data/containers/DockerContainer.h"
#include "data/containers/DockerDetail.h"

#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <optional>

class QPlainTextEdit;
class QVariantAnimation;
class QVBoxLayout;

namespace kit {
class FadeOnChange;
class FlatButton;
class KitLabel;
} // namespace kit

namespace containers {

class ContainerDetail;

QColor containerStateColor(ContainerState state);

// The mark of a container's state wherever one is drawn (list rows, the container pages, the
// phone): a ring for stopped, else a dot in the state's colour; named by the state's label.
class StateDot final : public QWidget {
    Q_OBJECT

public:
    StateDot(ContainerState state, const QString &label, int diameter = 8, double ring = 1.4,
             QWidget *parent = nullptr);
    ContainerState state() const { return _state; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ContainerState _state;
    int _diameter;
    double _ring;
};

// The small spinner that stands for an action running on a container or project.
QWidget *containerSpinner(int size);
// Shows a project's running and total containers in its head's count: green when all of them run,
// `partly` when some do not.
void showGroupCounts(kit::KitLabel *counts, int running, int total, QColor (*partly)());

// The bar over every sub-page of the panel: back, the title after an optional faint prefix, and
// an optional control at the right end.
QWidget *containersBar(const Ct &texts, const QString &title, const QString &prefix, std::function<void()> onBack,
                       QWidget *trailing, const QString &backKey);

// A rounded bar filled from the left to `share` (0..1); later changes slide over 300 ms.
class ShareBar final : public QWidget {
    Q_OBJECT

public:
    ShareBar(double share, std::function<QColor()> colour, std::function<QColor()> track, int height,
             QWidget *parent = nullptr);
    void setShare(double share);
    void setColour(std::function<QColor()> colour);
    double share() const { return _target; }
    double drawn() const { return _drawn; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _target;
    double _drawn;
    std::function<QColor()> _colour;
    std::function<QColor()> _track;
    QVariantAnimation *_slide;
};

// CPU and memory of the detail's latest reading, side by side; "-" and empty bars without one.
class StatsMeters final : public QWidget {
    Q_OBJECT

public:
    StatsMeters(ContainerDetail *detail, const Ct &texts, QWidget *parent = nullptr);
    void update(const std::optional<ContainerStats> &stats);

private:
    QPointer<ContainerDetail> _detail;
    kit::KitLabel *_cpu;
    kit::KitLabel *_memory;
    ShareBar *_cpuBar;
    ShareBar *_memoryBar;
};

struct ContainerMoreState {
    bool open = false;
    bool showValues = false;
};

// The inspection's facts behind "Show more": created, command, restarts, networks, mounts and
// the environment with its values hidden until asked.
class ContainerMore final : public QWidget {
    Q_OBJECT

public:
    ContainerMore(ContainerDetail *detail, ContainerMoreState &state, const Ct &texts, QWidget *parent = nullptr);

private:
    void fill();
    QWidget *facts(const ContainerInspect &inspect);

    QPointer<ContainerDetail> _detail;
    ContainerMoreState &_state;
    const Ct &_texts;
    kit::FlatButton *_toggle;
    QVBoxLayout *_area;
    kit::FadeOnChange *_fade;
    QWidget *_content = nullptr;
};

struct ContainerPageActions {
    std::function<void()> back, logs, shell;
    std::function<void(ContainerVerb)> act;
};

// A log's complete lines in a text view, and, when the log has ended, its end note after `gap`
// empty lines in the ink's secondary colour; the unfinished last line waits for its end.
void showLogLines(QPlainTextEdit *view, const std::deque<QString> &lines, const QString &end, int gap);

// The page's status fact: what a kept page takes in place as the runtime's status text moves.
QString containerStatusText(const DockerContainer &container, const Ct &texts);

QWidget *containerPage(const DockerContainer &container, ContainerDetail *detail, bool readOnly, bool busy,
                       bool shellOffered, ContainerMoreState &more, const Ct &texts, ContainerPageActions actions);

} // namespace containers
