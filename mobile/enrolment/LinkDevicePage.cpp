#include "mobile/enrolment/LinkDevicePage.h"

#include "app/enrolment/service/FirstOpenTexts.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/kit/Toast.h"
#include "data/account/UntrustedName.h"
#include "data/vault/SyncService.h"
#include "mobile/enrolment/ApprovalParts.h"
#include "mobile/enrolment/PhoneApproveSheet.h"
#include "mobile/kit/PhoneOverlay.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace enrolment {

namespace {

struct Texts {
    QString title, text, hint, next, note, askTitle, opens, here, approve, deny, farWarning, itsMe, added;
};

struct RequestTexts {
    QString header, waiting, review;
};

const RequestTexts &requestTextsOf(const QString &language)
{
    static const RequestTexts en{QStringLiteral("A device that signs in with email and password shows up here."),
                                 QStringLiteral("Waiting for a request"), QStringLiteral("Review")};
    static const RequestTexts es{
        QStringLiteral("Un dispositivo que inicia sesión con correo y contraseña aparece aquí."),
        QStringLiteral("Esperando una solicitud"), QStringLiteral("Revisar")};
    static const RequestTexts fr{
        QStringLiteral("Un appareil qui se connecte avec e-mail et mot de passe apparaît ici."),
        QStringLiteral("En attente d'une demande"), QStringLiteral("Vérifier")};
    static const RequestTexts it{QStringLiteral("Un dispositivo che accede con email e password compare qui."),
                                 QStringLiteral("In attesa di una richiesta"), QStringLiteral("Controlla")};
    if (language == QLatin1String("es")) return es;
    if (language == QLatin1String("fr")) return fr;
    if (language == QLatin1String("it")) return it;
    return en;
}

const Texts &textsOf(const QString &language)
{
    static const Texts en{QStringLiteral("Link a device"),
                          QStringLiteral("On the new device, choose \"Sign in with another device\" and type here the "
                                         "code it shows."),
                          QStringLiteral("XXXX-XXXX-XXXX-XXXX"),
                          QStringLiteral("Continue"),
                          QStringLiteral("The new device shows it under the QR code."),
                          QStringLiteral("Sign in on %1?"),
                          QStringLiteral("It will open your vault without a password."),
                          QStringLiteral("Only if the device is in front of you."),
                          QStringLiteral("Approve"),
                          QStringLiteral("Deny"),
                          QStringLiteral("This request comes from far away from this device."),
                          QStringLiteral("It's me"),
                          QStringLiteral("%1 was added.")};
    static const Texts es{
        QStringLiteral("Vincular un dispositivo"),
        QStringLiteral("En el nuevo dispositivo, elige «Iniciar sesión con otro dispositivo» y escribe "
                       "aquí el código que muestra."),
        en.hint,
        QStringLiteral("Continuar"),
        QStringLiteral("El nuevo dispositivo lo muestra bajo el código QR."),
        QStringLiteral("¿Iniciar sesión en %1?"),
        QStringLiteral("Abrirá tu bóveda sin contraseña."),
        QStringLiteral("Solo si el dispositivo está delante de ti."),
        QStringLiteral("Aprobar"),
        QStringLiteral("Denegar"),
        QStringLiteral("Esta solicitud llega desde lejos de este dispositivo."),
        QStringLiteral("Soy yo"),
        QStringLiteral("Se añadió %1.")};
    static const Texts fr{
        QStringLiteral("Associer un appareil"),
        QStringLiteral("Sur le nouvel appareil, choisissez « Se connecter avec un autre appareil » et "
                       "saisissez ici le code qu'il affiche."),
        en.hint,
        QStringLiteral("Continuer"),
        QStringLiteral("Le nouvel appareil l'affiche sous le code QR."),
        QStringLiteral("Se connecter sur %1 ?"),
        QStringLiteral("Il ouvrira votre coffre sans mot de passe."),
        QStringLiteral("Seulement si l'appareil est devant vous."),
        QStringLiteral("Approuver"),
        QStringLiteral("Refuser"),
        QStringLiteral("Cette demande vient de loin de cet appareil."),
        QStringLiteral("C'est moi"),
        QStringLiteral("%1 a été ajouté.")};
    static const Texts it{
        QStringLiteral("Collega un dispositivo"),
        QStringLiteral("Sul nuovo dispositivo scegli «Accedi con un altro dispositivo» e scrivi qui il "
                       "codice che mostra."),
        en.hint,
        QStringLiteral("Continua"),
        QStringLiteral("Il nuovo dispositivo lo mostra sotto il codice QR."),
        QStringLiteral("Accedere su %1?"),
        QStringLiteral("Aprirà la cassaforte senza password."),
        QStringLiteral("Solo se il dispositivo è davanti a te."),
        QStringLiteral("Approva"),
        QStringLiteral("Rifiuta"),
        QStringLiteral("Questa richiesta arriva da lontano rispetto a questo dispositivo."),
        QStringLiteral("Sono io"),
        QStringLiteral("%1 è stato aggiunto.")};
    if (language == QLatin1String("es")) return es;
    if (language == QLatin1String("fr")) return fr;
    if (language == QLatin1String("it")) return it;
    return en;
}

QLabel *line(const QString &value, int pixelSize, int weight, kit::ColourRole colour, const QString &key)
{
    auto *label = new QLabel(value);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(key);
    kit::followTokens(label, {{QPalette::WindowText, colour}});
    return label;
}

// A name another device chose, as shown: the untrusted-name cleaning, in quotes.
QString quoted(const std::string &name) { return account::untrustedName(QString::fromStdString(name)); }

} // namespace

