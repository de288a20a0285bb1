#pragma once

#include "data/enrolment/ApproveReview.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace enrolment {
class DeviceSignInSetting;
}

namespace mobile {
class HapticSwitch;
}

namespace mobile::accountpage {

// The account page's switch that lets a new device sign in when one of the account's devices
// approves it. It loads the account's setting when made; turning it on asks for the vault
// password, turning it off for the owner's check.
class PhoneDeviceSignInSection final : public QWidget {
    Q_OBJECT

public:
    // Without an owner's check, the app's (polkit, else the vault password).
    explicit PhoneDeviceSignInSection(QString language, std::shared_ptr<enrolment::DeviceSignInSetting> setting = {},
                                      enrolment::OwnerAsk owner = {}, QWidget *parent = nullptr);
    ~PhoneDeviceSignInSection() override;

    enrolment::DeviceSignInSetting &setting() const { return *_setting; }
    QString errorText() const;

private:
    void rebuild();
    QCoro::Task<void> toggled(bool on);

    QString _language;
    std::shared_ptr<enrolment::DeviceSignInSetting> _setting;
    enrolment::OwnerAsk _owner;
    QPointer<QWidget> _section;
    QPointer<HapticSwitch> _switch;
};

// The vault password for turning the switch on, in an alert over the context; none when
// cancelled. The field is wiped either way.
QCoro::Task<std::optional<QString>> askVaultPassword(QWidget *context, QString language);

} // namespace mobile::accountpage
