#pragma once

#include "data/enrolment/LinkDevice.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace kit {
class ButtonFrame;
class Field;
} // namespace kit

namespace enrolment {

// "Link a device" on a signed-in device, every form factor: the code a new device shows under
// its QR code is typed here (a device code, with no camera to scan it, is pasted), then the
// request is shown: who asks and from where, a warning for a far request that "It's me" must
// dismiss, and Approve (after the owner's check) or Deny. A device added is said so on the page.
class LinkDevicePage final : public QWidget {
    Q_OBJECT

public:
    LinkDevicePage(std::shared_ptr<LinkDeviceApi> api, OwnerAsk owner, QString language, QWidget *parent = nullptr);

    LinkDeviceController &controller() { return _c; }
    void setOwnerAsk(OwnerAsk owner) { _c.setOwner(std::move(owner)); }
    QString noteText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    LinkDeviceController _c;
    QString _language;
    kit::Field *_code;
    kit::ButtonFrame *_submit;
    QLabel *_note;
    QLabel *_added;
    QWidget *_sheet;
    QLabel *_sheetTitle;
    QLabel *_sheetPlace;
    QWidget *_far;
    QLabel *_sheetError;
    kit::ButtonFrame *_approve;
    kit::ButtonFrame *_deny;
};

} // namespace enrolment
