#include "mobile/enrolment/PhoneApproveSheet.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/QvIcon.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "data/account/UntrustedName.h"
#include "data/vault/SyncService.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "mobile/enrolment/ApprovalParts.h"
#include "mobile/kit/PhoneOverlay.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <array>

namespace enrolment {

namespace {

struct SheetTexts {
    QString title, typeCode, onlyNow, needsKey, waiting, notYou, next, approve, review, deny;
};

namespace {

// clang-format off
constexpr l10n::TextRow sheetRows[] = {
    {"title", "Approve new device %1?", "¿Aprobar el nuevo dispositivo %1?", "Approuver le nouvel appareil %1 ?", "Approvare il nuovo dispositivo %1?"},
    {"typeCode", "Type the code shown on %1.", "Escribe el código que muestra %1.", "Saisissez le code affiché sur %1.", "Scrivi il codice mostrato su %1."},
    {"onlyNow", "Only approve if you are signing in on %1 right now.", "Apruébalo solo si estás iniciando sesión en %1 ahora mismo.", "N'approuvez que si vous vous connectez sur %1 en ce moment.", "Approva solo se stai accedendo su %1 proprio ora."},
    l10n::rowOf("needsKey", l10n::shared::needsKey),
    {"waiting", "Waiting for %1", "Esperando a %1", "En attente de %1", "In attesa di %1"},
    {"notYou", "Approve only if you are signing in yourself, right now. Quorvane never asks for this by email, message or notification.", "Aprueba solo si eres tú quien inicia sesión, ahora mismo. Quorvane nunca lo pide por correo, mensaje ni notificación.", "N'approuvez que si c'est vous qui vous connectez, en ce moment. Quorvane ne le demande jamais par e-mail, message ou notification.", "Approva solo se stai accedendo tu, proprio ora. Quorvane non lo chiede mai per email, messaggio o notifica."},
    {"next", "Continue", "Continuar", "Continuer", "Continua"},
    {"approve", "Approve", "Aprobar", "Approuver", "Approva"},
    {"review", "Review", "Revisar", "Vérifier", "Controlla"},
    {"deny", "Deny", "Denegar", "Refuser", "Rifiuta"},
};
// clang-format on

SheetTexts filledSheetTexts(const QString &language)
{
    static const l10n::TextTable table(sheetRows);
    const auto text = [&](const char *key) { return table.text(language, QString::fromLatin1(key)); };
    SheetTexts t;
    t.title = text("title");
    t.typeCode = text("typeCode");
    t.onlyNow = text("onlyNow");
    t.needsKey = text("needsKey");
    t.waiting = text("waiting");
    t.notYou = text("notYou");
    t.next = text("next");
    t.approve = text("approve");
    t.review = text("review");
    t.deny = text("deny");
    return t;
}

} // namespace

const SheetTexts &sheetTextsOf(const QString &language)
{
    static const std::array<SheetTexts, 4> all = {
        filledSheetTexts(QStringLiteral("en")), filledSheetTexts(QStringLiteral("es")),
        filledSheetTexts(QStringLiteral("fr")), filledSheetTexts(QStringLiteral("it"))};
    return all[l10n::TextTable::languageIndex(l10n::TextTable::language(language))];
}

QLabel *sheetLabel(const QString &value, int pixelSize, int weight, kit::ColourRole colour, const QString &key,
                   Qt::Alignment align = Qt::AlignHCenter)
{
    auto *label = new QLabel(value);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(align);
    label->setObjectName(key);
    kit::followTokens(label, {{QPalette::WindowText, colour}});
    return label;
}

} // namespace

PhoneApproveSheet::PhoneApproveSheet(wire::EnrolRequestItem request, std::shared_ptr<ApproveApi> api, OwnerAsk owner,
                                     QString language, std::function<bool()> stillPending, QWidget *parent)
    : QWidget(parent), _language(language), _name(account::untrustedName(QString::fromStdString(request.deviceName))),
      _stillPending(std::move(stillPending))
{
    setObjectName(QStringLiteral("approve-device"));
    const SheetTexts &t = sheetTextsOf(_language);
    const bool far = request.far;
    const qint64 at = request.requestedAt;
    const auto optional = [](const std::optional<std::string> &text) -> std::optional<QString> {
        if (!text) return std::nullopt;
        return QString::fromStdString(*text);
    };
    const std::optional<QString> city = optional(request.city), country = optional(request.country);
    _review = std::make_unique<ApproveReview>(std::move(request), std::move(api), std::move(owner), _language);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 22);
    column->setSpacing(10);
    column->addWidget(new kit::QvIcon(kit::QvGlyph::devices, 40, &kit::T::amber), 0, Qt::AlignHCenter);
    column->addWidget(sheetLabel(t.title.arg(_name), 20, 700, &kit::T::text, QStringLiteral("approve-title")));
    column->addWidget(new RequestPlaceLine(at, city, country, _language));
    if (far) {
        _far = new FarRequestWarning(country, _language, [this] { _review->acknowledgeFar(); });
        column->addWidget(_far);
    }
    _text = sheetLabel(QString(), 14, 400, &kit::T::textMuted, QStringLiteral("approve-text"));
    column->addWidget(_text);

