#include "app/keys/SecurityKeyDialogs.h"

#include "app/forms/views/FormMoreBar.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/KitTexts.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "core_api/ShownText.h"
#include "data/keys/KeyTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/SshKey.h"
#include "terminal/CT.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantMap>

namespace keys {

namespace {

using kit::T;

constexpr char32_t kUsbIcon = 0xe1e0;
constexpr int kPinWidth = 360;
constexpr int kTouchWidth = 340;
constexpr int kFormWidth = 400;

kit::KitLabel *skLine(const QString &text, kit::ColourRole colour, const QString &name = {})
{
    auto *l = new kit::KitLabel(text, T::font(13), colour);
    l->setWordWrap(true);
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

} // namespace

QCoro::Task<std::optional<QString>> askSecurityKeyPin(QWidget *context, QString language,
                                                      std::optional<QString> message, bool wrong)
{
    const terminal::CT t = terminal::CT::of(language);
    auto *body = new QWidget;
    body->setFixedWidth(kPinWidth);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (message)
        column->addWidget(skLine(*message, kit::ColourRole(&T::text), QStringLiteral("security-key-pin-message")));
    column->addWidget(wrong ? skLine(t.t(QStringLiteral("securityKeyPinWrong")), kit::ColourRole(&T::danger),
                                     QStringLiteral("security-key-pin-wrong"))
                            : skLine(t.t(QStringLiteral("securityKeyPinText")), kit::ColourRole(&T::textMuted),
                                     QStringLiteral("security-key-pin-text")));
    kit::Field::Options pinLook;
    pinLook.label = QStringLiteral("PIN");
    pinLook.secret = true;
    pinLook.autofocus = true;
    auto *field = new kit::Field(pinLook);
    field->setObjectName(QStringLiteral("security-key-pin"));
    column->addWidget(field);
    // The PIN as typed (not trimmed); an empty field is a cancel.
    const auto typed = [field]() -> QVariant {
        const QString pin = field->text();
        return pin.isEmpty() ? QVariant() : QVariant(pin);
    };
    auto *cancel = new kit::FlatButton(kit::KitTexts::of(language).cancel, nullptr);
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, QVariant()); });
    auto *ok = new kit::PrimaryButton(kit::KitTexts::of(language).continueText, nullptr);
    ok->setObjectName(QStringLiteral("security-key-pin-ok"));
    ok->setOnPressed([ok, typed] { kit::closeDialogWith(ok, typed()); });
    QObject::connect(field, &kit::Field::submitted, ok, [ok, typed] { kit::closeDialogWith(ok, typed()); });
    auto *card = new kit::DialogCard(t.t(QStringLiteral("securityKeyPinTitle")), body, {cancel, ok});
    card->setObjectName(QStringLiteral("security-key-pin-dialog"));
    kit::ModalOptions options;
    options.guard = false; // asked while the touch prompt of the same request shows
    options.onEnter = typed;
    auto asking = kit::openDialog(context, card, options);
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (!answer || !answer->isValid()) co_return std::nullopt;
    const QString pin = answer->toString();
    co_return pin.isEmpty() ? std::nullopt : std::optional<QString>(pin);
}

