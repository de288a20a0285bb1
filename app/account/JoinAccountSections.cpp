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

namespace {

// The signed-in view's devices and recent activity.
class PhoneAccountSections final : public mobile::accountpage::AccountSections {
public:
    QWidget *devices(app::OpenVault &vault, const QString &language) override
    {
        auto holder = std::make_shared<QPointer<QWidget>>();
        // "Link a device" opens the page the settings open for it, on the page's navigator.
        auto *section = new mobile::PhoneAccountDevices(language, [holder, vault = &vault] {
            if (!*holder) return;
            if (mobile::PhoneNavigator *navigator = mobile::PhoneNavigator::of(*holder))
                navigator->push(enrolment::linkDevicePage(*vault));
        });
        *holder = section;
        return section;
    }
    QWidget *activity(app::OpenVault &vault, const QString &language, std::function<void()> changePassword) override
    {
        auto holder = std::make_shared<QPointer<QWidget>>();
        // "Wasn't you?" runs "Secure my account".
        auto *section = new mobile::RecentActivitySection(language, std::move(changePassword),
                                                          [holder, shown = &vault] {
                                                              auto *secure = mobile::accountpage::secureAccount().get();
                                                              if (*holder && secure) secure->open(*holder, *shown);
                                                          });
        *holder = section;
        return section;
    }
};

} // namespace

void joinAccountSections(app::HostContext) { mobile::accountpage::accountSections().provide<PhoneAccountSections>(); }

} // namespace account