LinkDevicePage::LinkDevicePage(std::shared_ptr<LinkDeviceApi> api, OwnerAsk owner, QString language,
                               vault::SyncService *sync, QWidget *parent)
    : QWidget(parent), _c(std::move(api), owner, language), _language(language), _sync(sync), _owner(owner)
{
    setObjectName(QStringLiteral("type-device-code-page"));
    const Texts &t = textsOf(_language);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(line(t.title, 24, 700, &kit::T::text, QStringLiteral("link-device-title")));
    layout->addWidget(line(t.text, 14, 400, &kit::T::textMuted, QStringLiteral("link-device-text")));
    _requests = new QWidget;
    _requests->setObjectName(QStringLiteral("add-device-requests"));
    _requests->setMaximumWidth(520);
    auto *requests = new QVBoxLayout(_requests);
    requests->setContentsMargins(0, 4, 0, 8);
    requests->setSpacing(6);
    requests->addWidget(
        line(requestTextsOf(_language).header, 13, 500, &kit::T::text, QStringLiteral("add-device-requests-header")));
    _requestRows = new QVBoxLayout;
    _requestRows->setSpacing(6);
    requests->addLayout(_requestRows);
    layout->addWidget(_requests);
    _requests->setVisible(_sync != nullptr);
    if (_sync) connect(_sync, &vault::SyncService::changed, this, &LinkDevicePage::refreshRequests);
    kit::Field::Options options;
    options.hint = t.hint;
    options.monospace = true;
    _code = new kit::Field(options);
    _code->setObjectName(QStringLiteral("device-code-field"));
    _code->setMaximumWidth(420);
    layout->addWidget(_code);
    const auto go = [this] {
        const QString typed = _code->text();
        _code->setText(QString());
        _c.submit(typed);
    };
    connect(_code, &kit::Field::submitted, this, go);
    _note = line(t.note, 13, 400, &kit::T::textMuted, QStringLiteral("device-code-note"));
    layout->addWidget(_note);
    _submit = new kit::PrimaryButton(t.next, go, std::nullopt, std::nullopt, 36, false);
    _submit->setObjectName(QStringLiteral("device-code-submit"));
    layout->addWidget(_submit, 0, Qt::AlignLeft);
    _added = line(QString(), 14, 600, &kit::T::good, QStringLiteral("link-device-added"));
    layout->addWidget(_added);

    layout->addStretch(1);
    connect(&_c, &LinkDeviceController::changed, this, &LinkDevicePage::refresh);
    refresh();
    refreshRequests();
}

