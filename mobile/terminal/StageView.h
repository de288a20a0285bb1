#pragma once

#include "app/sessions/Guarded.h"
#include "app/sessions/Uses.h"
#include "mobile/terminal/PageChrome.h"

#include <QWidget>

class QLineEdit;

namespace app {
class Openers;
class OpenVault;
class SessionTabs;
class TerminalPane;
class TerminalTab;
} // namespace app

namespace mobile::term {

// In place of the connect curtain while a pane of an SSH host waits for a login ("Login
// needed"): the user name and password, and Connect, which replaces the waiting pane with a new
// one in the same tab that connects with them. The login lives only in the fields until then.
class StageView final : public QWidget {
    Q_OBJECT

public:
    using Services = app::Uses<app::OpenVault, app::SessionTabs, app::Openers>;

    StageView(Services services, app::TerminalTab &tab, app::TerminalPane &pane, const PageChrome &chrome,
              QWidget *parent = nullptr);
    QLineEdit *userField() const { return _user; }
    QLineEdit *passwordField() const { return _password; }
    void connectNow();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    app::Guarded<app::SessionTabs> _tabs;
    app::Openers &_openers;
    app::TerminalTab *_tab;
    app::TerminalPane *_pane;
    QColor _background;
    QLineEdit *_user;
    QLineEdit *_password;
};

} // namespace mobile::term
