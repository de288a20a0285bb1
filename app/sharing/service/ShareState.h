#pragma once

// What both shells read of a session's share and the small acts around it that show no screen:
// the language of the share texts, why a session cannot be shared, the guests inside, the
// system notification of a knock, and the copied invitation link.

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace terminal {
class TerminalSession;
}
namespace wire {
struct ShareGuest;
}

namespace sharing {

class ShareHost;

// The language the share texts follow: the app's language in force.
QString shareLanguage();
// Why the pane's session cannot be shared, or none.
std::optional<QString> shareBlocker(const QString &language, bool hasHost, bool linked);

// The live share of the first of the sessions that has one, in their order; none otherwise.
std::shared_ptr<ShareHost> shareOfSessions(const std::vector<terminal::TerminalSession *> &sessions);
// The inside guests that are online, in list order: what marks and menus show and count.
std::vector<wire::ShareGuest> guestsInsideOnline(const ShareHost &host);
int guestsInsideCount(const ShareHost &host);
// The guest of the list with the id, or none.
std::optional<wire::ShareGuest> guestById(const std::vector<wire::ShareGuest> &list, const QString &id);
QString guestName(const wire::ShareGuest &guest);

// What a share's dialog or sheet shows besides its guests' rows, as text: they make the rest again
// only when it changes.
QString shareShape(const ShareHost &host);

// A system notification of a knock while the app is not in front.
void notifyKnock(const wire::ShareGuest &guest);
// Puts the share's invitation link on the clipboard as a secret.
QCoro::Task<void> copyShareLink(std::shared_ptr<ShareHost> host);

} // namespace sharing
