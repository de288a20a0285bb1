#pragma once

#include "app/sessions/Uses.h"
#include "mobile/connections/history/PanelHistoryPage.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace app {
class OpenVault;
class Openers;
class SessionTabs;
class TabLayouts;
class TerminalLook;
class TerminalTab;
class ToolConnections;
} // namespace app

namespace mobile {
class TextBlock;
}

namespace mobile::term {

class TerminalPanelRoute;

using PanelServices =
    app::Uses<app::OpenVault, app::SessionTabs, app::Openers, app::TerminalLook, app::ToolConnections, app::TabLayouts>;

// The phone's tool sheet of one terminal tab ("panel"): a header with the page's title, the
// server line and "Done", a row of segments (one per page present for the focused pane), a
// hairline and the chosen page. The choice is stored on the tab, so the panel reopens on it;
// pages that need SSH give way to Commands while the focused pane is not on SSH. A horizontal
// drag that no control claims, or one from the 20-wide left edge, moves the panel.
class TerminalPanel final : public QWidget, public TerminalPanelHost {
    Q_OBJECT

public:
    TerminalPanel(PanelServices services, app::TerminalTab &tab, TerminalPanelRoute &route,
                  std::function<void(const QString &)> paste, std::function<void(const QString &)> run,
                  QWidget *parent = nullptr);

    // The page shown (the tab's choice after the fallback) and the page widget.
    int page() const { return _shown; }
    QWidget *pageView() const { return _pageView; }
    bool dragging() const { return _dragging; }

    void choose(int index);
    void close() override;

    // The drag as the gesture reports it: distances in pixels, velocity in pixels per second.
    void dragBegin();
    void dragMove(double dx);
    void dragFinish(double velocityX);
    void dragCancel();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool tabAlive() const;
    bool ssh() const;
    void refresh();
    QWidget *makePage(int index);
    bool pointerPress(QPoint global, ulong time);
    bool pointerMove(QPoint global, ulong time);
    bool pointerRelease(QPoint global, ulong time);

    PanelServices _services;
    app::TerminalTab *_tab;
    QPointer<TerminalPanelRoute> _route;
    std::function<void(const QString &)> _paste, _run;
    TextBlock *_title = nullptr;
    TextBlock *_server = nullptr;
    QWidget *_segments = nullptr;
    QVBoxLayout *_column = nullptr;
    QWidget *_edge = nullptr;
    QPointer<QWidget> _pageView;
    int _shown = -1;
    const void *_pageKey = nullptr;
    QString _segmentsShown;
    bool _dragging = false;
    // The pointer's track while it may become a horizontal drag.
    bool _tracking = false;
    QPoint _pressAt, _lastAt;
    ulong _lastTime = 0;
    double _velocity = 0;
};

// Opens the panel of the tab over the context's window, on the page given (stored on the tab) or
// the one shown last; does nothing while a panel is open. The route closes by itself; null when
// nothing was opened.
TerminalPanelRoute *openTerminalPanel(QWidget *context, PanelServices services, app::TerminalTab &tab,
                                      std::function<void(const QString &)> paste,
                                      std::function<void(const QString &)> run, std::optional<int> page = std::nullopt);
// A panel route is up.
bool terminalPanelOpen();

} // namespace mobile::term
