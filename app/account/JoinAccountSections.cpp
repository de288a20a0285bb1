#include "app/account/JoinAccountSections.h"

#include "app/enrolment/JoinEnrolment.h"
#include "app/sessions/OpenVault.h"
#include "data/NavSections.h"
#include "mobile/account/AccountPageHooks.h"
#include "mobile/account/AccountSectionHooks.h"
#include "mobile/account/PhoneAccountDevices.h"
#include "mobile/account/RecentActivitySection.h"
#include "mobile/kit/PhoneNavigator.h"

#include <QPointer>

namespace account {

void joinAccountSections(app::HostContext)
{
    auto &hooks = mobile::accountpage::accountPageHooks();
    hooks.devicesSection = [](app::OpenVault &vault, const QString &language) -> QWidget * {
        auto holder = std::make_shared<QPointer<QWidget>>();
        // "Link a device" opens the page the settings open for it, on the page's navigator.
        auto *section = new mobile::PhoneAccountDevices(language, [holder, vault = &vault] {
            if (!*holder) return;
            if (mobile::PhoneNavigator *navigator = mobile::PhoneNavigator::of(*holder))
                navigator->push(enrolment::linkDevicePage(*vault));
        });
        *holder = section;
        return section;
    };
    hooks.activitySection = [](app::OpenVault &vault, const QString &language,
                               std::function<void()> changePassword) -> QWidget * {
        auto holder = std::make_shared<QPointer<QWidget>>();
        auto *section = new mobile::RecentActivitySection(
            language, std::move(changePassword), [holder, vault = &vault] {
                const auto &secure = mobile::accountpage::accountSectionHooks().secureAccount;
                if (*holder && secure) secure(*holder, *vault);
            });
        *holder = section;
        return section;
    };
}

} // namespace account