SecurityKeyTouchDialog::SecurityKeyTouchDialog(const QString &language, std::optional<QString> message,
                                               std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent)
{
    const terminal::CT t = terminal::CT::of(language);
    setObjectName(QStringLiteral("security-key-touch"));
    setFixedWidth(kTouchWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(10);
    column->addWidget(new kit::AnyIcon(kUsbIcon, 40, kit::ColourRole(&T::amber)), 0, Qt::AlignHCenter);
    auto *title = new kit::KitLabel(t.t(QStringLiteral("securityKeyTouch")), T::font(16, QFont::DemiBold),
                                    kit::ColourRole(&T::text));
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    auto *text = skLine(message.value_or(t.t(QStringLiteral("securityKeyTouchText"))), kit::ColourRole(&T::textMuted),
                        QStringLiteral("security-key-touch-text"));
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    if (onCancel) {
        auto *cancel = new kit::FlatButton(kit::KitTexts::of(language).cancel, nullptr);
        cancel->setObjectName(QStringLiteral("security-key-touch-cancel"));
        // A second press changes nothing.
        auto once = std::make_shared<std::function<void()>>(std::move(onCancel));
        cancel->setOnPressed([once] {
            if (!*once) return;
            auto run = std::move(*once);
            *once = nullptr;
            run();
        });
        column->addWidget(cancel, 0, Qt::AlignHCenter);
    }
}

void showSecurityKeyTouch(QWidget *window, const QString &name, const QString &language, const QString &message,
                          const std::function<void(std::function<void()>)> &closer)
{
    auto *dialog = new SecurityKeyTouchDialog(language, message);
    auto *card = new kit::DialogCard(QString(), dialog, {});
    card->setObjectName(name);
    card->title()->hide();
    kit::ModalOptions options;
    options.dismissible = false;
    options.guard = false;
    options.onEscape = [] {};
    QPointer<kit::ModalRoute> route = kit::pushModal(window, card, options);
    if (closer)
        closer([route] {
            if (route) route->dismiss();
        });
}

namespace {

// The changed options the more bar names, in the dialog's order.
QStringList skChangedOptions(const terminal::CT &t, const QString &algorithm, bool verify, bool resident,
                             const QString &application)
{
    QStringList changed;
    if (algorithm != QLatin1String("auto")) changed << t.t(QStringLiteral("securityKeyAlgorithm"));
    if (verify) changed << t.t(QStringLiteral("securityKeyVerify"));
    if (resident) changed << t.t(QStringLiteral("securityKeyResident"));
    if (application != QLatin1String("ssh:")) changed << t.t(QStringLiteral("securityKeyApplication"));
    return changed;
}

// The creation dialog's body; it keeps its values while it is open.
class SecurityKeyForm final : public QWidget {
public:
    SecurityKeyForm(const QString &language, kit::PrimaryButton *create) : _language(language), _create(create)
    {
        const terminal::CT t = terminal::CT::of(language);
        setFixedWidth(kFormWidth);
        _column = new QVBoxLayout(this);
        _column->setContentsMargins(0, 0, 0, 0);
        _column->setSpacing(12);
        _column->addWidget(kit::dialogMessage(t.t(QStringLiteral("securityKeyIntro")), kFormWidth));
        kit::Field::Options nameLook;
        nameLook.label = KeyTexts(language).t("name");
        nameLook.autofocus = true;
        _name = new kit::Field(nameLook);
        _name->setObjectName(QStringLiteral("security-key-name"));
        _column->addWidget(_name);
        _moreAt = _column->count();
        _options = new QWidget;
        auto *options = new QVBoxLayout(_options);
        options->setContentsMargins(0, 0, 0, 0);
        options->setSpacing(10);
        options->addWidget(new kit::KitLabel(t.t(QStringLiteral("securityKeyAlgorithm")), T::font(12, 500),
                                             kit::ColourRole(&T::textMuted)));
        _type = new QComboBox;
        _type->setObjectName(QStringLiteral("security-key-type"));
        _type->addItem(t.t(QStringLiteral("securityKeyAuto")), QStringLiteral("auto"));
        _type->addItem(QStringLiteral("Ed25519"), QStringLiteral("ed25519"));
        _type->addItem(QStringLiteral("ECDSA P-256"), QStringLiteral("ecdsa"));
        options->addWidget(_type);
        _verify = new kit::ToggleRow(
            t.t(QStringLiteral("securityKeyVerify")), QString(), false,
            [this](bool on) {
                _verify->toggle()->setValue(on);
                changedOptions();
            },
            QStringLiteral("security-key-verify"));
        _resident = new kit::ToggleRow(
            t.t(QStringLiteral("securityKeyResident")), QString(), false,
            [this](bool on) {
                _resident->toggle()->setValue(on);
                changedOptions();
            },
            QStringLiteral("security-key-resident"));
        options->addWidget(_verify);
        options->addWidget(_resident);
        kit::Field::Options appLook;
        appLook.label = t.t(QStringLiteral("securityKeyApplication"));
        appLook.value = QStringLiteral("ssh:");
        appLook.monospace = true;
        _application = new kit::Field(appLook);
        _application->setObjectName(QStringLiteral("security-key-application"));
        options->addWidget(_application);
        _column->addWidget(_options);
        _options->hide();
        // Connected once every control exists: filling the type list already signals.
        QObject::connect(_type, &QComboBox::currentIndexChanged, this, [this] { changedOptions(); });
        QObject::connect(_application->editor(), &QLineEdit::textChanged, this, [this] { changedOptions(); });
        rebuildBar();
        changedOptions();
    }

    SecurityKeyRequest request() const
    {
        return {_name->text().trimmed(), _application->text().trimmed(), _type->currentData().toString(),
                _verify->toggle()->value(), _resident->toggle()->value()};
    }
    // Checked as typed: a space anywhere, also before or after, is refused.
    bool valid() const { return validSecurityKeyApplication(_application->text()); }
    forms::FormMoreBar *bar() const { return _bar; }

private:
    void changedOptions()
    {
        const terminal::CT t = terminal::CT::of(_language);
        _application->setError(valid() ? QString() : t.t(QStringLiteral("securityKeyAppHint")));
        if (_create) _create->setEnabled(valid());
        if (!_open) rebuildBar();
    }
    void rebuildBar()
    {
        const terminal::CT t = terminal::CT::of(_language);
        const QStringList changed = skChangedOptions(t, _type->currentData().toString(), _verify->toggle()->value(),
                                                     _resident->toggle()->value(), _application->text().trimmed());
        if (_bar) {
            _bar->setState(_open, changed);
            return;
        }
        _bar = new forms::FormMoreBar(
            _language, _open, changed,
            [this] {
                _open = !_open;
                _options->setVisible(_open);
                rebuildBar();
            },
            t.t(QStringLiteral("securityKeyMoreHint")));
        _bar->setObjectName(QStringLiteral("security-key-more"));
        _column->insertWidget(_moreAt, _bar);
    }

    QString _language;
    QPointer<kit::PrimaryButton> _create;
    QVBoxLayout *_column = nullptr;
    int _moreAt = 0;
    kit::Field *_name = nullptr;
    forms::FormMoreBar *_bar = nullptr;
    QWidget *_options = nullptr;
    QComboBox *_type = nullptr;
    kit::ToggleRow *_verify = nullptr;
    kit::ToggleRow *_resident = nullptr;
    kit::Field *_application = nullptr;
    bool _open = false;
};

struct TouchWait {
    std::optional<wire::SecurityKeyOutcome> value;
    bool cancelled = false;
    QPointer<kit::ModalRoute> route;
};

// Runs the operation and closes the touch dialog with its value; a value after a cancel is dropped.
QCoro::Task<void> runUnderTouch(std::shared_ptr<TouchWait> wait, QCoro::Task<wire::SecurityKeyOutcome> operation)
{
    std::optional<wire::SecurityKeyOutcome> value;
    try {
        value = co_await std::move(operation);
    } catch (const std::exception &error) {
        value = wire::SecurityKeyOutcomeFailed{"fido", core::shownError(error).toStdString()};
    }
    if (wait->cancelled) co_return;
    wait->value = std::move(value);
    if (wait->route) wait->route->dismiss();
}

} // namespace

QCoro::Task<std::optional<SecurityKeyRequest>> askSecurityKey(QWidget *context, QString language)
{
    const terminal::CT t = terminal::CT::of(language);
    auto *create = new kit::PrimaryButton(t.t(QStringLiteral("securityKeyCreate")), nullptr);
    create->setObjectName(QStringLiteral("security-key-create"));
    auto *form = new SecurityKeyForm(language, create);
    QPointer<SecurityKeyForm> kept(form);
    // The request rides on the closing value, read while the form still exists.
    const auto value = [kept]() -> QVariant {
        if (!kept || !kept->valid()) return {};
        const SecurityKeyRequest r = kept->request();
        QVariantMap m;
        m[QStringLiteral("label")] = r.label;
        m[QStringLiteral("application")] = r.application;
        m[QStringLiteral("algorithm")] = r.algorithm;
        m[QStringLiteral("verify")] = r.verifyRequired;
        m[QStringLiteral("resident")] = r.resident;
        return m;
    };
    auto *cancel = new kit::FlatButton(kit::KitTexts::of(language).cancel, nullptr);
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, QVariant()); });
    create->setOnPressed([create, value] {
        if (const QVariant v = value(); v.isValid()) kit::closeDialogWith(create, v);
    });
    auto *card = new kit::DialogCard(t.t(QStringLiteral("securityKeyTitle")), form, {cancel, create});
    card->setObjectName(QStringLiteral("security-key-dialog"));
    kit::ModalOptions options;
    options.onEnter = value;
    auto showing = kit::openDialog(context, card, options);
    const std::optional<QVariant> answer = co_await std::move(showing);
    if (!answer || !answer->isValid()) co_return std::nullopt;
    const QVariantMap m = answer->toMap();
    SecurityKeyRequest request;
    request.label = m.value(QStringLiteral("label")).toString();
    request.application = m.value(QStringLiteral("application")).toString();
    request.algorithm = m.value(QStringLiteral("algorithm")).toString();
    request.verifyRequired = m.value(QStringLiteral("verify")).toBool();
    request.resident = m.value(QStringLiteral("resident")).toBool();
    co_return request;
}

