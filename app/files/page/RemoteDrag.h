#pragma once

// Drag and drop with the desktop over the host's "quorvane/files" channel: the drop zones that
// take files dragged in from the file manager (the terminal's files panels), and dragging
// remote items out as files that the app writes when the receiver asks for them.

#include "app/channels/StandardCodec.h"
#include "app/kit/ExtensionPoint.h"
#include "app/sessions/Uses.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace app {
class SessionTabs;
class TabLayouts;
class ToolConnections;
} // namespace app
namespace channels {
class BinaryMessenger;
}

namespace files {

// A place that takes files dragged in from the desktop.
class RemoteDropZone {
public:
    virtual ~RemoteDropZone() = default;
    // Whether the window point lies on this zone and the zone can take files now.
    virtual bool hits(QPointF point) = 0;
    // Shows where files would land, or stops showing it (none).
    virtual void dragOver(std::optional<QPointF> point) = 0;
    // Takes the dropped paths; completes when they have been dealt with.
    virtual QCoro::Task<void> dropped(QStringList paths, QPointF point) = 0;
};

// The registered drop zones, for the whole process.
class RemoteDropZones final {
public:
    static RemoteDropZones &instance();

    // A zone adds itself when it is made and removes itself when it goes away.
    void add(RemoteDropZone *zone);
    void remove(RemoteDropZone *zone);
    // The last registered zone that says it hits the point.
    RemoteDropZone *at(QPointF point) const;
    // Routes one call of the host; true when a zone took it. A drop completes after the zone's.
    QCoro::Task<bool> route(channels::MethodCall call);

    // The point of a call's arguments: a map with numbers x and y.
    static std::optional<QPointF> pointOf(const QVariant &arguments);

private:
    void hover(RemoteDropZone *zone, std::optional<QPointF> point);

    std::vector<RemoteDropZone *> _zones;
    RemoteDropZone *_hover = nullptr;
};

// Writes the index-th promised item of a drag so that it ends up at target; true when it is there.
using PromiseKeeper = std::function<QCoro::Task<bool>(int index, QString target, QString name)>;

// The promises of drags out of the window, for the whole process: at most 32 are kept.
class DragOut final {
public:
    static constexpr int kMaxKeepers = 32;
    static DragOut &instance();

    // The channel's messenger, set by the page that serves the channel (none in tests).
    void setMessenger(channels::BinaryMessenger *messenger);

    qint64 promise(PromiseKeeper keeper);
    // Asks the host to begin dragging the named items; true when the drag began.
    QCoro::Task<bool> start(QList<bool> dirs, qint64 id, QStringList names);
    // Answers the host's "writePromise".
    QCoro::Task<bool> keep(QVariant arguments);
    // Raises the app's main window (a question about a dragged-out file must be seen).
    void bringToFront();

private:
    QPointer<channels::BinaryMessenger> _messenger;
    std::map<qint64, PromiseKeeper> _keepers; // ids grow, so the first is the oldest
    qint64 _next = 0;
};

// What a drop from the desktop uses of the open vault: the page or tab in front, the question
// before an upload to a production server, the upload's connection and transfer queue, the lock.
using DropServices = app::Uses<app::SessionTabs, app::TabLayouts, app::ToolConnections>;

// What the files channel's handler hands to the terminal's uploads (the files join fills it):
// while a terminal tab is in front the desktop's file drags go to `fromFinder`; unfilled, the
// drop zones get them. `clearHover` clears the terminal pane that shows a drop.
class TerminalDrops {
public:
    virtual ~TerminalDrops() = default;
    virtual QCoro::Task<void> fromFinder(DropServices services, channels::MethodCall call) = 0;
    virtual void clearHover() = 0;
};
kit::ExtensionPoint<TerminalDrops> &terminalDrops();

} // namespace files
