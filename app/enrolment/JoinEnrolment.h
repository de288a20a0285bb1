#pragma once

#include "app/AppEntry.h"
#include "data/enrolment/ApproveReview.h"

class QWidget;

namespace app {
class OpenVault;
}

namespace enrolment {

// The first open's part of the app: the secret clipboard on the host's channel. The recovery kit
// view it shows is the root's (after a vault is made).
void joinEnrolment(app::HostContext host);

// The owner's check over a widget: polkit, else the vault password asked over it.
OwnerAsk ownerAskOver(QWidget *over);

// The page that lets a new device in ("Link a device"), of the settings and the account page.
QWidget *linkDevicePage(app::OpenVault &vault);

} // namespace enrolment
