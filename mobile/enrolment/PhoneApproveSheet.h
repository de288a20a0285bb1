#pragma once

#include "data/enrolment/ApproveReview.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;

namespace kit {
class ButtonFrame;
class Field;
} // namespace kit

namespace vault {
class SyncService;
}

namespace enrolment {

class FarRequestWarning;

// The sheet over the shell (and the "Link a device" page) in which a signed-in device reviews a
// new device's request to receive the account's Secret Key: who asks and from where, the far
// warning, the Secret Key prompt when this device lacks the key, the six-digit code the new
// device shows, Approve after the owner's check, or Deny. It is a view over ApproveReview, which
// holds the rules; it closes once, whichever ends it first.
class PhoneApproveSheet final : public QWidget {
    Q_OBJECT

public:
    PhoneApproveSheet(wire::EnrolRequestItem request, std::shared_ptr<ApproveApi> api, OwnerAsk owner, QString language,
                      std::function<bool()> stillPending, QWidget *parent = nullptr);
    ~PhoneApproveSheet() override;

    ApproveReview &review() { return *_review; }
    // The sync service changed: a request answered elsewhere closes the sheet unless a call runs.
    void pendingChanged();

Q_SIGNALS:
    // Once: the toast to show with the closing (empty for none) and whether the device was let in.
    void closed(const QString &toast, bool approved);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    std::unique_ptr<ApproveReview> _review;
    QString _language;
    QString _name;
    std::function<bool()> _stillPending;
    QLabel *_text;
    FarRequestWarning *_far = nullptr;
    QWidget *_needsKey;
    kit::Field *_keyField;
    QWidget *_codeRow;
    kit::Field *_codeField;
    QWidget *_waiting;
    QLabel *_error;
    kit::ButtonFrame *_keySubmit;
    kit::ButtonFrame *_approve;
    kit::ButtonFrame *_reviewButton;
};

struct ApproveOutcome {
    QString toast;
    bool approved = false;
};

// Shows the sheet over the context's window (centred on a wide window, at the bottom of a narrow
// one; a click outside does not close it) and completes once it has closed. The request stays
// pending for as long as the sync service lists it.
QCoro::Task<ApproveOutcome> showPhoneApproveSheet(QWidget *context, wire::EnrolRequestItem request,
                                                  vault::SyncService &sync, OwnerAsk owner, QString language,
                                                  std::shared_ptr<ApproveApi> api = ApproveApi::core());

} // namespace enrolment
