#include "app/lock/JoinLock.h"

#include "app/forms/DeskForm.h"
#include "app/lock/AppLock.h"
#include "app/lock/LockTexts.h"
#include "app/lock/PasswordGenerator.h"
#include "mobile/account/ProfileTab.h"
#include "mobile/forms/FormPages.h"

#include <QPointer>

namespace applock {

namespace {

QCoro::Task<void> pickOnDesktop(QPointer<QWidget> context, std::function<void(std::optional<QString>)> picked)
{
    std::optional<QString> password = co_await app::showPasswordGenerator(context.data());
    if (picked) picked(password);
}

// The phone forms' password generator.
class PhonePasswordPicker final : public mobile::forms::PasswordPicker {
public:
    void pick(QWidget *context, std::function<void(std::optional<QString>)> picked) override
    {
        app::openPasswordGenerator(context, std::move(picked));
    }
};

} // namespace

void joinLock()
{
    mobile::accountpage::profileTabHooks().securityValue = [](app::OpenVault &, const QString &language) {
        return app::lockSecurityValue(app::AppLock::current(), language);
    };
    forms::deskHooks().passwordGenerator = [](QWidget *context, std::function<void(std::optional<QString>)> picked) {
        pickOnDesktop(context, std::move(picked));
    };
    mobile::forms::passwordPicker().provide<PhonePasswordPicker>();
}

} // namespace applock