    _needsKey = new QWidget;
    auto *needsKey = new QVBoxLayout(_needsKey);
    needsKey->setContentsMargins(0, 0, 0, 0);
    needsKey->addWidget(sheetLabel(t.needsKey, 13, 500, &kit::T::text, QStringLiteral("approve-needs-key")));
    kit::Field::Options keyOptions;
    keyOptions.hint = QStringLiteral("Q1-");
    keyOptions.monospace = true;
    _keyField = new kit::Field(keyOptions);
    _keyField->setObjectName(QStringLiteral("approve-secret-key"));
    connect(_keyField->editor(), &QLineEdit::textChanged, this, [this](const QString &typed) {
        _keyField->editor()->blockSignals(true);
        const int at = _keyField->editor()->cursorPosition();
        _keyField->editor()->setText(typed.toUpper());
        _keyField->editor()->setCursorPosition(at);
        _keyField->editor()->blockSignals(false);
        _review->setTypedSecretKey(typed.toUpper());
    });
    connect(_keyField, &kit::Field::submitted, this, [this] {
        if (!_review->busy()) _review->submitSecretKey();
    });
    needsKey->addWidget(_keyField);
    column->addWidget(_needsKey);

    // The six digits the new device shows, typed with or without the blank between the groups.
    _codeRow = new QWidget;
    auto *codeRow = new QHBoxLayout(_codeRow);
    codeRow->setContentsMargins(0, 0, 0, 0);
    kit::Field::Options codeOptions;
    codeOptions.hint = QStringLiteral("000 000");
    codeOptions.monospace = true;
    _codeField = new kit::Field(codeOptions);
    _codeField->setObjectName(QStringLiteral("approve-code-field"));
    _codeField->setMaximumWidth(260);
    _codeField->editor()->setMaxLength(7);
    _codeField->editor()->setAlignment(Qt::AlignCenter);
    _codeField->editor()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]{0,7}")), _codeField));
    QFont codeFont = _codeField->editor()->font();
    codeFont.setPixelSize(30);
    codeFont.setWeight(QFont::DemiBold);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    _codeField->editor()->setFont(codeFont);
    connect(_codeField->editor(), &QLineEdit::textEdited, this,
            [this](const QString &typed) { _review->setCode(typed); });
    connect(_codeField, &kit::Field::submitted, this, [this] { _review->approve(); });
    codeRow->addStretch(1);
    codeRow->addWidget(_codeField);
    codeRow->addStretch(1);
    column->addWidget(_codeRow);
    _waiting = sheetLabel(QString::fromUtf8("\u25CC ") + t.waiting.arg(_name), 13, 400, &kit::T::textMuted,
                          QStringLiteral("approve-waiting"));
    column->addWidget(_waiting);

    column->addWidget(sheetLabel(QString::fromUtf8("\u26A0 ") + t.notYou, 12, 500, &kit::T::danger,
                                 QStringLiteral("approve-not-you")));
    _error = sheetLabel(QString(), 13, 500, &kit::T::danger, QStringLiteral("approve-error"));
    column->addWidget(_error);

    _keySubmit = new kit::PrimaryButton(t.next, [this] { _review->submitSecretKey(); });
    _keySubmit->setObjectName(QStringLiteral("approve-secret-key-submit"));
    _approve = new kit::PrimaryButton(t.approve, [this] { _review->approve(); });
    _approve->setObjectName(QStringLiteral("approve-confirm"));
    _reviewButton = new kit::PrimaryButton(t.review, [this] { _review->review(); });
    _reviewButton->setObjectName(QStringLiteral("approve-review"));
    for (kit::ButtonFrame *button : {_keySubmit, _approve, _reviewButton}) {
        button->setMinimumHeight(44);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        column->addWidget(button);
    }
    auto *deny = new kit::FlatButton(
        t.deny, [this] { _review->deny(); }, kit::FlatButton::tinted(&kit::T::danger));
    deny->setObjectName(QStringLiteral("approve-deny"));
    column->addWidget(deny, 0, Qt::AlignHCenter);

    connect(_review.get(), &ApproveReview::changed, this, &PhoneApproveSheet::refresh);
    connect(_review.get(), &ApproveReview::finished, this,
            [this](const QString &toast, bool approved) { Q_EMIT closed(toast, approved); });
    refresh();
}