std::vector<wire::EnrolRequestItem> LinkDevicePage::listedRequests(const std::vector<wire::EnrolRequestItem> &pending)
{
    std::vector<wire::EnrolRequestItem> out;
    for (const auto &request : pending) {
        const auto same = std::find_if(out.begin(), out.end(),
                                       [&](const auto &kept) { return kept.deviceName == request.deviceName; });
        if (same == out.end()) out.push_back(request);
        else if (request.requestedAt > same->requestedAt) *same = request;
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto &a, const auto &b) { return a.requestedAt > b.requestedAt; });
    return out;
}

void LinkDevicePage::refreshRequests()
{
    if (!_sync) return;
    while (QLayoutItem *item = _requestRows->takeAt(0)) {
        if (QWidget *row = item->widget()) row->deleteLater();
        delete item;
    }
    const RequestTexts &t = requestTextsOf(_language);
    const std::vector<wire::EnrolRequestItem> listed = listedRequests(_sync->enrolRequests());
    if (listed.empty()) {
        QLabel *waiting = line(QString::fromUtf8("\u25CC ") + t.waiting, 13, 400, &kit::T::textMuted,
                               QStringLiteral("add-device-waiting"));
        _requestRows->addWidget(waiting);
        return;
    }
    for (const auto &request : listed) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("add-device-request-") + QString::fromStdString(request.id));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *name = line(quoted(request.deviceName), 14, 600, &kit::T::text,
                            QStringLiteral("add-device-request-name"));
        name->setWordWrap(false);
        texts->addWidget(name);
        const auto optional = [](const std::optional<std::string> &text) -> std::optional<QString> {
            if (!text) return std::nullopt;
            return QString::fromStdString(*text);
        };
        texts->addWidget(
            new RequestPlaceLine(request.requestedAt, optional(request.city), optional(request.country), _language), 0,
            Qt::AlignLeft);
        rowLayout->addLayout(texts, 1);
        auto *review = new kit::FlatButton(
            t.review, [this, request] { openRequest(request); }, kit::FlatButton::tinted(&kit::T::amber));
        review->setObjectName(QStringLiteral("add-device-review-") + QString::fromStdString(request.id));
        rowLayout->addWidget(review);
        _requestRows->addWidget(row);
    }
}

QCoro::Task<void> LinkDevicePage::openRequest(wire::EnrolRequestItem request)
{
    if (!_sync) co_return;
    QPointer<LinkDevicePage> self(this);
    _sync->markEnrolShown(QString::fromStdString(request.id));
    // The sheet's task is made before the await: its arguments are no temporaries of the await.
    QCoro::Task<ApproveOutcome> shown = showPhoneApproveSheet(this, std::move(request), *_sync, _owner, _language,
                                                              _approveApi);
    const ApproveOutcome outcome = co_await std::move(shown);
    if (!self) co_return;
    if (!outcome.toast.isEmpty()) kit::showToast(this, outcome.toast, {});
    if (_sync) _sync->refreshEnrolRequests();
}

void LinkDevicePage::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), kit::T::paper()); }

QString LinkDevicePage::noteText() const { return _note->text(); }

void LinkDevicePage::refresh()
{
    const Texts &t = textsOf(_language);
    const bool busy = _c.busy();
    const auto &request = _c.request();
    QString error;
    if (_c.ownerText()) error = *_c.ownerText();
    else if (_c.failure()) error = signInErrorText(_language, *_c.failure());
    // The typed code's refusal goes under the field; the approval's under the request.
    _note->setText(!request && !error.isEmpty() ? error : t.note);
    kit::followTokens(
        _note,
        {{QPalette::WindowText,
          !request && !error.isEmpty() ? kit::ColourRole(&kit::T::danger) : kit::ColourRole(&kit::T::textMuted)}});
    _submit->setBusy(busy && !request);
    _code->setEnabled(!busy && !request);
    _added->setVisible(_c.added().has_value());
    if (_c.added()) _added->setText(t.added.arg(quoted(_c.added()->toStdString())));
    if (!request) {
        // Approved or denied: the sheet goes.
        if (_sheetOverlay) _sheetOverlay->finish();
        return;
    }
    if (!_sheet) openSheet(*request);
    if (!_sheet) return;
    _far->setConfirmed(_c.farAcknowledged());
    _sheetError->setText(error);
    _sheetError->setVisible(!error.isEmpty());
    _approve->setBusy(busy);
    _approve->setEnabled(_c.canApprove());
    _deny->setEnabled(!busy);
    _sheetOverlay->refit();
}

