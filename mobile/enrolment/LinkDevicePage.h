#pragma once

#include "data/enrolment/LinkDevice.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace vault {
class SyncService;
}

namespace mobile {
class PhoneOverlay;
}

namespace kit {
class ButtonFrame;
class Field;
} // namespace kit

namespace enrolment {

class FarRequestWarning;

// "Link a device" on a signed-in device, every form factor: the code a new device shows under
// its QR code is typed here (a device code, with no camera to scan it, is pasted), then the
// request is shown: who asks and from where, a warning for a far request that "It's me" must
// dismiss, and Approve (after the owner's check) or Deny. A device added is said so on the page.
// Above, the pending requests of devices that signed in with e-mail and password, one row per
// device (its newest), each opening the approval sheet.
class LinkDevicePage final : public QWidget {
    Q_OBJECT

public:
    LinkDevicePage(std::shared_ptr<LinkDeviceApi> api, OwnerAsk owner, QString language,
                   vault::SyncService *sync = nullptr, QWidget *parent = nullptr);

    LinkDeviceController &controller() { return _c; }
    void setOwnerAsk(OwnerAsk owner)
    {
        _owner = owner;
        _c.setOwner(std::move(owner));
    }
    // The approval sheets it opens reach the core through this (tests give their own).
    void setApproveApi(std::shared_ptr<ApproveApi> api) { _approveApi = std::move(api); }
    // The requests listed, newest first, one per device name.
    static std::vector<wire::EnrolRequestItem> listedRequests(const std::vector<wire::EnrolRequestItem> &pending);
    QString noteText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void refreshRequests();
    void openSheet(const wire::SignInRequestItem &request);
    QCoro::Task<void> openRequest(wire::EnrolRequestItem request);

    LinkDeviceController _c;
    QString _language;
    QPointer<vault::SyncService> _sync;
    OwnerAsk _owner;
    std::shared_ptr<ApproveApi> _approveApi = ApproveApi::core();
    QWidget *_requests;
    QVBoxLayout *_requestRows;
    kit::Field *_code;
    kit::ButtonFrame *_submit;
    QLabel *_note;
    QLabel *_added;
    // The approval sheet of the request answered, over the page while it lasts.
    QPointer<mobile::PhoneOverlay> _sheetOverlay;
    QPointer<QWidget> _sheet;
    FarRequestWarning *_far = nullptr;
    QLabel *_sheetError = nullptr;
    kit::ButtonFrame *_approve = nullptr;
    kit::ButtonFrame *_deny = nullptr;
};

} // namespace enrolment
