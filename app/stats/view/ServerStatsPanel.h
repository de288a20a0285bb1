#pragma once

// The live statistics of a terminal pane's host, in the desktop side panel's look or the phone
// panel's: waiting, a notice when reading failed or the system is not covered, and otherwise a
// scrolling page of CPU (figure, load and graph), memory, disks, network and uptime, with a
// details section behind "Show more". The page is made once per phase; each pass brings its blocks
// to the pass's figures in place. A thin view over its own ServerStatsModel, which it owns, tells
// whether it is shown, and disposes with itself.

#include "app/stats/view/StatsTexts.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace stats {

class CpuBlock;
class DiskBlock;
class MemoryBlock;
class NetworkBlock;
class ServerStatsModel;
class StatsDetails;
struct StatsLook;
enum class StatsPhase;

class ServerStatsPanel final : public QWidget {
    Q_OBJECT

public:
    // Takes the model over.
    ServerStatsPanel(ServerStatsModel *model, const QString &language, bool phone, QWidget *parent = nullptr);
    ~ServerStatsPanel() override;

    // Whether the details section is open: one switch for every stats panel of the app's run.
    static bool &moreOpen();
    ServerStatsModel &model() const { return *_model; }
    void toggleMore();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void scheduleRebuild();
    QWidget *waiting();
    QWidget *notice(const QString &message, const std::optional<QString> &detail, const QString &key);
    void buildReady();
    void fillReady();
    QWidget *stoppedRow(const StatsLook &look);
    // "Try again": on the phone a text button in the accent colour, tall enough to tap.
    QWidget *tryAgain(std::function<void()> action);

    ServerStatsModel *_model;
    Sst _sst;
    bool _phone;
    bool _rebuildDue = false;
    QVBoxLayout *_outer;
    QWidget *_body = nullptr;
    std::optional<StatsPhase> _bodyPhase;
    QScrollArea *_scroll = nullptr;
    // The page's blocks, made with it and filled on each pass.
    QWidget *_stopped = nullptr;
    CpuBlock *_cpu = nullptr;
    MemoryBlock *_memory = nullptr;
    DiskBlock *_disks = nullptr;
    NetworkBlock *_network = nullptr;
    QLabel *_uptime = nullptr;
    QWidget *_toggle = nullptr;
    std::function<void(bool)> _turnChevron;
    QWidget *_reveal = nullptr; // the details section's reveal
    StatsDetails *_details = nullptr;
};

} // namespace stats
