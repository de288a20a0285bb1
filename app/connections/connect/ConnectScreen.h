#pragma once

#include "app/connections/views/ConnectParts.h"
#include "app/sessions/Guarded.h"

#include <QUrl>
#include <QWidget>

#include <functional>

namespace app {
class TerminalTab;
class TerminalPane;
} // namespace app
namespace kit {
class ButtonFrame;
class ElidedText;
class Field;
class KitLabel;
} // namespace kit

namespace connections {

// The desktop connect screen that the curtain shows over a pane: the server, the route and the
// steps while connecting, the sign-in form while the controller waits for a user name, and after
// a failure its explanation with the log, help and the next actions. It follows the session.
class ConnectScreen final : public QWidget {
    Q_OBJECT

public:
    ConnectScreen(ConnectServices services, app::TerminalTab &tab, app::TerminalPane &pane, QWidget *parent = nullptr);

    // Follows the session and the space offered.
    void refresh();
    bool roomy() const;
    bool signInShown() const;
    bool logShown() const { return _showLog; }
    ConnectStepList *steps() const { return _steps; }
    ConnectRoute *route() const { return _route; }
    QString helpAddress() const { return _help; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void copyLog();
    void signIn();
    void editServer();
    bool paneAlive() const;

    app::Guarded<app::SessionTabs> _tabs;
    app::OpenVault &_vault;
    app::Openers &_openers;
    app::TerminalTab *_tab;
    app::TerminalPane *_pane;
    QString _language;
    bool _showLog = false;
    QString _user;
    QString _password;
    QString _help;

    QWidget *_column;
    QWidget *_tile;
    kit::ElidedText *_name;
    kit::ElidedText *_address;
    kit::KitLabel *_errorTitle;
    kit::KitLabel *_errorHint;
    kit::ElidedText *_errorPlace;
    ConnectRoute *_route;
    ConnectStepList *_steps;
    QWidget *_form;
    kit::Field *_userField;
    kit::Field *_passwordField;
    QWidget *_logRow;
    kit::ButtonFrame *_logToggle;
    kit::ButtonFrame *_helpButton;
    ConnectLog *_log;
    kit::ButtonFrame *_cancel;
    kit::ButtonFrame *_close;
    kit::ButtonFrame *_edit;
    kit::ButtonFrame *_retry;
};

} // namespace connections