PhoneApproveSheet::~PhoneApproveSheet()
{
    // The typed key and code go with the sheet.
    _keyField->setText(QString());
    _codeField->setText(QString());
}

void PhoneApproveSheet::pendingChanged()
{
    if (_stillPending && !_stillPending()) _review->gone();
}

void PhoneApproveSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 14, 14);
    painter.fillPath(path, kit::T::sheet());
}

void PhoneApproveSheet::refresh()
{
    const SheetTexts &t = sheetTextsOf(_language);
    const ApproveReview &r = *_review;
    if (_far) _far->setConfirmed(r.farAcknowledged());
    _text->setText((r.offerReady() ? t.typeCode : t.onlyNow).arg(_name));
    _needsKey->setVisible(r.needsSecretKey());
    _keyField->setEnabled(!r.busy());
    const bool reviewing = r.reviewing() && !r.needsSecretKey();
    _codeRow->setVisible(reviewing && r.offerReady());
    _codeField->setEnabled(!r.busy());
    if (_codeField->text() != r.code()) _codeField->setText(r.code());
    _waiting->setVisible(reviewing && !r.offerReady());
    _error->setText(r.error().value_or(QString()));
    _error->setVisible(r.error().has_value());
    _keySubmit->setVisible(r.needsSecretKey());
    _keySubmit->setBusy(r.busy());
    _keySubmit->setEnabled(!r.busy());
    _approve->setVisible(!r.needsSecretKey() && r.reviewing());
    _approve->setBusy(r.busy());
    _approve->setEnabled(r.canApprove());
    _reviewButton->setVisible(!r.needsSecretKey() && !r.reviewing());
    _reviewButton->setBusy(r.busy());
    _reviewButton->setEnabled(!r.busy() && r.farAcknowledged());
    if (reviewing && r.offerReady() && !_codeField->editor()->hasFocus()) _codeField->editor()->setFocus();
    if (r.needsSecretKey() && !_keyField->editor()->hasFocus()) _keyField->editor()->setFocus();
    if (auto *overlay = mobile::PhoneOverlay::of(this)) overlay->refit();
}

QCoro::Task<ApproveOutcome> showPhoneApproveSheet(QWidget *context, wire::EnrolRequestItem request,
                                                  vault::SyncService &sync, OwnerAsk owner, QString language,
                                                  std::shared_ptr<ApproveApi> api)
{
    const QString id = QString::fromStdString(request.id);
    QPointer<vault::SyncService> service(&sync);
    auto *sheet = new PhoneApproveSheet(std::move(request), std::move(api), std::move(owner), language,
                                        [service, id] { return service && service->enrolRequestOpen(id); });
    QWidget *window = context ? context->window() : nullptr;
    const bool wide = window && window->width() >= 600;
    if (wide) sheet->setFixedWidth(440);
    mobile::PhoneOverlay *overlay = mobile::PhoneOverlay::open(
        context, sheet, wide ? mobile::PhoneOverlay::Placement::centre : mobile::PhoneOverlay::Placement::bottom,
        false);
    if (!overlay) co_return ApproveOutcome{};
    QPointer<mobile::PhoneOverlay> guard(overlay);
    QObject::connect(&sync, &vault::SyncService::changed, sheet, &PhoneApproveSheet::pendingChanged);
    QObject::connect(sheet, &PhoneApproveSheet::closed, overlay, [guard](const QString &toast, bool approved) {
        if (guard) guard->finish(QVariant::fromValue(QVariantList{toast, approved}));
    });
    const QVariant value = co_await qCoro(overlay, &mobile::PhoneOverlay::finished);
    const QVariantList outcome = value.toList();
    if (outcome.size() != 2) co_return ApproveOutcome{};
    co_return ApproveOutcome{outcome.at(0).toString(), outcome.at(1).toBool()};
}

} // namespace enrolment
