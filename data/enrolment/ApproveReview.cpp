#include "data/enrolment/ApproveReview.h"

#include "data/enrolment/EnrolErrors.h"

#include "core_api/modules/Enrol.h"
#include "core_api/modules/Vault.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <QRegularExpression>

#include <array>

namespace enrolment {

namespace {

class CoreApproveApi final : public ApproveApi {
public:
    QCoro::Task<void> offer(QString id) override { co_await core::enrol::enrolOffer(id.toStdString()); }
    QCoro::Task<bool> offerReady(QString id) override
    {
        co_return co_await core::enrol::enrolOfferReady(id.toStdString());
    }
    QCoro::Task<wire::CodeResult> offerCheck(QString id, QString code) override
    {
        co_return co_await core::enrol::enrolOfferCheck(id.toStdString(), code.toStdString());
    }
    QCoro::Task<void> offerApprove(QString id) override { co_await core::enrol::enrolOfferApprove(id.toStdString()); }
    QCoro::Task<void> deny(QString id) override { co_await core::enrol::enrolDeny(id.toStdString()); }
    bool missingSecretKey() override
    {
        try {
            return core::vault::vaultMissingSecretKey();
        } catch (const std::exception &) {
            return false;
        }
    }
    QCoro::Task<void> saveSecretKey(QString typed) override
    {
        core::vault::vaultProvideSecretKey(typed.toStdString());
        co_return;
    }
};

} // namespace

std::shared_ptr<ApproveApi> ApproveApi::core() { return std::make_shared<CoreApproveApi>(); }

bool isWholeCode(const QString &typed)
{
    static const QRegularExpression whole(QStringLiteral(R"(^\s*\d{3}\s?\d{3}\s*$)"));
    return whole.match(typed).hasMatch();
}

namespace {

// clang-format off
constexpr l10n::TextRow approveRows[] = {
    {"wrongCode", "Wrong code. %1 tries left.", "Código incorrecto. Quedan %1 intentos.", "Code erroné. Encore %1 essais.", "Codice errato. Restano %1 tentativi."},
    {"wrongCodeOne", "Wrong code. 1 try left.", "Código incorrecto. Queda 1 intento.", "Code erroné. Encore 1 essai.", "Codice errato. Resta 1 tentativo."},
    {"tooMany", "Too many wrong codes. The request was denied.", "Demasiados códigos incorrectos. La solicitud se ha denegado.", "Trop de codes erronés. La demande a été refusée.", "Troppi codici errati. La richiesta è stata rifiutata."},
    l10n::rowOf("ownerUnavailable", l10n::shared::ownerUnavailable),
    {"ownerReason", "approve the new device", "aprobar el nuevo dispositivo", "approuver le nouvel appareil", "approvare il nuovo dispositivo"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
};
// clang-format on

ApproveTexts filledApproveTexts(const QString &language)
{
    static const l10n::TextTable table(approveRows);
    const auto text = [&](const char *key) { return table.text(language, QString::fromLatin1(key)); };
    ApproveTexts t;
    t.wrongCode = text("wrongCode");
    t.wrongCodeOne = text("wrongCodeOne");
    t.tooMany = text("tooMany");
    t.ownerUnavailable = text("ownerUnavailable");
    t.ownerReason = text("ownerReason");
    t.cancel = text("cancel");
    return t;
}

} // namespace

const ApproveTexts &ApproveTexts::of(const QString &language)
{
    static const std::array<ApproveTexts, 4> all = {
        filledApproveTexts(QStringLiteral("en")), filledApproveTexts(QStringLiteral("es")),
        filledApproveTexts(QStringLiteral("fr")), filledApproveTexts(QStringLiteral("it"))};
    return all[l10n::TextTable::languageIndex(l10n::TextTable::language(language))];
}

QString ApproveTexts::triesLeft(int left) const { return left == 1 ? wrongCodeOne : wrongCode.arg(left); }

ApproveReview::ApproveReview(wire::EnrolRequestItem request, std::shared_ptr<ApproveApi> api, OwnerAsk owner,
                             QString language, QObject *parent)
    : QObject(parent), _request(std::move(request)), _id(QString::fromStdString(_request.id)), _api(std::move(api)),
      _owner(std::move(owner)), _language(std::move(language)), _farOk(!_request.far)
{ }

ApproveReview::~ApproveReview()
{
    if (_poll) _poll->stop();
}

void ApproveReview::acknowledgeFar()
{
    _farOk = true;
    Q_EMIT changed();
}

void ApproveReview::setCode(const QString &typed)
{
    _code = typed;
    _error.reset();
    Q_EMIT changed();
}

void ApproveReview::failed(const std::exception &error)
{
    if (enrolment::needsSecretKey(QString::fromUtf8(error.what()))) {
        _needsKey = true;
        _reviewing = false;
        _error.reset();
    } else {
        _error = enrolErrorText(_language, QString::fromUtf8(error.what()));
    }
}

void ApproveReview::close(const QString &toast, bool approved)
{
    if (_closed) return;
    _closed = true;
    if (_poll) _poll->stop();
    Q_EMIT changed();
    Q_EMIT finished(toast, approved);
}

QCoro::Task<void> ApproveReview::review()
{
    if (!_farOk || _busy || _closed) co_return;
    if (_api->missingSecretKey()) {
        _needsKey = true;
        Q_EMIT changed();
        co_return;
    }
    QPointer<ApproveReview> self(this);
    _reviewing = true;
    _busy = true;
    _error.reset();
    Q_EMIT changed();
    try {
        co_await _api->offer(_id);
        if (!self) co_return;
        _poll = std::make_unique<ForegroundTimer>(std::chrono::seconds(1), [this] { checkReady(); });
        _poll->start();
    } catch (const std::exception &e) {
        if (!self) co_return;
        failed(e);
    }
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<void> ApproveReview::checkReady()
{
    // A tick while the last check has not answered is skipped.
    if (_checking || _closed || _offerReady) co_return;
    QPointer<ApproveReview> self(this);
    _checking = true;
    try {
        const bool ready = co_await _api->offerReady(_id);
        if (!self) co_return;
        if (ready) {
            if (_poll) _poll->stop();
            _offerReady = true;
        }
    } catch (const std::exception &e) {
        if (!self) co_return;
        if (_poll) _poll->stop();
        failed(e);
    }
    _checking = false;
    Q_EMIT changed();
}

QCoro::Task<void> ApproveReview::approve()
{
    if (!canApprove() || _closed) co_return;
    QPointer<ApproveReview> self(this);
    const ApproveTexts &t = ApproveTexts::of(_language);
    _busy = true;
    _error.reset();
    Q_EMIT changed();
    try {
        // The blanks are the field's; the core and the server compare the digits alone.
        const wire::CodeResult result = co_await _api->offerCheck(_id, _code);
        if (!self) co_return;
        if (result.result == "denied") {
            close(t.tooMany);
            co_return;
        }
        if (result.result != "match") {
            _code.clear();
            _busy = false;
            _error = t.triesLeft(int(result.triesLeft));
            Q_EMIT changed();
            co_return;
        }
        const OwnerCheck owner = _owner ? co_await _owner(t.ownerReason, t.cancel) : OwnerCheck::unavailable;
        if (!self) co_return;
        if (owner != OwnerCheck::ok) {
            if (owner == OwnerCheck::unavailable) _error = t.ownerUnavailable;
            _busy = false;
            Q_EMIT changed();
            co_return;
        }
        co_await _api->offerApprove(_id);
        if (!self) co_return;
        close({}, true);
        co_return;
    } catch (const std::exception &e) {
        if (!self) co_return;
        failed(e);
    }
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<void> ApproveReview::deny()
{
    if (_closed) co_return;
    QPointer<ApproveReview> self(this);
    if (_poll) _poll->stop();
    try {
        co_await _api->deny(_id);
    } catch (const std::exception &) {
        // Denied here whatever the server says: the request expires there.
    }
    if (self) close();
}

QCoro::Task<void> ApproveReview::submitSecretKey()
{
    if (_busy || _closed || !_needsKey) co_return;
    QPointer<ApproveReview> self(this);
    _busy = true;
    _error.reset();
    Q_EMIT changed();
    try {
        co_await _api->saveSecretKey(_typedKey);
        if (!self) co_return;
        _typedKey.clear();
        _busy = false;
        _needsKey = false;
        Q_EMIT changed();
        co_await review();
        co_return;
    } catch (const std::exception &e) {
        if (!self) co_return;
        _error = enrolErrorText(_language, QString::fromUtf8(e.what()));
    }
    _busy = false;
    Q_EMIT changed();
}

void ApproveReview::gone()
{
    if (_closed || _busy) return;
    close();
}

} // namespace enrolment
