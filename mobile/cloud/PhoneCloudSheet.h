#pragma once

// The phone's entry to a cloud account: the account form in a phone alert, and the servers
// page's cloud hooks (connect from the add sheet, refresh and settings of a cloud group, the
// background refresh when the page opens).

#include "app/cloud/views/CloudSheet.h"

namespace mobile::cloud {

QCoro::Task<void> openCloudAlert(QWidget *context, const ::cloud::CloudProvider &provider,
                                 ::cloud::CloudChoices choices, bool connecting, bool sharedVault, QString language,
                                 ::cloud::CloudSubmit submit);

void joinPhoneCloud();

} // namespace mobile::cloud
