#pragma once

// Keeps one long-lived server loop running only while its owner wants it, the owner's view is
// visible and the application is on screen, and stops it otherwise. It holds no connection: the
// owner's start callback starts a run and returns its id, the stop callback cancels one. Old
// runs are told from the active one by id (ended()).

#include <QMetaObject>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

namespace stats {

// The application is on screen: its state was not reported yet, or it is active or inactive;
// also when no GUI application runs.
bool appOnScreen();

class LiveRun final : public QObject {
    Q_OBJECT

public:
    using Start = std::function<std::optional<uint64_t>()>;
    using Stop = std::function<void(uint64_t)>;

    LiveRun(Start start, Stop stop, QObject *parent = nullptr);
    ~LiveRun() override;
    LiveRun(const LiveRun &) = delete;
    LiveRun &operator=(const LiveRun &) = delete;

    // The owner wants the loop (only dispose() unwants it); listens to the application's state
    // from the first call on.
    void want();
    void setVisible(bool visible);
    void setShown(bool shown);
    // Starts or stops the run by the rule: active when wanted, visible and shown.
    void check();
    // The owner's run finished: true (and no run is active any more) when it was the active one.
    bool ended(uint64_t runId);
    // Stops the active run and checks again, so a wanted loop starts afresh.
    void restart();
    // Unwants the loop, stops an active run, stops listening.
    void dispose();

    std::optional<uint64_t> runId() const { return _runId; }
    bool wanted() const { return _want; }
    bool visible() const { return _visible; }
    bool shown() const { return _shown; }

private:
    Start _start;
    Stop _stop;
    std::optional<uint64_t> _runId;
    bool _want = false;
    bool _visible = true;
    bool _shown;
    QMetaObject::Connection _lifecycle;
    bool _listening = false;
};

} // namespace stats
