#include "data/enrolment/LinkDevice.h"

#include "data/enrolment/EnrolErrors.h"

#include "core_api/modules/Enrol.h"

#include <QPointer>
#include <QStringList>

namespace enrolment {

namespace {

class CoreLinkDeviceApi final : public LinkDeviceApi {
public:
    QCoro::Task<wire::SignInRequestItem> answer(QString code) override
    {
        const std::string typed = code.toStdString();
        co_return co_await core::enrol::signInAnswer(typed);
    }
    QCoro::Task<void> approve(QString id) override
    {
        const std::string request = id.toStdString();
        co_await core::enrol::signInApprove(request);
    }
    QCoro::Task<void> deny(QString id) override
    {
        const std::string request = id.toStdString();
        co_await core::enrol::signInDeny(request);
    }
    QCoro::Task<QString> approveDeviceCode(QString deviceCode) override
    {
        const std::string code = deviceCode.toStdString();
        const std::string name = co_await core::enrol::enrolApproveQr(code);
        co_return QString::fromStdString(name);
    }
};

} // namespace

std::shared_ptr<LinkDeviceApi> LinkDeviceApi::core() { return std::make_shared<CoreLinkDeviceApi>(); }

LinkDeviceController::LinkDeviceController(std::shared_ptr<LinkDeviceApi> api, OwnerAsk owner, QString language,
                                           QObject *parent)
    : QObject(parent), _api(std::move(api)), _owner(std::move(owner)), _language(std::move(language))
{ }

void LinkDeviceController::failed(const std::exception &error)
{
    _failure = refusalCode(error).value_or(QStringLiteral("error"));
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<bool> LinkDeviceController::ownerConfirms()
{
    const ApproveTexts &t = ApproveTexts::of(_language);
    const QString reason = t.ownerReason;
    const QString cancel = t.cancel;
    QPointer<LinkDeviceController> self(this);
    const OwnerCheck check = _owner ? co_await _owner(reason, cancel) : OwnerCheck::unavailable;
    if (!self) co_return false;
    if (check == OwnerCheck::ok) co_return true;
    // Never a yes that nobody checked.
    _busy = false;
    if (check == OwnerCheck::unavailable) _ownerText = t.ownerUnavailable;
    Q_EMIT changed();
    co_return false;
}

QCoro::Task<void> LinkDeviceController::submit(QString typed)
{
    if (_busy || typed.trimmed().isEmpty()) co_return;
    _busy = true;
    _failure.reset();
    _ownerText.reset();
    _added.reset();
    _request.reset();
    Q_EMIT changed();
    QPointer<LinkDeviceController> self(this);
    const std::shared_ptr<LinkDeviceApi> api = _api;
    if (typed.trimmed().startsWith(QLatin1String(kDeviceCodeStart))) {
        // A new device's device code holds its key: approving it hands over the Secret Key.
        const bool confirmed = co_await ownerConfirms();
        if (!self || !confirmed) co_return;
        try {
            const QString name = co_await api->approveDeviceCode(typed);
            if (!self) co_return;
            _added = name;
        } catch (const std::exception &error) {
            if (self) failed(error);
            co_return;
        }
        _busy = false;
        Q_EMIT changed();
        co_return;
    }
    try {
        const wire::SignInRequestItem item = co_await api->answer(typed);
        if (!self) {
            // The page went away: the request does not stay pending.
            try {
                const QString id = QString::fromStdString(item.id);
                co_await api->deny(id);
            } catch (const std::exception &) { }
            co_return;
        }
        _request = item;
        _farOk = !item.far;
    } catch (const std::exception &error) {
        if (self) failed(error);
        co_return;
    }
    _busy = false;
    Q_EMIT changed();
}

void LinkDeviceController::acknowledgeFar()
{
    _farOk = true;
    Q_EMIT changed();
}

QCoro::Task<void> LinkDeviceController::approve()
{
    if (!canApprove()) co_return;
    _busy = true;
    _failure.reset();
    _ownerText.reset();
    Q_EMIT changed();
    QPointer<LinkDeviceController> self(this);
    const bool confirmed = co_await ownerConfirms();
    if (!self || !confirmed || !_request) co_return;
    const QString id = QString::fromStdString(_request->id);
    const QString name = QString::fromStdString(_request->deviceName);
    const std::shared_ptr<LinkDeviceApi> api = _api;
    try {
        co_await api->approve(id);
    } catch (const std::exception &error) {
        if (self) failed(error);
        co_return;
    }
    if (!self) co_return;
    _request.reset();
    _added = name;
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<void> LinkDeviceController::deny()
{
    if (!_request || _busy) co_return;
    const QString id = QString::fromStdString(_request->id);
    _request.reset();
    Q_EMIT changed();
    const std::shared_ptr<LinkDeviceApi> api = _api;
    try {
        co_await api->deny(id);
    } catch (const std::exception &) {
        // The attempt expires by itself.
    }
}

void LinkDeviceController::dropRequest()
{
    if (!_request || _busy) return;
    _request.reset();
    Q_EMIT changed();
}

QString deviceKindText(const wire::SignInRequestItem &request)
{
    QString model;
    for (const QChar c : QString::fromStdString(request.deviceModel))
        if (c.unicode() > 0x1F && c.unicode() != 0x7F) model += c;
    model = model.trimmed().left(40);
    const auto says = [&](const char *word) { return model.toLower().contains(QLatin1String(word)); };
    QString kind;
    switch (request.platform) {
    case 1:
        kind = says("ipad") ? QStringLiteral("iPad") : QStringLiteral("iPhone");
        break;
    case 2:
        kind = QStringLiteral("Android");
        break;
    case 3:
        if (says("mac")) kind = QStringLiteral("Mac");
        break;
    default:
        break;
    }
    QStringList parts;
    for (const QString &part : {kind, model})
        if (!part.isEmpty()) parts << part;
    return parts.join(QStringLiteral(", "));
}

} // namespace enrolment
