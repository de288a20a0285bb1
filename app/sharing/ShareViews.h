#pragma once

#include "app/sharing/views/ShareBadge.h"
#include "terminal/view/TerminalView.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QHBoxLayout;

namespace terminal {
class ShareCursorsLayer;
class SharePointerArea;
class TerminalSession;
} // namespace terminal

namespace sharing {

class ShareHost;

// The mark beside a shared tab's title: the share glyph, up to three guests' circles and "+n".
// Empty (and without size) while none of its sessions is shared.
class ShareTabMark final : public QWidget {
    Q_OBJECT

public:
    using Sessions = std::function<std::vector<terminal::TerminalSession *>()>;
    // A colour as the widget resolves it when it paints.
    using Colour = std::function<QColor(const QWidget *)>;
    ShareTabMark(Sessions sessions, QString language, double size = 12, double gap = 6, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    // What it draws now: the guests' ids, and the rest beyond three.
    std::vector<QString> guestIds() const;
    int more() const;
    void refresh();
    // The mark's colour and the guests' ring colour; unset, the shared and field colours of the
    // desktop palette.
    void setColours(Colour mark, Colour ring);
    QColor colour() const;
    QColor ringColour() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Sessions _sessions;
    QString _language;
    double _size;
    double _gap;
    Colour _colour;
    Colour _ring;
    std::shared_ptr<ShareHost> _host;
    QMetaObject::Connection _hostWatch;
};

// The strip over a shared terminal: who types, who watches, the relay state, and the host's
// buttons. Hidden while the session has no live share.
class ShareBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 26;
    static constexpr int narrowBelow = 760;

    ShareBar(terminal::TerminalSession *session, QString language, std::function<void()> manage,
             QWidget *parent = nullptr);
    QString typingLine() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();

    QPointer<terminal::TerminalSession> _session;
    QString _language;
    std::function<void()> _manage;
    std::shared_ptr<ShareHost> _host;
    QMetaObject::Connection _hostWatch;
    QHBoxLayout *_row = nullptr;
    bool _narrow = false;
};

// Over the host's terminal of a shared session: reports the host's pointer cell to the share and
// draws the guests' pointers. Takes no input; shows nothing while the session is not shared.
class HostSharedTerminal final : public QWidget {
    Q_OBJECT

public:
    HostSharedTerminal(terminal::TerminalSession *session, terminal::TerminalView *view, QWidget *parent = nullptr);
    terminal::ShareCursorsLayer *layer() const { return _layer; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    QPointer<terminal::TerminalSession> _session;
    QPointer<terminal::TerminalView> _view;
    terminal::ShareCursorsLayer *_layer = nullptr;
    std::shared_ptr<ShareHost> _host;
    QMetaObject::Connection _hostWatch;
};

} // namespace sharing
