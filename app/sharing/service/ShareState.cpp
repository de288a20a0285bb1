#include "app/sharing/service/ShareState.h"

#include "app/diagnostics/service/LocalNotify.h"
#include "app/enrolment/service/SecretClipboard.h"
#include "app/sharing/service/ShareText.h"
#include "data/LanguageSettings.h"
#include "data/sharing/ShareHost.h"

#include <QGuiApplication>

namespace sharing {

QString shareLanguage() { return l10n::LanguageSettings::inForce(); }

std::optional<QString> shareBlocker(const QString &language, bool hasHost, bool linked)
{
    const ShareText t(language);
    if (!hasHost) return t.t(QStringLiteral("onlySsh"));
    if (!linked) return t.t(QStringLiteral("signInToShare"));
    return std::nullopt;
}

std::shared_ptr<ShareHost> shareOfSessions(const std::vector<terminal::TerminalSession *> &sessions)
{
    for (terminal::TerminalSession *session : sessions)
        if (auto host = ShareHost::of(session); host && host->live()) return host;
    return nullptr;
}

std::vector<wire::ShareGuest> guestsInsideOnline(const ShareHost &host)
{
    std::vector<wire::ShareGuest> out;
    for (const auto &g : host.inside())
        if (g.online) out.push_back(g);
    return out;
}

int guestsInsideCount(const ShareHost &host) { return int(guestsInsideOnline(host).size()); }

std::optional<wire::ShareGuest> guestById(const std::vector<wire::ShareGuest> &list, const QString &id)
{
    for (const auto &g : list)
        if (QString::fromStdString(g.id) == id) return g;
    return std::nullopt;
}

QString guestName(const wire::ShareGuest &guest) { return QString::fromStdString(guest.name); }

void notifyKnock(const wire::ShareGuest &guest)
{
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) return;
    const ShareText t(shareLanguage());
    diagnostics::AppNotice notice;
    notice.id = QStringLiteral("share:") + QString::fromStdString(guest.id);
    notice.title = t.knockTitle(guestName(guest));
    notice.body = t.t(QStringLiteral("knockBody"));
    notice.category = QStringLiteral("plain");
    diagnostics::LocalNotify::show(notice);
}

QCoro::Task<void> copyShareLink(std::shared_ptr<ShareHost> host)
{
    const QString link = host ? host->link().value_or(QString()) : QString();
    co_await enrolment::SecretClipboard::copySecret(link);
}

QString shareShape(const ShareHost &host)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return QStringList{flag(host.live()),
                       host.stopReason().value_or(QString()),
                       host.code(),
                       host.link().value_or(QString()),
                       flag(host.online()),
                       flag(host.guests().empty()),
                       host.lineKeptBy().value_or(QStringLiteral("\n")),
                       flag(host.confirmCommands()),
                       flag(host.hidden()),
                       flag(host.guestsCopy()),
                       host.error() ? host.error()->text : QStringLiteral("\n"),
                       flag(host.typing().has_value()),
                       host.name()}
        .join(QLatin1Char('\t'));
}

} // namespace sharing
