#include "app/lock/JoinLock.h"

#include "app/forms/DeskForm.h"
#include "app/lock/LockTexts.h"
#include "app/lock/PasswordGenerator.h"
#include "app/lock/service/AppLock.h"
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

// The profile tab's security line: how the app lock unlocks.
class LockLine final : public mobile::accountpage::ProfileValue {
public:
    std::optional<QString> value(app::OpenVault &, const QString &language) override
    {
        return app::lockSecurityValue(app::AppLock::current(), language);
    }
    void follow(app::OpenVault &, QObject *context, std::function<void()> changed) override
    {
        if (app::AppLock *lock = app::AppLock::current())
            QObject::connect(lock, &app::AppLock::changed, context, std::move(changed));
    }
};

// The phone forms' password generator.
class PhonePasswordPicker final : public mobile::forms::PasswordPicker {
public:
    void pick(QWidget *context, std::function<void(std::optional<QString>)> picked) override
    {
        app::openPasswordGenerator(context, std::move(picked));
    }
};

// The desktop forms' password generator.
class DeskPasswordGenerator final : public forms::PasswordGenerator {
public:
    void pick(QWidget *context, std::function<void(std::optional<QString>)> picked) override
    {
        pickOnDesktop(context, std::move(picked));
    }
};

} // namespace

void joinLock()
{
    mobile::accountpage::securityValue().provide<LockLine>();
    forms::passwordGenerator().provide<DeskPasswordGenerator>();
    mobile::forms::passwordPicker().provide<PhonePasswordPicker>();
}

} // namespace applock
