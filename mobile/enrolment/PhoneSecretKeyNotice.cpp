#include "mobile/enrolment/PhoneSecretKeyNotice.h"

#include "app/enrolment/views/PhoneNewDeviceView.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "data/account/AccountErrors.h"
#include "data/enrolment/EnrolErrors.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "mobile/kit/WindowCover.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace enrolment {

namespace {

constexpr l10n::TextRow noticeRows[] = {
    l10n::rowOf("title", l10n::shared::keyNeeded),
    l10n::rowOf("changed", l10n::shared::keyChanged),
    {"missing",
     "Your account now uses a Secret Key and this device does not have it yet. Type it from your recovery kit, or "
     "approve this device from one that is signed in.",
     "Tu cuenta ahora usa una clave secreta y este dispositivo aún no la tiene. Escríbela de tu kit de recuperación o "
     "aprueba este dispositivo desde uno con sesión iniciada.",
     "Votre compte utilise désormais une clé secrète que cet appareil n’a pas encore. Saisissez-la depuis votre kit de "
     "récupération, ou approuvez cet appareil depuis un appareil connecté.",
     "Il tuo account ora usa una chiave segreta che questo dispositivo non ha ancora. Digitala dal kit di recupero o "
     "approva questo dispositivo da uno con accesso."},
    l10n::rowOf("approve", l10n::shared::approveFromSignedIn),
    l10n::rowOf("type", l10n::shared::typeKey),
    {"later", "Later", "Más tarde", "Plus tard", "Più tardi"},
    {"keyTitle", "Secret Key", "Clave secreta", "Clé secrète", "Chiave segreta"},
    l10n::rowOf("keyText", l10n::shared::keyText),
    {"continue", "Continue", "Continuar", "Continuer", "Continua"},
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    l10n::rowOf("typo", l10n::shared::typo),
    {"passwordTitle", "Enter your vault password once", "Escribe una vez la contraseña de la bóveda",
     "Saisissez une fois le mot de passe du coffre", "Digita una volta la password della cassaforte"},
    {"passwordText",
     "The Secret Key is now on this device. Enter your vault password once, and this device opens the vault without "
     "asking for it again.",
     "La clave secreta ya está en este dispositivo. Escribe una vez la contraseña de la bóveda y este dispositivo "
     "abrirá la bóveda sin volver a pedirla.",
     "La clé secrète est maintenant sur cet appareil. Saisissez une fois le mot de passe du coffre, et cet appareil "
     "ouvrira le coffre sans le redemander.",
     "La chiave segreta ora è su questo dispositivo. Digita una volta la password della cassaforte e questo "
     "dispositivo aprirà la cassaforte senza chiederla di nuovo."},
    l10n::rowOf("passwordLabel", l10n::shared::vaultPassword),
    {"required", "Required", "Obligatoria", "Obligatoire", "Obbligatoria"},
    l10n::rowOf("wrongPassword", l10n::shared::wrongPassword),
};

const l10n::TextTable &noticeTexts()
{
    static const l10n::TextTable table(noticeRows);
    return table;
}

QLabel *noticeLine(const QString &value, int pixelSize, int weight, kit::ColourRole colour, const QString &key)
{
    auto *label = new QLabel(value);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(key);
    kit::followTokens(label, {{QPalette::WindowText, colour}});
    return label;
}

// Whether the refusal is one of the password.
bool noticeRefusesPassword(const core::Failure &line) { return line.codeIs({"wrong_login", "wrong_vault_password"}); }

} // namespace

PhoneSecretKeyNotice::PhoneSecretKeyNotice(vault::SecretKeyNotice notice, std::shared_ptr<OpenVaultKeys> keys,
                                           QString deviceName, QString language, NewDeviceRequest::Starter starter,
                                           QWidget *parent)
    : QWidget(parent), _notice(notice), _keys(std::move(keys)), _deviceName(std::move(deviceName)),
      _language(std::move(language)), _starter(std::move(starter)), _layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("secret-key-notice"));
    _layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    loadAccount();
}

QString PhoneSecretKeyNotice::text(const char *key) const { return noticeTexts().text(_language, QLatin1String(key)); }

void PhoneSecretKeyNotice::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), kit::T::paper()); }

QCoro::Task<void> PhoneSecretKeyNotice::loadAccount()
{
    QPointer<PhoneSecretKeyNotice> self(this);
    const std::shared_ptr<OpenVaultKeys> keys = _keys;
    const OpenVaultAccount account = co_await keys->account();
    if (!self) co_return;
    _account = account;
    if (_stage == Stage::missing) rebuild();
}

void PhoneSecretKeyNotice::go(Stage stage)
{
    _stage = stage;
    rebuild();
}

