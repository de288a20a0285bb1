#pragma once

#include "app/sessions/Uses.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

class QVBoxLayout;

namespace app {
class OpenVault;
class SessionTabs;
class TabLayouts;
class TerminalPane;
} // namespace app

namespace mobile {
class SheetBar;
}

namespace mobile::snippets {

// The phone's sheet that sends one command to several open sessions: compose the command and
// tick the panes (the pane it opened for ticked), review the command with the chosen panes and
// their environments, then the line and a carriage return to each chosen pane still open.
class BroadcastSheet final : public QWidget {
    Q_OBJECT

public:
    using Services = app::Uses<app::OpenVault, app::SessionTabs, app::TabLayouts>;
    using Close = std::function<void()>;

    BroadcastSheet(Services services, app::TerminalPane *pane, Close close, QWidget *parent = nullptr);

    // Every pane of every open tab, in tab order.
    std::vector<std::shared_ptr<app::TerminalPane>> openPanes() const;
    // The chosen panes still open, in the order chosen.
    std::vector<std::shared_ptr<app::TerminalPane>> chosen() const;
    const QString &command() const { return _command; }
    bool reviewing() const { return _review; }

    void setCommand(const QString &command);
    void toggle(const std::shared_ptr<app::TerminalPane> &pane);
    void review(bool on);
    void send();

private:
    void rebuild();
    QWidget *composeBody();
    QWidget *reviewBody();
    QWidget *bottomButton();
    QWidget *envLabel(const app::TerminalPane &pane) const;
    bool production(const app::TerminalPane &pane) const;

    Services _services;
    QString _language;
    Close _close;
    std::vector<std::weak_ptr<app::TerminalPane>> _chosen;
    QString _command;
    bool _review = false;
    QVBoxLayout *_column;
    SheetBar *_bar = nullptr;
    QWidget *_body = nullptr;
    QWidget *_button = nullptr;
};

// Opens the sheet over the context's window for the pane; completes once it has closed.
QCoro::Task<void> showBroadcastPhone(QWidget *context, BroadcastSheet::Services services, app::TerminalPane *pane);

} // namespace mobile::snippets
