#pragma once

#include "data/enrolment/CodeWait.h"

#include "core_api/wire/records/EnrolRecords.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace enrolment {

// What the approving device asks the core while it reviews a new device's request; replaced as a
// whole in tests.
class ApproveApi {
public:
    virtual ~ApproveApi() = default;
    virtual QCoro::Task<void> offer(QString id) = 0;
    virtual QCoro::Task<bool> offerReady(QString id) = 0;
    virtual QCoro::Task<wire::CodeResult> offerCheck(QString id, QString code) = 0;
    virtual QCoro::Task<void> offerApprove(QString id) = 0;
    virtual QCoro::Task<void> deny(QString id) = 0;
    // Whether the open vault lacks the account's Secret Key (a failure counts as false).
    virtual bool missingSecretKey() = 0;
    virtual QCoro::Task<void> saveSecretKey(QString typed) = 0;

    // The real core's.
    static std::shared_ptr<ApproveApi> core();
};

// The system's check that the device's owner is at it (polkit, else the app-lock PIN, else the
// vault password, as the host offers).
enum class OwnerCheck { ok, cancelled, unavailable };
using OwnerAsk = std::function<QCoro::Task<OwnerCheck>(QString reason, QString cancelLabel)>;

// Six digits, with or without the one blank between the groups of three.
bool isWholeCode(const QString &typed);

// The texts of the review in the app's four languages.
struct ApproveTexts {
    QString wrongCode, wrongCodeOne, tooMany, ownerUnavailable, ownerReason, cancel;
    static const ApproveTexts &of(const QString &language);
    QString triesLeft(int left) const;
};

// The review of one new device's request on a signed-in device: offer, wait for the new device's
// code, check the typed code, the owner's check, approve or deny; the sheets of every form factor
// show its state. Every step runs once at a time; a step whose review closed meanwhile changes
// nothing.
class ApproveReview final : public QObject {
    Q_OBJECT

public:
    ApproveReview(wire::EnrolRequestItem request, std::shared_ptr<ApproveApi> api, OwnerAsk owner, QString language,
                  QObject *parent = nullptr);
    ~ApproveReview() override;

    const wire::EnrolRequestItem &request() const { return _request; }
    bool reviewing() const { return _reviewing; }
    bool farAcknowledged() const { return _farOk; }
    bool offerReady() const { return _offerReady; }
    bool busy() const { return _busy; }
    bool needsSecretKey() const { return _needsKey; }
    bool closed() const { return _closed; }
    const std::optional<QString> &error() const { return _error; }
    const QString &code() const { return _code; }
    bool canReview() const { return !_busy && _farOk && !_reviewing && !_needsKey; }
    bool canApprove() const { return !_busy && _reviewing && _offerReady && isWholeCode(_code); }

    void acknowledgeFar();
    void setCode(const QString &typed);
    void setTypedSecretKey(const QString &typed) { _typedKey = typed; }
    QCoro::Task<void> review();
    QCoro::Task<void> approve();
    QCoro::Task<void> deny();
    QCoro::Task<void> submitSecretKey();
    // The request is no longer pending (another device answered it): the review closes unless a
    // call runs.
    void gone();
    // The readiness poll (once a second while the app is on screen); tests tick it directly.
    ForegroundTimer *pollTimer() const { return _poll.get(); }

Q_SIGNALS:
    void changed();
    // Once, when the review ends: the toast to show with it, if any.
    void finished(const QString &toast, bool approved);

private:
    void failed(const std::exception &error);
    void close(const QString &toast = {}, bool approved = false);
    QCoro::Task<void> checkReady();

    wire::EnrolRequestItem _request;
    QString _id;
    std::shared_ptr<ApproveApi> _api;
    OwnerAsk _owner;
    QString _language;
    bool _reviewing = false;
    bool _farOk;
    bool _offerReady = false;
    bool _busy = false;
    bool _needsKey = false;
    bool _closed = false;
    bool _checking = false;
    std::optional<QString> _error;
    QString _code;
    QString _typedKey;
    std::unique_ptr<ForegroundTimer> _poll;
};

} // namespace enrolment