QString PhoneSecretKeyNotice::errorOf(const core::Failure &line) const
{
    if (const auto key = secretKeyErrorText(_language, line)) return *key;
    if (noticeRefusesPassword(line)) return text("wrongPassword");
    return account::errorText(_language, line);
}

QCoro::Task<void> PhoneSecretKeyNotice::run(std::function<QCoro::Task<void>()> action)
{
    _busy = true;
    _error.reset();
    rebuild();
    QPointer<PhoneSecretKeyNotice> self(this);
    // The spinner is on screen before the work starts.
    QTimer frame;
    frame.setSingleShot(true);
    frame.start(16);
    co_await qCoro(frame).waitForTimeout();
    if (!self) co_return;
    std::optional<core::Failure> failure;
    try {
        co_await action();
    } catch (const std::exception &error) {
        failure = core::Failure::of(error);
    }
    if (!self || _closed) co_return;
    if (failure) _error = errorOf(*failure);
    _busy = false;
    rebuild();
}

QCoro::Task<void> PhoneSecretKeyNotice::received(QString key)
{
    const std::shared_ptr<OpenVaultKeys> keys = _keys;
    const bool needsPassword = co_await keys->received(key);
    if (_closed) co_return;
    if (needsPassword) {
        _stage = Stage::password;
        co_return;
    }
    _closed = true;
    Q_EMIT closed();
}

void PhoneSecretKeyNotice::typedKey()
{
    if (_busy) return;
    QString key;
    try {
        key = _keys->normalize(_typedKey);
    } catch (const std::exception &) {
        _error = text("typo");
        rebuild();
        return;
    }
    QPointer<PhoneSecretKeyNotice> self(this);
    run([self, key]() -> QCoro::Task<void> {
        if (self) co_await self->received(key);
    });
}

void PhoneSecretKeyNotice::remember()
{
    if (_busy) return;
    QPointer<PhoneSecretKeyNotice> self(this);
    const std::shared_ptr<OpenVaultKeys> keys = _keys;
    const QString password = _password;
    run([self, keys, password]() -> QCoro::Task<void> {
        co_await keys->remember(password);
        if (!self || self->_closed) co_return;
        self->_closed = true;
        Q_EMIT self->closed();
    });
}

