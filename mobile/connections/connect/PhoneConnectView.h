#pragma once

#include "app/connections/views/ConnectCurtain.h"
#include "app/connections/views/ConnectParts.h"
#include "app/kit/T.h"
#include "app/sessions/Guarded.h"

#include <QWidget>

#include <functional>

namespace app {
class TerminalTab;
class TerminalPane;
} // namespace app

namespace mobile::connections {

// The phone's connect view under the curtain of the terminal page: the server tile, the name and
// address or the failure's words, the route and, for SSH, the steps; the log with copy and help;
// large buttons at the bottom: Cancel while connecting, Try again, Close and Edit server after a
// failure. Its colours come from the page palette's text colour.
class PhoneConnectView final : public QWidget {
    Q_OBJECT

public:
    PhoneConnectView(::connections::ConnectServices services, app::TerminalTab &tab, app::TerminalPane &pane,
                     const kit::Palette &palette, QColor background, std::function<void()> onClose,
                     std::function<void()> onEdit, QWidget *parent = nullptr);

    // The view's colour roles: text, and that colour at 0.62, 0.42 and 0.3 for muted, faint and
    // line.
    static ::connections::ConnectColors colorsOf(const kit::Palette &palette);
    // The text colour at 0.16 on the dark palette, 0.09 on the light one.
    static QColor tintOf(const kit::Palette &palette);
    void refresh();
    bool logShown() const { return _showLog; }
    QString helpAddress() const { return _help; }
    ::connections::ConnectStepList *steps() const { return _steps; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void copyLog();
    bool paneAlive() const;

    app::Guarded<app::SessionTabs> _tabs;
    app::OpenVault &_vault;
    app::Openers &_openers;
    app::TerminalTab *_tab;
    app::TerminalPane *_pane;
    const kit::Palette &_palette;
    QColor _background;
    ::connections::ConnectColors _colors;
    QString _language;
    bool _showLog = false;
    QString _help;
    bool _canEdit;

    QWidget *_name;
    QWidget *_address;
    QWidget *_errorTitle;
    QWidget *_errorHint;
    QWidget *_errorPlace;
    ::connections::ConnectRoute *_route;
    ::connections::ConnectStepList *_steps;
    QWidget *_logToggle;
    QWidget *_help_;
    ::connections::ConnectLog *_log;
    QWidget *_cancel;
    QWidget *_retry;
    QWidget *_failedRow;
};

// The connect curtain of the phone terminal page over a pane: the phone connect view keyed by the
// pane's session, with the page's palette, background and actions.
::connections::ConnectCurtain *phoneConnectCurtain(::connections::ConnectServices services, app::TerminalTab &tab,
                                                   app::TerminalPane &pane, const kit::Palette &palette,
                                                   QColor background, std::function<void()> onClose,
                                                   std::function<void()> onEdit);

} // namespace mobile::connections
