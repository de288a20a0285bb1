#pragma once

#include "app/enrolment/views/PhoneKitView.h"
#include "data/enrolment/ApproveReview.h"
#include "data/enrolment/KitInfo.h"
#include "data/enrolment/NewKit.h"
#include "mobile/account/AccountSheetFrame.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace app {
class OpenVault;
}

namespace enrolment {

// What making a new kit takes from the core and from other areas.
struct NewKitServices {
    std::shared_ptr<NewKitApi> api = NewKitApi::core();
    // The system's owner check before the kit is made; none counts as no check on this device.
    OwnerAsk owner;
    // How the kit shown afterwards is saved and copied; none gives the platform's (the PDF through
    // the save dialog, the secret clipboard).
    PhoneKitView::Save save;
    PhoneKitView::Copy copy;
};

// Asks for the vault password and makes the new kit after the owner's check; it closes with the
// new kit (the account's e-mail in it when signed in), or with none when cancelled. While the core
// works the sheet stays open and neither button acts. Keys: "kit-new-sheet", "kit-new-cancel",
// "kit-new-create", "kit-new-password".
class PhoneNewKitSheet final : public mobile::accountpage::AccountSheetFrame {
    Q_OBJECT

public:
    PhoneNewKitSheet(app::OpenVault &vault, QString language, NewKitServices services, QWidget *parent = nullptr);

    // Opens the sheet over the context's window and completes with its kit.
    static QCoro::Task<std::optional<KitInfo>> open(QWidget *context, app::OpenVault &vault, QString language,
                                                    NewKitServices services);

    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    QCoro::Task<void> create();
    void cancel();

protected:
    void rebuild() override;

private:
    app::OpenVault &_vault;
    QString _language;
    NewKitServices _services;
    QString _password;
    bool _busy = false;
    bool _built = false;
    std::optional<QString> _error;
    std::shared_ptr<std::optional<KitInfo>> _kit = std::make_shared<std::optional<KitInfo>>();
};

// The sheet, then the new kit over the whole window until the person kept it and went on (the kit
// then counts as seen); completes when the flow is over. A cancelled sheet makes no call.
QCoro::Task<void> createNewKit(QWidget *context, app::OpenVault &vault, QString language, NewKitServices services);

// What a recovery kit is and the way to a new one. Keys: "recovery-kit-page", "kit-new".
class PhoneRecoveryKitPage final : public QWidget {
    Q_OBJECT

public:
    PhoneRecoveryKitPage(app::OpenVault &vault, QString language, NewKitServices services = {},
                         QWidget *parent = nullptr);

    // The owner's check, when it needs a widget to ask over (set once the page exists).
    void setOwnerAsk(OwnerAsk owner) { _services.owner = std::move(owner); }

private:
    app::OpenVault &_vault;
    QString _language;
    NewKitServices _services;
};

} // namespace enrolment
