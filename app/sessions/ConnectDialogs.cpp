#include "app/sessions/ConnectDialogs.h"

#include "app/kit/Dialogs.h"
#include "app/sessions/AskTexts.h"
#include "data/ServerText.h"
#include "l10n/gen/Texts.h"

namespace app {

using appdata::shownFromServer;
namespace dialogs = kit::dialogs;

QString restoreTabsTitle(const QStringList &names, const QString &language)
{
    return l10n::PT(language).restoreAsk(QString::number(names.size()));
}

QString restoreTabsMessage(const QStringList &names, const QString &language)
{
    const l10n::PT t(language);
    QStringList lines;
    for (int i = 0; i < names.size() && i < 8; ++i) lines << QStringLiteral("\u2009\u25A2  ") + names[i];
    if (names.size() > 8) lines << t.andMore(QString::number(names.size() - 8));
    lines << QString() << t.restoreAskText();
    return lines.join(QLatin1Char('\n'));
}

QString agentUseMessage(const QString &detail, const QString &keyLabel, const QString &requester,
                        const QString &language)
{
    const QString who = AskTexts(language).t(QStringLiteral("agentText"),
                                             {{QStringLiteral("server"), shownFromServer(requester).trimmed()},
                                              {QStringLiteral("key"), shownFromServer(keyLabel).trimmed()}});
    const QString what = shownFromServer(detail).trimmed();
    return what.isEmpty() ? who : who + QStringLiteral("\n\n") + what;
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

QString DialogAsker::language() const { return _language ? _language() : QStringLiteral("en"); }

QCoro::Task<bool> DialogAsker::askTelnet(QString hostTitle)
{
    if (!canAsk()) co_return false;
    const AskTexts t(language());
    const QString title = t.t(QStringLiteral("telnetTitle"));
    const QString message = t.t(QStringLiteral("telnetText"), {{QStringLiteral("name"), hostTitle}});
    const QString connect = t.t(QStringLiteral("telnetConnect"));
    co_return co_await dialogs::askYesNo(_window(), title, message, connect, dialogs::Danger::yes);
}

QCoro::Task<bool> DialogAsker::askRestoreTabs(QStringList names)
{
    if (!canAsk()) co_return false;
    const QString shown = language();
    const l10n::PT t(shown);
    const QString title = restoreTabsTitle(names, shown);
    const QString message = restoreTabsMessage(names, shown);
    const QString open = t.restoreOpen();
    const QString notNow = t.notNow();
    co_return co_await dialogs::askYesNo(_window(), title, message, open, dialogs::Danger::no, notNow);
}

QCoro::Task<bool> DialogAsker::askAgentUse(QString detail, QString keyLabel, QString requester)
{
    if (!canAsk()) co_return false;
    // The request waits on this answer: the dialog is not dismissed, and only Allow allows.
    const AskTexts t(language());
    const QString title = t.t(QStringLiteral("agentTitle"));
    const QString message = agentUseMessage(detail, keyLabel, requester, language());
    const QString deny = t.t(QStringLiteral("agentDeny"));
    const QString allow = t.t(QStringLiteral("agentAllow"));
    co_return co_await dialogs::askRequired(_window(), title, message, deny, allow, dialogs::Danger::yes);
}

void DialogAsker::showAgentNotice(QString text)
{
    if (!canAsk()) return;
    // Nothing waits on it: the notice stays until the user closes it.
    dialogs::tell(_window(), AskTexts(language()).t(QStringLiteral("agentNotice")), shownFromServer(text));
}

} // namespace app
