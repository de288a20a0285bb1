#pragma once

#include "data/enrolment/ApproveReview.h"

#include "core_api/wire/records/EnrolRecords.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace enrolment {

// What the signed-in device asks the core to let another device in; replaced as a whole in tests.
class LinkDeviceApi {
public:
    virtual ~LinkDeviceApi() = default;
    virtual QCoro::Task<wire::SignInRequestItem> answer(QString code) = 0;
    virtual QCoro::Task<void> approve(QString id) = 0;
    virtual QCoro::Task<void> deny(QString id) = 0;
    // A new device's device code (its Secret Key request): approved in one call; its name.
    virtual QCoro::Task<QString> approveDeviceCode(QString deviceCode) = 0;

    // The real core's.
    static std::shared_ptr<LinkDeviceApi> core();
};

inline constexpr const char *kDeviceCodeStart = "quorvane-enrol:1:";

// "Link a device" on a signed-in device: the code a new device shows is typed (or its device code
// pasted, there being no camera to scan it); a sign-in code is answered and the request shown for
// approval, which needs the owner's check; a device code is approved after the owner's check at
// once. Every step runs once at a time; the refusals are kept as their codes.
class LinkDeviceController final : public QObject {
    Q_OBJECT

public:
    LinkDeviceController(std::shared_ptr<LinkDeviceApi> api, OwnerAsk owner, QString language,
                         QObject *parent = nullptr);

    void setOwner(OwnerAsk owner) { _owner = std::move(owner); }
    bool busy() const { return _busy; }
    // The refusal code of the last failure ("error" without one), or none.
    const std::optional<QString> &failure() const { return _failure; }
    // The text for a failure of the owner's check, when that was the failure.
    const std::optional<QString> &ownerText() const { return _ownerText; }
    const std::optional<wire::SignInRequestItem> &request() const { return _request; }
    bool farAcknowledged() const { return _farOk; }
    bool canApprove() const { return _request && !_busy && _farOk; }
    // The name of the device last added, for the page's notice.
    const std::optional<QString> &added() const { return _added; }

    QCoro::Task<void> submit(QString typed);
    void acknowledgeFar();
    QCoro::Task<void> approve();
    QCoro::Task<void> deny();
    // The request's sheet was closed without an answer: nothing is sent, the request is let go.
    void dropRequest();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<bool> ownerConfirms();
    void failed(const std::exception &error);

    std::shared_ptr<LinkDeviceApi> _api;
    OwnerAsk _owner;
    QString _language;
    bool _busy = false;
    bool _farOk = true;
    std::optional<QString> _failure;
    std::optional<QString> _ownerText;
    std::optional<wire::SignInRequestItem> _request;
    std::optional<QString> _added;
};

// The kind and model of a device asking to sign in, as one line ("iPad, iPad13,8"); empty when
// nothing is known. The model is the other device's words: controls dropped, cut at 40.
QString deviceKindText(const wire::SignInRequestItem &request);

} // namespace enrolment
