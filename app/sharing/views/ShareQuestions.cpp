#include "app/sharing/views/ShareQuestions.h"

#include "app/kit/Dialogs.h"
#include "app/sharing/service/ShareState.h"
#include "app/sharing/service/ShareText.h"
#include "data/sharing/ShareHost.h"

#include <QStringList>

#include <set>

namespace sharing {
namespace {

std::set<QString> &askedControl()
{
    static std::set<QString> open;
    return open;
}

} // namespace

QCoro::Task<void> askControlPopup(QWidget *context, std::shared_ptr<ShareHost> host, QString guestId)
{
    if (!context || !host) co_return;
    if (!askedControl().insert(guestId).second) co_return;
    struct Release {
        QString id;
        ~Release() { askedControl().erase(id); }
    } release{guestId};
    const ShareText t(shareLanguage());
    const auto g = guestById(host->guests(), guestId);
    const QString title = t.asksControl(g ? guestName(*g) : QString());
    const QString text = t.t(QStringLiteral("giveControlText"));
    const QString yes = t.t(QStringLiteral("giveControl"));
    const bool give = co_await kit::dialogs::askYesNo(context, title, text, yes);
    if (!guestById(host->asking(), guestId)) co_return;
    if (give) host->grant(guestId);
    else host->decline(guestId);
}

QCoro::Task<bool> askGuestCommand(QWidget *context, GuestCommand command, AskBeforeInput ask)
{
    if (!context) co_return false;
    const ShareText t(shareLanguage());
    QStringList lines;
    if (command.risk) lines << *command.risk;
    else lines << t.t(QStringLiteral("guestCommandDetail"));
    if (command.unknownPrompt) lines << t.t(QStringLiteral("guestRowDetail"));
    const QString title = t.guestWantsToRun(command.name);
    const QString run = t.t(QStringLiteral("runIt"));
    if (!ask) ask = &kit::dialogs::askBeforeInput;
    const bool yes = co_await ask(context, title, command.line, lines, run);
    co_return yes;
}

ShareHost::OnCommand guestCommandQuestion(std::function<QWidget *()> front, AskBeforeInput ask)
{
    return [front = std::move(front), ask = std::move(ask)](GuestCommand command) -> QCoro::Task<bool> {
        QWidget *where = front ? front() : nullptr;
        if (!where) co_return false;
        const bool yes = co_await askGuestCommand(where, std::move(command), ask);
        co_return yes;
    };
}

QCoro::Task<bool> mayCloseShared(QWidget *context, std::vector<terminal::TerminalSession *> sessions)
{
    int watching = 0;
    for (terminal::TerminalSession *session : sessions)
        if (auto host = ShareHost::of(session); host && host->live()) watching += guestsInsideCount(*host);
    if (watching == 0) co_return true;
    const ShareText t(shareLanguage());
    const QString title = t.closeWatchedTitle(watching);
    const QString text = t.t(QStringLiteral("closeWatchedText"));
    const QString close = t.t(QStringLiteral("close"));
    const bool yes = co_await kit::dialogs::askYesNo(context, title, text, close, kit::dialogs::Danger::yes);
    co_return yes;
}

} // namespace sharing
