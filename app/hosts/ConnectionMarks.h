#pragma once

#include "app/sessions/Guarded.h"
#include "app/sessions/SessionTabs.h"

#include <QColor>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

namespace hosts {

// Whether a host has a terminal open right now.
enum class HostLink { none, connected, reconnecting };

// The mark of a host from the tabs of every window: connected as soon as one of its panes is;
// reconnecting while one connects or waits for its next attempt; none otherwise (local panes,
// reconnections that gave up or were stopped do not count).
HostLink hostLinkOf(const app::SessionTabs &tabs, const QString &hostId);

// A host's icon with the dot of its mark at the lower right, cut out of the surface behind it by
// a ring. `size` is the dot's unit: ring size/5, diameter size + 2 x size/5.
class HostLinkDot final : public QWidget {
    Q_OBJECT

public:
    HostLinkDot(HostLink link, std::function<QColor()> ringColor, std::function<QColor()> color, QWidget *child,
                double size, bool tooltip, const QString &language, QWidget *parent = nullptr);

    HostLink link() const { return _link; }
    QString text() const { return _text; }
    // The dot's box in this widget's coordinates.
    QRectF dotRect() const;
    QColor color() const { return _color(); }
    QColor ringColor() const;
    double ringWidth() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    HostLink _link;
    std::function<QColor()> _ringColor;
    std::function<QColor()> _color;
    QWidget *_child;
    double _size;
    QString _text;
    QWidget *_overlay = nullptr;
};

// Follows a host's mark live: listens to the tabs and to the sessions of the host's panes
// and shows its child alone or inside a HostLinkDot.
class HostLinkIcon final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        std::function<QColor()> ringColor;
        std::optional<QColor> connectedColor;    // default: the palette's good colour
        std::optional<QColor> reconnectingColor; // default: the palette's warning colour
        double size = 8;
        bool tooltip = true;
    };

    HostLinkIcon(app::SessionTabs &tabs, const QString &hostId, QWidget *child, Options options,
                 QWidget *parent = nullptr);

    HostLink link() const { return _link; }
    HostLinkDot *dot() const { return _dot; }

private:
    void refresh();
    void listenToSessions();
    app::Guarded<app::SessionTabs> _tabs;
    QString _hostId;
    QWidget *_child;
    Options _options;
    HostLink _link = HostLink::none;
    HostLinkDot *_dot = nullptr;
    bool _built = false;
    QSet<const QObject *> _sessions;
};

} // namespace hosts