QCoro::Task<std::optional<wire::SecurityKeyOutcome>> whileTouching(QWidget *context, QString language,
                                                                   QCoro::Task<wire::SecurityKeyOutcome> operation)
{
    auto wait = std::make_shared<TouchWait>();
    auto *dialog = new SecurityKeyTouchDialog(language, std::nullopt, [wait] {
        wait->cancelled = true;
        if (wait->route) wait->route->dismiss();
    });
    auto *card = new kit::DialogCard(QString(), dialog, {});
    card->setObjectName(QStringLiteral("security-key-touch-dialog"));
    card->title()->hide();
    kit::ModalOptions options;
    options.dismissible = false;
    options.guard = false;
    options.onEscape = [] {};
    wait->route = kit::pushModal(context, card, options);
    QPointer<kit::ModalRoute> route = wait->route;
    runUnderTouch(wait, std::move(operation));
    if (!wait->value && !wait->cancelled) {
        auto closing = kit::ModalRoute::result(route);
        co_await std::move(closing);
    }
    if (wait->route) wait->route->dismiss();
    if (wait->cancelled) co_return std::nullopt;
    std::optional<wire::SecurityKeyOutcome> value = wait->value;
    co_return value;
}

QString securityKeyError(const QString &language, const QString &code, const QString &message)
{
    const terminal::CT t = terminal::CT::of(language);
    static const std::pair<const char *, const char *> texts[] = {
        {"no_device", "securityKeyErrNoDevice"},     {"several_devices", "securityKeyErrSeveral"},
        {"not_touched", "securityKeyErrNotTouched"}, {"pin_not_set", "securityKeyErrPinNotSet"},
        {"pin_blocked", "securityKeyErrPinBlocked"}, {"unsupported_algorithm", "securityKeyErrAlgorithm"},
        {"wrong_pin", "securityKeyErrWrongPin"},
    };
    for (const auto &[known, key] : texts)
        if (code == QLatin1String(known)) return t.t(QString::fromLatin1(key));
    return t.t(QStringLiteral("securityKeyErrOther"), {{QStringLiteral("error"), message}});
}