void LinkDevicePage::openSheet(const wire::SignInRequestItem &request)
{
    const Texts &t = textsOf(_language);
    auto *sheetWidget = new SheetSurface;
    sheetWidget->setObjectName(QStringLiteral("sign-in-approve"));
    auto *sheet = new QVBoxLayout(sheetWidget);
    sheet->setContentsMargins(24, 22, 24, 22);
    sheet->setSpacing(10);
    // A computer asks with a laptop, a phone or tablet with a phone.
    constexpr char32_t laptopIcon = 0xe31e, phoneIcon = 0xe32c;
    sheet->addWidget(
        new kit::AnyIcon(kit::AnyIcon::Source(request.platform == 3 ? laptopIcon : phoneIcon), 40, &kit::T::amber), 0,
        Qt::AlignHCenter);
    QLabel *title = line(t.askTitle.arg(quoted(request.deviceName)), 20, 700, &kit::T::text,
                         QStringLiteral("sign-in-approve-title"));
    title->setAlignment(Qt::AlignHCenter);
    sheet->addWidget(title);
    const auto optional = [](const std::optional<std::string> &text) -> std::optional<QString> {
        if (!text) return std::nullopt;
        return QString::fromStdString(*text);
    };
    sheet->addWidget(
        new RequestPlaceLine(request.createdAt, optional(request.city), optional(request.country), _language));
    if (const QString kind = deviceKindText(request); !kind.isEmpty()) {
        QLabel *kindLine = line(kind, 13, 400, &kit::T::textMuted, QStringLiteral("sign-in-approve-kind"));
        kindLine->setAlignment(Qt::AlignHCenter);
        sheet->addWidget(kindLine);
    }
    _far = new FarRequestWarning(optional(request.country), _language, [this] { _c.acknowledgeFar(); });
    _far->setVisible(request.far);
    sheet->addWidget(_far);
    QLabel *opens = line(t.opens, 14, 400, &kit::T::text, QStringLiteral("sign-in-approve-opens"));
    opens->setAlignment(Qt::AlignHCenter);
    sheet->addWidget(opens);
    QLabel *here = line(QString::fromUtf8("\u26A0 ") + t.here, 13, 600, &kit::T::danger,
                        QStringLiteral("sign-in-approve-here"));
    here->setAlignment(Qt::AlignHCenter);
    sheet->addWidget(here);
    _sheetError = line(QString(), 13, 500, &kit::T::danger, QStringLiteral("sign-in-approve-error"));
    _sheetError->setAlignment(Qt::AlignHCenter);
    sheet->addWidget(_sheetError);
    _approve = new kit::PrimaryButton(t.approve, [this] { _c.approve(); });
    _approve->setObjectName(QStringLiteral("sign-in-approve-confirm"));
    _approve->setMinimumHeight(44);
    _approve->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sheet->addWidget(_approve);
    _deny = new kit::FlatButton(
        t.deny, [this] { _c.deny(); }, kit::FlatButton::tinted(&kit::T::danger));
    _deny->setObjectName(QStringLiteral("sign-in-approve-deny"));
    sheet->addWidget(_deny, 0, Qt::AlignHCenter);
    _sheet = sheetWidget;
    const bool wide = window()->width() >= 600;
    if (wide) sheetWidget->setFixedWidth(440);
    _sheetOverlay = mobile::PhoneOverlay::open(
        this, sheetWidget, wide ? mobile::PhoneOverlay::Placement::centre : mobile::PhoneOverlay::Placement::bottom,
        false);
    if (!_sheetOverlay) return;
    // Closed any other way than Approve or Deny, nothing is sent and the request is let go.
    connect(_sheetOverlay, &mobile::PhoneOverlay::finished, this, [this] {
        _sheet = nullptr;
        _sheetOverlay = nullptr;
        _c.dropRequest();
    });
}

} // namespace enrolment
