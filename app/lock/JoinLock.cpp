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
    mobile::accountpage::profileTabHooks().securityValue = [](app::OpenVault &, const QString &language) {
        return app::lockSecurityValue(app::AppLock::current(), language);
    };
    forms::passwordGenerator().provide<DeskPasswordGenerator>();
    mobile::forms::FormPages::instance().generatePassword = [](QWidget *context,
                                                               std::function<void(std::optional<QString>)> picked) {
        app::openPasswordGenerator(context, std::move(picked));
    };
}

} // namespace applock
