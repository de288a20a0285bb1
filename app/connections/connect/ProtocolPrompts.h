#pragma once

#include "app/sessions/ConnectDelegates.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

namespace connections {

// "Allow use of your key?": true only for Allow; a dialog closed without an answer is a refusal.
// The server's texts are shown without controls.
QCoro::Task<bool> askAgentUse(QWidget *context, QString language, QString detail, QString keyName, QString server);
// "Connect without encryption?" before a Telnet connection: true for Connect.
QCoro::Task<bool> askTelnetWarning(QWidget *context, QString language, QString name);
// The passing notice that a forwarded key signed: one at a time across the app, for 4 s, at the
// top right of the context's window. Without a window nothing shows.
void showAgentNotice(QWidget *context, const QString &text);
// The notice on screen now, if any.
QWidget *currentAgentNotice();
constexpr int agentNoticeMs = 4000;

// The controller's questions in the window in front: the connection prompts of this area, the
// kit's dialogs for the rest; the changed key's "Help" opens the help page about server keys in
// the current language through helpOpener. Without a window every question is refused. In the
// phone's shell the confirmation before input is the phone's own alert.
class PromptAsker final : public app::ConnectAsker {
public:
    PromptAsker(std::function<QWidget *()> window, std::function<QString()> language, bool phone = false);
    bool canAsk() const override;
    QCoro::Task<bool> askHostKey(terminal::HostKeyQuestion question, bool changed) override;
    QCoro::Task<bool> askChangedHostKey(terminal::HostKeyQuestion question, vault::KnownHost saved) override;
    QCoro::Task<std::optional<QStringList>> askPrompts(terminal::PromptQuestion question) override;
    QCoro::Task<std::optional<KeptAnswers>> askPasswordToKeep(terminal::PromptQuestion question, QString note) override;
    QCoro::Task<bool> askBeforeInput(QString title, QString text, QStringList lines, QString confirm) override;
    QCoro::Task<bool> askTelnet(QString hostTitle) override;
    QCoro::Task<bool> askRestoreTabs(QStringList names) override;
    QCoro::Task<bool> askAgentUse(QString detail, QString keyLabel, QString requester) override;
    void showAgentNotice(QString text) override;

private:
    std::function<QWidget *()> _window;
    std::function<QString()> _language;
    std::shared_ptr<app::ConnectAsker> _dialogs;
    bool _phone = false;
};

} // namespace connections