QCoro::Task<std::shared_ptr<vault::SshKey>> makeSecurityKey(QWidget *context, vault::AppData &data,
                                                            SecurityKeyRequest request, std::optional<QString> vaultId,
                                                            QString language)
{
    QPointer<QWidget> screen(context);
    std::optional<QString> pin;
    if (request.verifyRequired) {
        auto asking = askSecurityKeyPin(context, language);
        pin = co_await std::move(asking);
        if (!pin) co_return std::shared_ptr<vault::SshKey>();
    }
    constexpr int kAttempts = 4;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (!screen || !SecurityKeys::create) co_return std::shared_ptr<vault::SshKey>();
        auto creating = SecurityKeys::create(request, pin);
        auto touching = whileTouching(screen, language, std::move(creating));
        const std::optional<wire::SecurityKeyOutcome> outcome = co_await std::move(touching);
        if (!outcome) co_return std::shared_ptr<vault::SshKey>(); // cancelled in the touch dialog
        if (const auto *made = std::get_if<wire::SecurityKeyOutcomeCreated>(&*outcome)) {
            auto key = std::make_shared<vault::SshKey>();
            key->label = request.label;
            key->privateKey = QString::fromStdString(made->privateKey);
            key->publicKey = QString::fromStdString(made->publicKey);
            key->vaultId = vaultId;
            data.add(key);
            co_return key;
        }
        const auto &failed = std::get<wire::SecurityKeyOutcomeFailed>(*outcome);
        const QString code = QString::fromStdString(failed.code);
        const QString message = core::shownFromServer(QString::fromStdString(failed.message));
        if (code != QLatin1String("pin_required") && code != QLatin1String("wrong_pin")) {
            if (screen) kit::showToast(screen, securityKeyError(language, code, message));
            co_return std::shared_ptr<vault::SshKey>();
        }
        if (!screen) co_return std::shared_ptr<vault::SshKey>();
        if (attempt == kAttempts) {
            kit::showToast(screen, securityKeyError(language, QStringLiteral("wrong_pin"), message));
            co_return std::shared_ptr<vault::SshKey>();
        }
        auto again = askSecurityKeyPin(screen, language, std::nullopt, code == QLatin1String("wrong_pin"));
        pin = co_await std::move(again);
        if (!pin) co_return std::shared_ptr<vault::SshKey>();
    }
    co_return std::shared_ptr<vault::SshKey>();
}

} // namespace keys
