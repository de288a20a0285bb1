#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace enrolment {

// What the can't-sign-in chooser offers: another signed-in device (`sendsSecretKey`: it sends the
// Secret Key here, rather than signing this device in without a password or code), the recovery
// kit, or neither; `localVault`: the vault here has no account, so the texts speak of this vault.
struct CantSignInChoices {
    bool device = false;
    bool sendsSecretKey = false;
    bool kit = true;
    bool neither = true;
    bool localVault = false;
};

enum class CantSignInWay { device, kit, neither };

// The chooser "Can't sign in?" of the first-open and lock screens, in the phone kit's action
// sheet; none when dismissed. Rows keyed "cant-sign-in-device", "cant-sign-in-kit",
// "cant-sign-in-neither".
QCoro::Task<std::optional<CantSignInWay>> askCantSignIn(QWidget *context, QString language, CantSignInChoices choices);

} // namespace enrolment
