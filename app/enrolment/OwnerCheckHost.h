#pragma once

#include "data/enrolment/ApproveReview.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace channels {
class BinaryMessenger;
}

namespace enrolment {

// The owner's check before a security step on Linux: the host asks polkit (the user's own
// password, through the desktop's agent). Where no polkit agent answers, the vault password is
// asked instead and checked by the core; never a yes that nobody checked.
class OwnerCheckHost final {
public:
    // The vault password typed, or none when the person cancelled.
    using AskPassword = std::function<QCoro::Task<std::optional<QString>>(QString reason)>;

    // The host's messenger (set by the area's join); none in tests that have no host.
    static void setMessenger(channels::BinaryMessenger *messenger);
    static OwnerAsk ask(AskPassword askPassword);
};

} // namespace enrolment
