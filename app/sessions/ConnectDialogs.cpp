#include "app/sessions/ConnectDialogs.h"

#include "app/kit/Dialogs.h"
#include "data/ServerText.h"

namespace app {

using appdata::shownFromServer;
namespace dialogs = kit::dialogs;

QString restoreTabsTitle(const QStringList &names)
{
    return QStringLiteral("Open the %1 tabs from last time?").arg(names.size());
}

QString restoreTabsMessage(const QStringList &names)
{
    QStringList lines;
    for (int i = 0; i < names.size() && i < 8; ++i) lines << QStringLiteral("\u2009\u25A2  ") + names[i];
    if (names.size() > 8) lines << QStringLiteral("and %1 more").arg(names.size() - 8);
    lines << QString() << QStringLiteral("Each server connects again with its saved login.");
    return lines.join(QLatin1Char('\n'));
}

QString agentUseMessage(const QString &detail, const QString &keyLabel, const QString &requester)
{
    const QString who = QStringLiteral("%1 asks to sign with the key %2.")
                            .arg(shownFromServer(requester).trimmed(), shownFromServer(keyLabel).trimmed());
    const QString what = shownFromServer(detail).trimmed();
    return what.isEmpty() ? who : what + QStringLiteral("\n\n") + who;
}

QCoro::Task<bool> DialogAsker::askHostKey(terminal::HostKeyQuestion question, bool changed)
{
    if (!canAsk()) co_return false;
    const dialogs::HostKeyAsk ask{shownFromServer(question.host), question.port, shownFromServer(question.algorithm),
                                  shownFromServer(question.fingerprint), _language ? _language() : QString()};
    co_return co_await dialogs::askHostKey(_window(), ask, changed, std::nullopt, _keyHelp);
}

QCoro::Task<bool> DialogAsker::askChangedHostKey(terminal::HostKeyQuestion question, vault::KnownHost saved)
{
    if (!canAsk()) co_return false;
    const dialogs::HostKeyAsk ask{shownFromServer(question.host), question.port, shownFromServer(question.algorithm),
                                  shownFromServer(question.fingerprint), _language ? _language() : QString()};
    const dialogs::SavedKey kept{shownFromServer(saved.algorithm), shownFromServer(saved.fingerprint)};
    co_return co_await dialogs::askHostKey(_window(), ask, true, kept, _keyHelp);
}

namespace {

// The server's texts with control and bidi characters removed.
dialogs::PromptAsk promptAskOf(const terminal::PromptQuestion &question)
{
    dialogs::PromptAsk ask;
    ask.name = shownFromServer(question.name).trimmed();
    ask.instructions = shownFromServer(question.instructions).trimmed();
    for (const auto &item : question.prompts)
        ask.prompts.push_back({shownFromServer(QString::fromStdString(item.prompt)).trimmed(), item.echo});
    ask.origin = shownFromServer(question.origin);
    ask.viaJump = question.viaJump;
    return ask;
}

} // namespace

QCoro::Task<std::optional<QStringList>> DialogAsker::askPrompts(terminal::PromptQuestion question)
{
    if (!canAsk()) co_return std::nullopt;
    dialogs::PromptAsk ask = promptAskOf(question);
    ask.language = _language ? _language() : QString();
    co_return co_await dialogs::askPrompts(_window(), ask);
}

QCoro::Task<std::optional<ConnectAsker::KeptAnswers>> DialogAsker::askPasswordToKeep(terminal::PromptQuestion question,
                                                                                     QString note)
{
    if (!canAsk()) co_return std::nullopt;
    dialogs::PromptAsk ask = promptAskOf(question);
    ask.rememberNote = note;
    ask.language = _language ? _language() : QString();
    const auto reply = co_await dialogs::askPromptsToKeep(_window(), std::move(ask));
    if (!reply) co_return std::nullopt;
    co_return KeptAnswers{reply->answers, reply->remember};
}

QCoro::Task<bool> DialogAsker::askBeforeInput(QString title, QString text, QStringList lines, QString confirm)
{
    if (!canAsk()) co_return false;
    const QString shown = shownFromServer(text);
    co_return co_await dialogs::askBeforeInput(_window(), title, shown, lines, confirm);
}

QCoro::Task<bool> DialogAsker::askTelnet(QString hostTitle)
{
    if (!canAsk()) co_return false;
    const auto connectWithoutEncryption = QStringLiteral("Connect without encryption?");
    const QString message =
        QStringLiteral("Telnet sends everything to %1 as plain text, passwords included.").arg(hostTitle);
    const auto connectLabel = QStringLiteral("Connect");
    co_return co_await dialogs::askYesNo(_window(), connectWithoutEncryption, message, connectLabel,
                                         dialogs::Danger::yes);
}

QCoro::Task<bool> DialogAsker::askRestoreTabs(QStringList names)
{
    if (!canAsk()) co_return false;
    const QString title = restoreTabsTitle(names);
    const QString message = restoreTabsMessage(names);
    const auto openTabs = QStringLiteral("Open tabs");
    co_return co_await dialogs::askYesNo(_window(), title, message, openTabs);
}

QCoro::Task<bool> DialogAsker::askAgentUse(QString detail, QString keyLabel, QString requester)
{
    if (!canAsk()) co_return false;
    // The request waits on this answer: the dialog is not dismissed, and only Allow allows.
    const auto allowUseOfYourKey = QStringLiteral("Allow use of your key?");
    const QString message = agentUseMessage(detail, keyLabel, requester);
    const auto deny = QStringLiteral("Deny");
    const auto allow = QStringLiteral("Allow");
    co_return co_await dialogs::askRequired(_window(), allowUseOfYourKey, message, deny, allow, dialogs::Danger::yes);
}

void DialogAsker::showAgentNotice(QString text)
{
    if (!canAsk()) return;
    // Nothing waits on it: the notice stays until the user closes it.
    dialogs::tell(_window(), QStringLiteral("SSH agent"), shownFromServer(text));
}

} // namespace app
