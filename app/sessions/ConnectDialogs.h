#pragma once

#include "app/sessions/ConnectDelegates.h"

#include <QWidget>

#include <functional>

namespace app {

// The controller's dialogs: the kit's connection and standard dialogs over the window that
// `window` gives (the window in front), with the server's texts cleaned of controls. Without a
// window nothing is asked and every answer is no.
class DialogAsker final : public ConnectAsker {
public:
    // keyHelp opens the help page about server keys (the changed key's "Help"); language gives
    // the app's language for the connection questions (none: the window's locale).
    explicit DialogAsker(std::function<QWidget *()> window, std::function<void()> keyHelp = {},
                         std::function<QString()> language = {})
        : _window(std::move(window)), _keyHelp(std::move(keyHelp)), _language(std::move(language))
    { }
    bool canAsk() const override { return _window && _window(); }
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
    QString language() const;

    std::function<QWidget *()> _window;
    std::function<void()> _keyHelp;
    std::function<QString()> _language;
};

// "Open the {n} tabs from last time?": its message, the first eight names, then "and {n} more",
// in a language of the app.
QString restoreTabsTitle(const QStringList &names, const QString &language);
QString restoreTabsMessage(const QStringList &names, const QString &language);
// The message of "Allow use of your key?": who asks with which key, then what is to be signed.
QString agentUseMessage(const QString &detail, const QString &keyLabel, const QString &requester,
                        const QString &language);

} // namespace app
