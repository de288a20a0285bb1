#include "app/enrolment/views/PhoneNewDeviceView.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/QrCodeView.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "data/enrolment/EnrolErrors.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "mobile/kit/Haptic.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace enrolment {

namespace {

constexpr l10n::TextRow deviceRows[] = {
    {"addTitle", "Add this device", "Añadir este dispositivo", "Ajouter cet appareil", "Aggiungi questo dispositivo"},
    {"addText",
     "Open Quorvane on a device that is already signed in: a request will appear. Type there the code you will see "
     "here.",
     "Abre Quorvane en un dispositivo que ya haya iniciado sesión: aparecerá una solicitud. Escribe allí el código que "
     "verás aquí.",
     "Ouvrez Quorvane sur un appareil déjà connecté : une demande apparaîtra. Saisissez-y le code que vous verrez ici.",
     "Apri Quorvane su un dispositivo che ha già effettuato l’accesso: apparirà una richiesta. Digita lì il codice che "
     "vedrai qui."},
    l10n::rowOf("waiting", l10n::shared::deviceWaiting),
    {"askAgain", "Ask again", "Volver a pedir", "Redemander", "Chiedi di nuovo"},
    {"scan", "Or scan this code with Quorvane on the other device.",
     "O escanea este código con Quorvane en el otro dispositivo.",
     "Ou scannez ce code avec Quorvane sur l’autre appareil.",
     "Oppure scansiona questo codice con Quorvane sull’altro dispositivo."},
    {"typeThere", "Type this code on the other device", "Escribe este código en el otro dispositivo",
     "Saisissez ce code sur l’autre appareil", "Digita questo codice sull’altro dispositivo"},
    {"checkTitle", "Check the code", "Comprueba el código", "Vérifiez le code", "Controlla il codice"},
    {"checkText", "Confirm only if this is the code you typed on your other device, or the one it shows.",
     "Confirma solo si es el código que escribiste en tu otro dispositivo o el que muestra.",
     "Ne confirmez que si c’est le code saisi sur votre autre appareil, ou celui qu’il affiche.",
     "Conferma solo se è il codice che hai digitato sull’altro dispositivo o quello che mostra."},
    {"match", "The codes match", "Los códigos coinciden", "Les codes correspondent", "I codici corrispondono"},
    l10n::rowOf("differ", l10n::shared::theyAreDifferent),
    {"denied", "The request was turned down on the other device.", "La solicitud se rechazó en el otro dispositivo.",
     "La demande a été refusée sur l’autre appareil.", "La richiesta è stata rifiutata sull’altro dispositivo."},
    {"useDevice", "Use a signed-in device instead", "Usar un dispositivo con sesión iniciada",
     "Utiliser plutôt un appareil connecté", "Usa invece un dispositivo con accesso"},
    {"typeKey", "Type the Secret Key instead", "Escribir la clave secreta", "Saisir plutôt la clé secrète",
     "Digita invece la chiave segreta"},
    {"keyTitle", "Secret Key", "Clave secreta", "Clé secrète", "Chiave segreta"},
    l10n::rowOf("keyText", l10n::shared::keyText),
    {"continue", "Continue", "Continuar", "Continuer", "Continua"},
    l10n::rowOf("typo", l10n::shared::typo),
    {"back", "Back", "Atrás", "Retour", "Indietro"},
};

const l10n::TextTable &deviceTexts()
{
    static const l10n::TextTable table(deviceRows);
    return table;
}

QLabel *deviceLine(const QString &value, int pixelSize, int weight, kit::ColourRole colour, const QString &key,
                   bool mono = false)
{
    auto *label = new QLabel(value);
    QFont font(mono ? QStringLiteral("JetBrains Mono") : QStringLiteral("Inter"));
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setWordWrap(!mono);
    label->setAlignment(Qt::AlignHCenter);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(key);
    kit::followTokens(label, {{QPalette::WindowText, colour}});
    return label;
}

kit::ButtonFrame *deviceWide(const QString &key, const QString &label, std::function<void()> action)
{
    auto *button = new kit::PrimaryButton(label, std::move(action), std::nullopt, std::nullopt, 40, true);
    button->setObjectName(key);
    return button;
}

kit::ButtonFrame *deviceQuiet(const QString &key, const QString &label, std::function<void()> action,
                              kit::ColourRole colour = &kit::T::textMuted)
{
    kit::FlatButton::Options look = kit::FlatButton::tinted(colour);
    look.height = 32;
    auto *button = new kit::FlatButton(label, std::move(action), look);
    button->setObjectName(key);
    return button;
}

} // namespace

