#include "mobile/cloud/PhoneCloudSheet.h"

#include "app/cloud/service/CloudTexts.h"
#include "app/sessions/OpenVault.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneToast.h"

#include <QPointer>

namespace mobile::cloud {

using namespace ::cloud;

namespace {

struct PhoneSubmitState {
    bool busy = false;
};

QCoro::Task<void> submitFromAlert(QPointer<AlertBox> alert, QPointer<CloudForm> form, CloudSubmit submit,
                                  std::shared_ptr<CloudChoices> choices, std::shared_ptr<PhoneSubmitState> state)
{
    if (!alert || !form || state->busy || !form->ready()) co_return;
    state->busy = true;
    form->setError(std::nullopt);
    const std::optional<QString> error = co_await submit(*choices);
    state->busy = false;
    if (!alert || !form) co_return;
    if (error) form->setError(*error);
    else alert->close(true);
}

} // namespace

QCoro::Task<void> openCloudAlert(QWidget *context, const CloudProvider &provider, CloudChoices given, bool connecting,
                                 bool sharedVault, QString language, CloudSubmit submit)
{
    const CloudTexts texts(language);
    auto choices = std::make_shared<CloudChoices>(std::move(given));
    auto state = std::make_shared<PhoneSubmitState>();
    auto alertPtr = std::make_shared<QPointer<AlertBox>>();
    auto formPtr = std::make_shared<QPointer<CloudForm>>();
    const auto press = [alertPtr, formPtr, submit, choices, state] {
        submitFromAlert(*alertPtr, *formPtr, submit, choices, state);
    };
    auto *form = new CloudForm(provider, *choices, connecting, sharedVault, language, press);
    *formPtr = form;
    std::vector<AlertAction> actions;
    actions.push_back(
        AlertAction::closingWith(texts.t(QStringLiteral("cancel")), false, QStringLiteral("cloud-cancel")));
    AlertAction go;
    go.label = texts.t(connecting ? QStringLiteral("connect") : QStringLiteral("save"));
    go.key = QStringLiteral("cloud-connect");
    go.bold = true;
    go.onPressed = [press](AlertBox &) { press(); };
    actions.push_back(go);
    const QString title = connecting
        ? texts.t(QStringLiteral("connectTitle"), {{QStringLiteral("name"), provider.name}})
        : texts.t(QStringLiteral("settingsTitle"), {{QStringLiteral("name"), provider.name}});
    auto *alert = new AlertBox(title, form, std::move(actions));
    alert->setObjectName(QStringLiteral("cloud-sheet"));
    *alertPtr = alert;
    co_await PhoneDialogs::openAlert(context, alert, true);
}

namespace {

// The servers page's cloud accounts, in the phone's alert.
class PhoneCloudAccounts final : public hosts::CloudAccounts {
public:
    QCoro::Task<void> connect(QWidget *context, hosts::ServersServices services, QString providerId,
                              std::optional<QString> groupId, std::optional<QString> vaultId) override
    {
        app::OpenVault &openVault = services.get<app::OpenVault>();
        const CloudDialog dialog = openCloudAlert;
        co_await connectCloudAccount(context, openVault, providerId, groupId, vaultId, dialog);
    }
    QCoro::Task<void> refreshGroup(QWidget *context, hosts::ServersServices services, hosts::GroupPtr group) override
    {
        app::OpenVault &openVault = services.get<app::OpenVault>();
        co_await refreshCloudGroup(context, openVault, group);
    }
    QCoro::Task<void> editAccount(QWidget *context, hosts::ServersServices services, hosts::GroupPtr group) override
    {
        app::OpenVault &openVault = services.get<app::OpenVault>();
        const CloudDialog dialog = openCloudAlert;
        co_await editCloudAccount(context, openVault, group, dialog);
    }
    void refreshStale(hosts::ServersServices services) override
    {
        refreshCloudAccounts(services.get<app::OpenVault>());
    }
};

} // namespace

void joinPhoneCloud() { hosts::cloudAccounts().provide<PhoneCloudAccounts>(); }

} // namespace mobile::cloud
