#pragma once

// Typing one command into several open sessions: the dialog's compose step (the command and the
// open panes to tick) and its review step (the command, the chosen panes with their environment,
// how many are production, the command check's warning), then the line and a carriage return to
// each chosen pane that is connected and not at a password prompt (through sendCommandToAll).

#include "app/sessions/Uses.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace app {
class OpenVault;
class SessionTabs;
class TabLayouts;
class TerminalPane;
} // namespace app
namespace kit {
class ButtonFrame;
class KitLabel;
} // namespace kit

namespace snippets {

using BroadcastServices = app::Uses<app::OpenVault, app::SessionTabs, app::TabLayouts>;

class BroadcastDialog final : public QWidget {
    Q_OBJECT

public:
    explicit BroadcastDialog(BroadcastServices services, QWidget *parent = nullptr);

    // Every pane of every open tab, in tab order.
    std::vector<std::shared_ptr<app::TerminalPane>> openPanes() const;
    void setCommand(const QString &command);
    void choose(const std::shared_ptr<app::TerminalPane> &pane, bool chosen);
    void review(bool on);
    // Sends to the chosen panes that can take the line, then closes the dialog.
    void send();
    // The command check's warning line for the command, or empty.
    QString warning() const { return _warning; }
    // A production pane is chosen, or the command has a warning: the send button is red.
    bool alarm() const;
    QString title() const;
    std::vector<QWidget *> actions() const;
    void setTitleLabel(kit::KitLabel *label);

private:
    void rebuild();
    QWidget *composeStep();
    QWidget *reviewStep();
    int productionCount() const;

    BroadcastServices _services;
    QString _command;
    QString _warning;
    kit::KitLabel *_warningLabel = nullptr;
    std::vector<std::weak_ptr<app::TerminalPane>> _chosen;
    bool _review = false;
    QWidget *_body = nullptr;
    kit::ButtonFrame *_back = nullptr;
    kit::ButtonFrame *_next = nullptr;
    QPointer<kit::KitLabel> _titleLabel;
};

// Opens the dialog over the context and returns at once.
void showBroadcast(QWidget *context, BroadcastServices services);

} // namespace snippets