PhoneNewDeviceView::PhoneNewDeviceView(Inputs inputs, QWidget *parent)
    : QWidget(parent), _in(std::move(inputs)), _layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("new-device-panel"));
    _layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    ask();
}

PhoneNewDeviceView::~PhoneNewDeviceView()
{
    if (_request) _request->cancel();
}

QString PhoneNewDeviceView::text(const char *key) const { return deviceTexts().text(_in.language, QLatin1String(key)); }

void PhoneNewDeviceView::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), kit::T::paper()); }

QCoro::Task<void> PhoneNewDeviceView::ask()
{
    if (_request) _request->cancel();
    _request.reset();
    _code.reset();
    _confirm = false;
    _error.reset();
    _failed = false;
    const int asking = ++_asking;
    rebuild();
    QPointer<PhoneNewDeviceView> self(this);
    const auto starter = _in.starter;
    const NewDeviceRequest::Start start = _in.request;
    std::unique_ptr<NewDeviceRequest> made;
    std::optional<core::Failure> failure;
    try {
        made = co_await starter(start);
    } catch (const std::exception &error) {
        failure = core::Failure::of(error);
    }
    if (!self || asking != _asking) {
        // The view went, or asked again, meanwhile: this request is nobody's.
        if (made) made->cancel();
        co_return;
    }
    if (failure) {
        _failed = true;
        _error = enrolErrorText(_in.language, *failure);
        rebuild();
        co_return;
    }
    _request = std::move(made);
    _request->listen([this](const wire::EnrolStep &s) { step(s); },
                     [this](const core::Failure &line) {
                         qDebug().noquote() << QStringLiteral("Enrolment request failed: ") + line.text;
                         _failed = true;
                         _error = enrolErrorText(_in.language, line);
                         rebuild();
                     });
    rebuild();
}

void PhoneNewDeviceView::step(const wire::EnrolStep &s)
{
    if (s.state == "compare") {
        if (!_code) mobile::Haptic::select();
        if (s.confirmHere && _request) _request->stop();
        _code = QString::fromStdString(s.code.value_or(std::string()));
        _confirm = s.confirmHere;
        rebuild();
    } else if (s.state == "approved") {
        finish(QString::fromStdString(s.secretKey.value_or(std::string())));
    } else if (s.state == "denied") {
        mobile::Haptic::error();
        _failed = true;
        _code.reset();
        _error = text("denied");
        rebuild();
    }
}

QCoro::Task<void> PhoneNewDeviceView::finish(QString key)
{
    if (_request) _request->stop();
    _busy = true;
    rebuild();
    QPointer<PhoneNewDeviceView> self(this);
    const auto onKey = _in.onKey;
    std::optional<core::Failure> failure;
    try {
        co_await onKey(key);
    } catch (const std::exception &error) {
        failure = core::Failure::of(error);
    }
    if (!self) co_return;
    if (failure) {
        qDebug().noquote() << QStringLiteral("Secret Key not taken: ") + failure->text;
        mobile::Haptic::error();
        _error = enrolErrorText(_in.language, *failure);
    }
    _busy = false;
    rebuild();
}

QCoro::Task<void> PhoneNewDeviceView::confirmCodes()
{
    if (!_request || _busy) co_return;
    QPointer<PhoneNewDeviceView> self(this);
    QString key;
    std::optional<core::Failure> failure;
    try {
        key = co_await _request->confirm();
    } catch (const std::exception &error) {
        failure = core::Failure::of(error);
    }
    if (!self) co_return;
    if (failure) {
        _error = enrolErrorText(_in.language, *failure);
        rebuild();
        co_return;
    }
    co_await finish(key);
}

void PhoneNewDeviceView::codesDiffer()
{
    if (_request) _request->cancel();
    _request.reset();
    _code.reset();
    _confirm = false;
    _failed = true;
    _error = text("denied");
    rebuild();
}

QCoro::Task<void> PhoneNewDeviceView::submitTyped()
{
    QString key;
    try {
        key = _in.normalize ? _in.normalize(_typed) : _typed.trimmed();
    } catch (const std::exception &) {
        mobile::Haptic::error();
        _error = text("typo");
        rebuild();
        co_return;
    }
    _error.reset();
    co_await finish(key);
}