void PhoneSecretKeyNotice::rebuild()
{
    if (_closed) return;
    QWidget *page = nullptr;
    if (_stage == Stage::approve) {
        PhoneNewDeviceView::Inputs inputs;
        inputs.request.server = _account.server.value_or(QString());
        inputs.request.email = _account.email.value_or(QString());
        inputs.request.deviceName = _deviceName;
        inputs.request.openVault = true;
        inputs.starter = _starter;
        QPointer<PhoneSecretKeyNotice> self(this);
        inputs.onKey = [self](QString key) -> QCoro::Task<void> {
            if (!self) co_return;
            std::optional<core::Failure> failure;
            std::exception_ptr thrown;
            try {
                co_await self->received(key);
            } catch (const std::exception &error) {
                failure = core::Failure::of(error);
                thrown = std::current_exception();
            }
            if (!self) co_return;
            // The view words the failure its way; the first stage tells the core's words.
            if (failure) {
                self->_error = self->errorOf(*failure);
                std::rethrow_exception(thrown);
            }
            if (!self->_closed && self->_stage == Stage::password) self->rebuild();
        };
        const std::shared_ptr<OpenVaultKeys> keys = _keys;
        inputs.normalize = [keys](const QString &text) { return keys->normalize(text); };
        inputs.onBack = [self] {
            if (self)
                QTimer::singleShot(0, self, [self] {
                    if (self) self->go(Stage::missing);
                });
        };
        inputs.language = _language;
        page = new PhoneNewDeviceView(std::move(inputs));
    } else {
        std::vector<QWidget *> items;
        QString title, body;
        const auto button = [this](const QString &key, const QString &label, std::function<void()> action) {
            auto *b = new kit::PrimaryButton(label, std::move(action), std::nullopt, std::nullopt, 40, true);
            b->setObjectName(key);
            b->setBusy(_busy);
            b->setEnabled(!_busy);
            return b;
        };
        const auto link = [](const QString &key, const QString &label, std::function<void()> action) {
            kit::FlatButton::Options look = kit::FlatButton::tinted(&kit::T::textMuted);
            look.height = 32;
            auto *b = new kit::FlatButton(label, std::move(action), look);
            b->setObjectName(key);
            return b;
        };
        const auto field = [this](const QString &key, const QString &label, const QString &hint, const QString &value,
                                  bool secret, bool mono) {
            kit::Field::Options options;
            options.label = label;
            options.hint = hint;
            options.value = value;
            options.secret = secret;
            options.monospace = mono;
            auto *f = new kit::Field(options);
            f->setObjectName(key);
            f->setEnabled(!_busy);
            return f;
        };
        switch (_stage) {
        case Stage::missing: {
            title = text("title");
            body = text(_notice == vault::SecretKeyNotice::changed ? "changed" : "missing");
            auto *approve = button(QStringLiteral("notice-approve"), text("approve"), [this] { go(Stage::approve); });
            // The request needs the account's server and e-mail.
            approve->setEnabled(!_busy && _account.server && _account.email);
            items.push_back(approve);
            kit::FlatButton::Options look;
            look.height = 40;
            look.colour = &kit::T::line;
            look.tone = kit::ButtonTone::secondary;
            auto *type = new kit::FlatButton(
                text("type"), [this] { go(Stage::type); }, look);
            type->setExpand(true);
            type->setObjectName(QStringLiteral("notice-type"));
            items.push_back(type);
            items.push_back(link(QStringLiteral("notice-later"), text("later"), [this] {
                _closed = true;
                Q_EMIT closed();
            }));
            if (_error) items.push_back(noticeLine(*_error, 13, 500, &kit::T::danger, QStringLiteral("notice-error")));
            break;
        }
        case Stage::type: {
            title = text("keyTitle");
            body = text("keyText");
            auto *key = field(QStringLiteral("notice-secret-key"), text("keyTitle"), QStringLiteral("Q1-"), _typedKey,
                              false, true);
            connect(key, &kit::Field::changed, this, [this](const QString &t) { _typedKey = t; });
            connect(key, &kit::Field::submitted, this, [this] { typedKey(); });
            items.push_back(key);
            if (_error) items.push_back(noticeLine(*_error, 13, 500, &kit::T::danger, QStringLiteral("notice-error")));
            items.push_back(
                button(QStringLiteral("notice-secret-key-submit"), text("continue"), [this] { typedKey(); }));
            items.push_back(link(QStringLiteral("notice-back"), text("back"), [this] {
                _error.reset();
                go(Stage::missing);
            }));
            break;
        }
        case Stage::password: {
            title = text("passwordTitle");
            body = text("passwordText");
            auto *password = field(QStringLiteral("notice-password"), text("passwordLabel"), text("required"),
                                   _password, true, false);
            connect(password, &kit::Field::changed, this, [this](const QString &t) { _password = t; });
            connect(password, &kit::Field::submitted, this, [this] { remember(); });
            items.push_back(password);
            if (_error) items.push_back(noticeLine(*_error, 13, 500, &kit::T::danger, QStringLiteral("notice-error")));
            items.push_back(button(QStringLiteral("notice-remember"), text("continue"), [this] { remember(); }));
            auto *later = link(QStringLiteral("notice-later"), text("later"), [this] {
                _closed = true;
                Q_EMIT closed();
            });
            later->setEnabled(!_busy);
            items.push_back(later);
            break;
        }
        case Stage::approve:
            break;
        }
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
        layout->addWidget(noticeLine(title, 24, 700, &kit::T::text, QStringLiteral("notice-title")));
        layout->addWidget(noticeLine(body, 14, 400, &kit::T::textMuted, QStringLiteral("notice-text")));
        for (QWidget *item : items)
            layout->addWidget(item, 0,
                              qobject_cast<kit::FlatButton *>(item) &&
                                      item->objectName() != QLatin1String("notice-type")
                                  ? Qt::AlignHCenter
                                  : Qt::Alignment());
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(column, 100);
        row->addStretch(1);
        outer->addLayout(row);
        outer->addStretch(2);
        scroll->setWidget(inner);
        page = scroll;
    }
    if (_page) {
        _layout->removeWidget(_page);
        _page->hide();
        _page->deleteLater();
    }
    _page = page;
    _layout->addWidget(page);
    if (auto *edit = page->findChild<QLineEdit *>()) edit->setFocus();
}

QCoro::Task<void> showPhoneSecretKeyNotice(QWidget *window, vault::SecretKeyNotice notice, QString deviceName,
                                           QString language, std::shared_ptr<OpenVaultKeys> keys)
{
    auto *page = new PhoneSecretKeyNotice(notice, std::move(keys), std::move(deviceName), std::move(language));
    mobile::WindowCover *cover = mobile::WindowCover::open(window, page);
    if (!cover) co_return;
    QPointer<mobile::WindowCover> guard(cover);
    QObject::connect(page, &PhoneSecretKeyNotice::closed, page, [guard] {
        if (guard) guard->finish();
    });
    co_await qCoro(cover, &mobile::WindowCover::finished);
}

} // namespace enrolment