void PhoneNewDeviceView::rebuild()
{
    std::vector<QWidget *> items;
    QString title, body;
    if (_typing) {
        title = text("keyTitle");
        body = text("keyText");
        kit::Field::Options options;
        options.hint = QStringLiteral("Q1-");
        options.label = text("keyTitle");
        options.value = _typed;
        options.monospace = true;
        auto *field = new kit::Field(options);
        field->setObjectName(QStringLiteral("secret-key-field"));
        connect(field, &kit::Field::changed, this, [this](const QString &t) { _typed = t; });
        connect(field, &kit::Field::submitted, this, [this] { submitTyped(); });
        field->setEnabled(!_busy);
        items.push_back(field);
        auto *go = deviceWide(QStringLiteral("secret-key-submit"), text("continue"), [this] { submitTyped(); });
        go->setBusy(_busy);
        go->setEnabled(!_busy);
        items.push_back(go);
    } else if (_code && _confirm) {
        title = text("checkTitle");
        body = text("checkText");
        items.push_back(deviceLine(*_code, 40, 600, &kit::T::text, QStringLiteral("enrol-code"), true));
        auto *match = deviceWide(QStringLiteral("enrol-codes-match"), text("match"), [this] { confirmCodes(); });
        match->setBusy(_busy);
        match->setEnabled(!_busy);
        items.push_back(match);
        items.push_back(deviceQuiet(
            QStringLiteral("enrol-codes-differ"), text("differ"), [this] { codesDiffer(); }, &kit::T::danger));
    } else if (!_code) {
        title = text("addTitle");
        body = text("addText");
        if (!_failed)
            items.push_back(deviceLine(text("waiting"), 14, 500, &kit::T::textMuted, QStringLiteral("enrol-waiting")));
        if (_failed)
            items.push_back(deviceWide(QStringLiteral("enrol-ask-again"), text("askAgain"), [this] { ask(); }));
        if (_request && !_failed) {
            auto *qr = new kit::QrCodeView(_request->deviceCode(), 132);
            qr->setObjectName(QStringLiteral("enrol-qr"));
            items.push_back(qr);
            items.push_back(deviceLine(text("scan"), 13, 400, &kit::T::textMuted, QStringLiteral("enrol-qr-text")));
        }
    } else {
        title = text("addTitle");
        body = text("typeThere");
        items.push_back(deviceLine(*_code, 48, 600, &kit::T::text, QStringLiteral("enrol-code"), true));
        items.push_back(deviceLine(text("waiting"), 14, 500, &kit::T::textMuted, QStringLiteral("enrol-waiting")));
    }
    if (const std::optional<QString> &shown = _error ? _error : _in.problem)
        items.push_back(deviceLine(*shown, 13, 500, &kit::T::danger, QStringLiteral("enrol-error")));
    if (_in.allowTyping || _typing)
        items.push_back(deviceQuiet(
            QStringLiteral("enrol-switch"), _typing ? text("useDevice") : text("typeKey"),
            [this] {
                _typing = !_typing;
                _error.reset();
                rebuild();
            },
            &kit::T::amber));
    if (_in.extras)
        for (QWidget *extra : _in.extras()) items.push_back(extra);
    items.push_back(deviceQuiet(QStringLiteral("new-device-back"), text("back"), [this] {
        if (_in.onBack) _in.onBack();
    }));

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget;
    auto *outer = new QVBoxLayout(inner);
    outer->setContentsMargins(20, 24, 20, 24);
    outer->addStretch(1);
    auto *column = new QWidget;
    column->setMaximumWidth(380);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(deviceLine(title, 24, 700, &kit::T::text, QStringLiteral("new-device-title")));
    layout->addWidget(deviceLine(body, 14, 400, &kit::T::textMuted, QStringLiteral("new-device-text")));
    for (QWidget *item : items) {
        const bool centred = qobject_cast<kit::QrCodeView *>(item) || qobject_cast<kit::FlatButton *>(item) ||
            item->property("centred").toBool();
        layout->addWidget(item, 0, centred ? Qt::AlignHCenter : Qt::Alignment());
    }
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(2);
    scroll->setWidget(inner);
    if (_page) {
        _layout->removeWidget(_page);
        _page->hide();
        _page->deleteLater();
    }
    _page = scroll;
    _layout->addWidget(scroll);
    if (auto *field = scroll->findChild<QLineEdit *>()) field->setFocus();
}

} // namespace enrolment
