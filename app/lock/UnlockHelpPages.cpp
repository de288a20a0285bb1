#include "app/lock/UnlockHelpPages.h"

#include "app/enrolment/service/StartOverController.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/QrCodeView.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "data/enrolment/CodeWait.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneDialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace app {

namespace {

// clang-format off
constexpr l10n::TextRow unlockHelpRows[] = {
    l10n::rowOf("formTitle", l10n::shared::formTitle),
    l10n::rowOf("formSubtitle", l10n::shared::enterPassword),
    l10n::rowOf("vaultPassword", l10n::shared::vaultPassword),
    {"required", "Required", "Obligatoria", "Obligatoire", "Obbligatoria"},
    {"secretKey", "Secret Key", "Clave secreta", "Clé secrète", "Chiave segreta"},
    {"unlock", "Unlock", "Desbloquear", "Déverrouiller", "Sblocca"},
    l10n::rowOf("keyTypo", l10n::shared::typo),
    l10n::rowOf("wrongPassword", l10n::shared::wrongPassword),
    {"noticeTitle", "Signed out for security", "Sesión cerrada por seguridad", "Déconnecté par sécurité", "Disconnesso per sicurezza"},
    {"noticeText", "This device was signed out for security. Sign in again to download your data.", "Se cerró la sesión de este dispositivo por seguridad. Inicia sesión de nuevo para descargar tus datos.", "Cet appareil a été déconnecté par sécurité. Reconnectez-vous pour télécharger vos données.", "Questo dispositivo è stato disconnesso per sicurezza. Accedi di nuovo per scaricare i tuoi dati."},
    {"damagedTitle", "Your vault can't be opened", "Tu bóveda no se puede abrir", "Votre coffre ne peut pas être ouvert", "La tua cassaforte non si può aprire"},
    {"damagedText", "The vault file on this device is damaged and there is no copy to repair it. Sign in again to get your data back from sync. The damaged file is kept aside on this device.", "El archivo de la bóveda de este dispositivo está dañado y no hay copia para repararlo. Inicia sesión de nuevo para recuperar tus datos de la sincronización. El archivo dañado se guarda aparte en este dispositivo.", "Le fichier du coffre de cet appareil est endommagé et aucune copie ne permet de le réparer. Reconnectez-vous pour récupérer vos données depuis la synchronisation. Le fichier endommagé est mis de côté sur cet appareil.", "Il file della cassaforte su questo dispositivo è danneggiato e non c'è una copia per ripararlo. Accedi di nuovo per riavere i tuoi dati dalla sincronizzazione. Il file danneggiato resta da parte su questo dispositivo."},
    l10n::rowOf("damagedButton", l10n::shared::signInTitle),
    {"notYou", "Not you? Sign out", "¿No eres tú? Cerrar sesión", "Ce n'est pas vous ? Se déconnecter", "Non sei tu? Esci"},
    l10n::rowOf("keyNeeded", l10n::shared::keyNeeded),
    l10n::rowOf("keyChanged", l10n::shared::keyChanged),
    l10n::rowOf("approve", l10n::shared::approveFromSignedIn),
    l10n::rowOf("typeKey", l10n::shared::typeKey),
    l10n::rowOf("cantSignIn", l10n::shared::cantSignIn),
    l10n::rowOf("recoverTitle", l10n::shared::recoverTitle),
    l10n::rowOf("recoverText", l10n::shared::recoverText),
    l10n::rowOf("kitHintLocal", l10n::shared::kitSavedVault),
    l10n::rowOf("kitHintAccount", l10n::shared::kitSavedAccount),
    l10n::rowOf("newPassword", l10n::shared::newPassword),
    {"repeat", "Repeat", "Repetir", "Répéter", "Ripeti"},
    l10n::rowOf("setNewPassword", l10n::shared::setNewPassword),
    l10n::rowOf("otherWay", l10n::shared::tryOtherWay),
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    l10n::rowOf("recoveryKit", l10n::shared::recoveryKit),
    l10n::rowOf("checkEmail", l10n::shared::codeTitle),
    l10n::rowOf("codeSentStart", l10n::shared::codeSentStart),
    l10n::rowOf("codeSentEnd", l10n::shared::codeSentKit),
    {"emailCode", "6-digit code", "Código de 6 cifras", "Code à 6 chiffres", "Codice di 6 cifre"},
    l10n::rowOf("sendAgain", l10n::shared::sendNewCode),
    {"continueLabel", "Continue", "Continuar", "Continuer", "Continua"},
    {"wipeTitle", "Start over on this device", "Empezar de nuevo en este dispositivo", "Recommencer sur cet appareil", "Ricomincia su questo dispositivo"},
    {"wipeText", "The vault on this device is deleted with everything in it, and you can create a new one.", "Se borra la bóveda de este dispositivo con todo su contenido, y puedes crear una nueva.", "Le coffre de cet appareil est supprimé avec tout son contenu, et vous pouvez en créer un nouveau.", "La cassaforte su questo dispositivo viene eliminata con tutto il suo contenuto, e puoi crearne una nuova."},
    {"typeStart", "Type ", "Escribe ", "Saisissez ", "Scrivi "},
    {"typeEnd", " to confirm", " para confirmar", " pour confirmer", " per confermare"},
    l10n::rowOf("wipeButton", l10n::shared::wipeButton),
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    l10n::rowOf("signOutTitle", l10n::shared::signOutTitle),
    l10n::rowOf("signOutText", l10n::shared::signOutText),
    {"signOut", "Sign out", "Cerrar sesión", "Se déconnecter", "Esci"},
    {"notToldTitle", "Signed out on this device only", "Sesión cerrada solo en este dispositivo", "Déconnecté sur cet appareil seulement", "Uscito solo su questo dispositivo"},
    {"notToldText", "The server could not be reached, so it was not told. This device's session ends when it expires, or sign it out from another device.", "No se pudo contactar con el servidor, así que no se le avisó. La sesión de este dispositivo termina cuando caduque, o ciérrala desde otro dispositivo.", "Le serveur était injoignable et n'a donc pas été prévenu. La session de cet appareil prend fin à son expiration, ou déconnectez-la depuis un autre appareil.", "Il server non era raggiungibile, quindi non è stato avvisato. La sessione di questo dispositivo finisce alla scadenza, oppure chiudila da un altro dispositivo."},
};
// clang-format on

const l10n::TextTable &table()
{
    static const l10n::TextTable texts(unlockHelpRows);
    return texts;
}

UnlockHelpTexts filled(const QString &language)
{
    const auto text = [&](const char *key) { return table().text(language, QString::fromLatin1(key)); };
    UnlockHelpTexts t;
    t.formTitle = text("formTitle");
    t.formSubtitle = text("formSubtitle");
    t.vaultPassword = text("vaultPassword");
    t.required = text("required");
    t.secretKey = text("secretKey");
    t.unlock = text("unlock");
    t.keyTypo = text("keyTypo");
    t.wrongPassword = text("wrongPassword");
    t.noticeTitle = text("noticeTitle");
    t.noticeText = text("noticeText");
    t.damagedTitle = text("damagedTitle");
    t.damagedText = text("damagedText");
    t.damagedButton = text("damagedButton");
    t.notYou = text("notYou");
    t.keyNeeded = text("keyNeeded");
    t.keyChanged = text("keyChanged");
    t.approve = text("approve");
    t.typeKey = text("typeKey");
    t.cantSignIn = text("cantSignIn");
    t.recoverTitle = text("recoverTitle");
    t.recoverText = text("recoverText");
    t.kitHintLocal = text("kitHintLocal");
    t.kitHintAccount = text("kitHintAccount");
    t.newPassword = text("newPassword");
    t.repeat = text("repeat");
    t.setNewPassword = text("setNewPassword");
    t.otherWay = text("otherWay");
    t.back = text("back");
    t.recoveryKit = text("recoveryKit");
    t.checkEmail = text("checkEmail");
    t.codeSentStart = text("codeSentStart");
    t.codeSentEnd = text("codeSentEnd");
    t.emailCode = text("emailCode");
    t.sendAgain = text("sendAgain");
    t.continueLabel = text("continueLabel");
    t.wipeTitle = text("wipeTitle");
    t.wipeText = text("wipeText");
    t.typeStart = text("typeStart");
    t.typeEnd = text("typeEnd");
    t.wipeButton = text("wipeButton");
    t.cancel = text("cancel");
    t.signOutTitle = text("signOutTitle");
    t.signOutText = text("signOutText");
    t.signOut = text("signOut");
    t.notToldTitle = text("notToldTitle");
    t.notToldText = text("notToldText");
    return t;
}

QLabel *helpText(const QString &text, double size, int weight, kit::ColourRole colour, const QString &key = {},
                 Qt::Alignment alignment = Qt::AlignHCenter)
{
    auto *label = new QLabel(text);
    label->setFont(kit::T::font(size, weight));
    label->setAlignment(alignment);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (!key.isEmpty()) label->setObjectName(key);
    kit::followTokens(label, {{QPalette::WindowText, colour}});
    return label;
}

void showLine(QLabel *label, const std::optional<QString> &text)
{
    if (!label) return;
    label->setText(text.value_or(QString()));
    label->setVisible(text && !text->isEmpty());
}

kit::ButtonFrame *helpLink(const QString &key, const QString &label, std::function<void()> action, bool quiet)
{
    kit::FlatButton::Options options = kit::FlatButton::tinted(quiet ? kit::ColourRole(&kit::T::textMuted)
                                                                     : kit::ColourRole(&kit::T::amber));
    options.height = 44;
    auto *button = new kit::FlatButton(label, std::move(action), options);
    button->setObjectName(key);
    button->setMinimumWidth(44);
    return button;
}

kit::ButtonFrame *filledButton(const QString &key, const QString &label, std::function<void()> action,
                               std::optional<QColor> colour = std::nullopt, double height = 50)
{
    auto *button = new kit::PrimaryButton(label, std::move(action), colour, std::nullopt, height, true);
    button->setObjectName(key);
    return button;
}

kit::Field *secretRow(const QString &key, const QString &label, const QString &placeholder, bool secret)
{
    kit::Field::Options options;
    options.label = label;
    options.hint = placeholder;
    options.secret = secret;
    auto *field = new kit::Field(options);
    field->setObjectName(key);
    field->setAccessibleName(label);
    return field;
}

// The account's round avatar: its initial on a colour drawn from the address.
class Avatar final : public QWidget {
public:
    Avatar(const QString &email, int size, QWidget *parent = nullptr) : QWidget(parent), _email(email)
    {
        setFixedSize(size, size);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const uint hash = qHash(_email.toLower());
        QColor fill = QColor::fromHsv(int(hash % 360), 110, 190);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(rect());
        p.setPen(Qt::white);
        p.setFont(kit::T::font(height() * 0.42, 600));
        const QString initial = _email.isEmpty() ? QStringLiteral("?") : _email.left(1).toUpper();
        p.drawText(rect(), Qt::AlignCenter, initial);
    }

private:
    QString _email;
};

// A rounded card in the cell colour.
class Card final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::T::raised());
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

} // namespace

const UnlockHelpTexts &UnlockHelpTexts::of(const QString &language)
{
    static const std::array<UnlockHelpTexts, 4> all = {filled(QStringLiteral("en")), filled(QStringLiteral("es")),
                                                       filled(QStringLiteral("fr")), filled(QStringLiteral("it"))};
    return all[l10n::TextTable::languageIndex(l10n::TextTable::languageOfTag(language))];
}

QWidget *unlockHelpFrame(const QString &key, const QString &glyph, bool danger, const QString &title,
                         const QString &text, const std::vector<QWidget *> &content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(key);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(16, 24, 16, 24);
    auto *column = new QWidget(page);
    column->setMaximumWidth(560);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    if (!glyph.isEmpty()) {
        const char32_t code = glyph.toUcs4().value(0);
        auto *icon = new kit::AnyIcon(code, 56,
                                      danger ? kit::ColourRole(&kit::T::danger) : kit::ColourRole(&kit::T::amber));
        layout->addWidget(icon, 0, Qt::AlignHCenter);
    }
    layout->addWidget(helpText(title, 28, 700, &kit::T::text, key + QStringLiteral("-title")));
    if (!text.isEmpty()) layout->addWidget(helpText(text, 15, 400, &kit::T::textMuted, key + QStringLiteral("-text")));
    layout->addSpacing(8);
    for (QWidget *item : content) {
        if (!item) {
            layout->addSpacing(8);
            continue;
        }
        const bool link = item->property("help-link").toBool();
        layout->addWidget(item, 0, link ? Qt::AlignHCenter : Qt::Alignment());
    }
    layout->addStretch(1);
    outer->addStretch(1);
    outer->addWidget(column, 100);
    outer->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

PhoneUnlockAccount::PhoneUnlockAccount(const QString &email, std::optional<QString> team, std::function<void()> signOut,
                                       const QString &language, QWidget *parent)
    : QWidget(parent)
{
    const UnlockHelpTexts &t = UnlockHelpTexts::of(language);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *card = new Card(this);
    card->setObjectName(QStringLiteral("unlock-account"));
    card->setAccessibleName(team ? email + QStringLiteral(", ") + *team : email);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(new Avatar(email, 40, card));
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto *mail = new kit::FittedEmail(
        email, kit::T::font(16, 600), [] { return kit::T::text(); }, Qt::AlignLeft, card);
    mail->setObjectName(QStringLiteral("unlock-account-email"));
    lines->addWidget(mail);
    if (team && !team->isEmpty()) {
        auto *teamRow = new QHBoxLayout;
        teamRow->setSpacing(6);
        teamRow->addWidget(new kit::AnyIcon(kit::QvGlyph::team, 14, &kit::T::textMuted));
        auto *name = helpText(*team, 13, 400, &kit::T::textMuted, QStringLiteral("unlock-account-team"), Qt::AlignLeft);
        name->setWordWrap(false);
        teamRow->addWidget(name, 1);
        lines->addLayout(teamRow);
    }
    row->addLayout(lines, 1);
    column->addWidget(card);
    kit::FlatButton::Options options = kit::FlatButton::tinted(&kit::T::textMuted);
    options.height = 36;
    _signOut = new kit::FlatButton(t.notYou, std::move(signOut), options, this);
    _signOut->setObjectName(QStringLiteral("unlock-sign-out"));
    _signOut->setMinimumWidth(44);
    column->addWidget(_signOut, 0, Qt::AlignHCenter);
}

void PhoneUnlockAccount::setBusy(bool busy) { _signOut->setEnabled(!busy); }

PhoneKeyNeededBox::PhoneKeyNeededBox(bool keyChanged, std::function<void()> approve, std::function<void()> typeKey,
                                     const QString &language, QWidget *parent)
    : QWidget(parent)
{
    const UnlockHelpTexts &t = UnlockHelpTexts::of(language);
    setObjectName(QStringLiteral("unlock-key-needed"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new kit::AnyIcon(char32_t(0xe88e), 20, &kit::T::amber));
    head->addWidget(
        helpText(t.keyNeeded, 15, 600, &kit::T::text, QStringLiteral("unlock-key-needed-text"), Qt::AlignLeft), 1);
    column->addLayout(head);
    if (keyChanged) {
        auto *note = helpText(t.keyChanged, 13, 400, &kit::T::textMuted, QStringLiteral("unlock-key-changed"),
                              Qt::AlignLeft);
        note->setContentsMargins(30, 0, 0, 0);
        column->addWidget(note);
    }
    if (approve) {
        auto *button = filledButton(QStringLiteral("unlock-approve"), t.approve, std::move(approve), std::nullopt, 44);
        _buttons.push_back(button);
        column->addWidget(button);
    }
    if (typeKey) {
        kit::FlatButton::Options options = kit::FlatButton::tinted(&kit::T::amber);
        options.height = 44;
        auto *button = new kit::FlatButton(t.typeKey, std::move(typeKey), options, this);
        button->setExpand(true);
        button->setObjectName(QStringLiteral("unlock-type-key"));
        _buttons.push_back(button);
        column->addWidget(button);
    }
}

void PhoneKeyNeededBox::setBusy(bool busy)
{
    for (kit::ButtonFrame *button : _buttons) button->setEnabled(!busy);
}

void PhoneKeyNeededBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::T::raised());
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

PhoneRecoverView::PhoneRecoverView(enrolment::RecoverController &controller,
                                   std::function<void(enrolment::KitInfo)> newKit, std::function<void()> leave,
                                   std::function<void()> otherWay, bool localVault, const QString &language,
                                   QWidget *parent)
    : QWidget(parent), _c(controller), _newKit(std::move(newKit)), _leave(std::move(leave)),
      _otherWay(std::move(otherWay)), _localVault(localVault), _language(language)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&_c, &enrolment::RecoverController::changed, this, &PhoneRecoverView::follow);
    follow();
}

void PhoneRecoverView::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), kit::T::paper()); }

void PhoneRecoverView::follow()
{
    if (_c.result() && !_reported) {
        _reported = true;
        const enrolment::KitInfo kit = *_c.result();
        // After this notice has reached every listener: the lock screen replaces this page.
        QPointer<PhoneRecoverView> self(this);
        QTimer::singleShot(0, this, [self, kit] {
            if (self && self->_newKit) self->_newKit(kit);
        });
    }
    if (!_page || _shownEmailStep != _c.emailStep()) rebuild();
    update();
}

void PhoneRecoverView::rebuild()
{
    const UnlockHelpTexts &t = UnlockHelpTexts::of(_language);
    _shownEmailStep = _c.emailStep();
    _busyOff.clear();
    _problem = _kitProblem = nullptr;
    _main = _resend = nullptr;
    std::vector<QWidget *> content;
    QString key, title, text, glyph;
    if (_c.emailStep()) {
        key = QStringLiteral("recovery-email-step");
        title = t.checkEmail;
        text = t.codeSentStart + _c.email() + t.codeSentEnd;
        kit::Field::Options options;
        options.hint = t.emailCode;
        options.monospace = true;
        auto *code = new kit::Field(options);
        code->setObjectName(QStringLiteral("recovery-email-code"));
        code->editor()->setMaxLength(7);
        code->editor()->setInputMethodHints(Qt::ImhDigitsOnly);
        code->setText(_c.emailCode());
        connect(code, &kit::Field::changed, this, [this](const QString &v) { _c.emailCodeChanged(v); });
        _busyOff.push_back(code);
        QTimer::singleShot(0, code, [code] { code->editor()->setFocus(); });
        _problem = helpText(QString(), 13, 500, &kit::T::danger, QStringLiteral("recover-problem"), Qt::AlignLeft);
        _main = filledButton(QStringLiteral("recovery-email-continue"), t.continueLabel, [this] { _c.submit(); });
        _resend = helpLink(
            QStringLiteral("recovery-email-resend"), t.sendAgain, [this] { _c.resendEmailCode(); }, false);
        _resend->setProperty("help-link", true);
        auto *back = helpLink(
            QStringLiteral("recovery-email-back"), t.back, [this] { _c.backToForm(); }, true);
        back->setProperty("help-link", true);
        _busyOff.push_back(back);
        content = {code, _problem, nullptr, _main, _resend, back};
    } else {
        key = QStringLiteral("recover-panel");
        title = t.recoverTitle;
        text = t.recoverText;
        glyph = QString(QChar(0xe897)); // the lock glyph
        kit::Field::Options options;
        options.label = t.recoveryKit;
        options.hint = _localVault ? t.kitHintLocal : t.kitHintAccount;
        options.monospace = true;
        options.maxLines = 4;
        auto *kitField = new kit::Field(options);
        kitField->setObjectName(QStringLiteral("recover-kit"));
        kitField->setText(_c.kitField().text());
        connect(kitField, &kit::Field::changed, this, [this](const QString &v) { _c.kitField().setText(v); });
        _busyOff.push_back(kitField);
        QTimer::singleShot(0, kitField, [kitField] { kitField->editor()->setFocus(); });
        _kitProblem = helpText(QString(), 13, 500, &kit::T::danger, QStringLiteral("recover-kit-problem"),
                               Qt::AlignLeft);
        auto *password = secretRow(QStringLiteral("recover-password"), t.newPassword, t.required, true);
        connect(password, &kit::Field::changed, this, [this](const QString &v) { _c.setNewPassword(v); });
        auto *repeat = secretRow(QStringLiteral("recover-repeat"), t.repeat, t.required, true);
        connect(repeat, &kit::Field::changed, this, [this](const QString &v) { _c.setRepeat(v); });
        connect(password, &kit::Field::submitted, this, [repeat] { repeat->editor()->setFocus(); });
        connect(repeat, &kit::Field::submitted, this, [this] { _c.submit(); });
        _busyOff.push_back(password);
        _busyOff.push_back(repeat);
        _problem = helpText(QString(), 13, 500, &kit::T::danger, QStringLiteral("recover-problem"), Qt::AlignLeft);
        _main = filledButton(QStringLiteral("recover-submit"), t.setNewPassword, [this] { _c.submit(); });
        auto *other = helpLink(
            QStringLiteral("recover-other-way"), t.otherWay,
            [this] {
                if (_otherWay) _otherWay();
            },
            false);
        other->setProperty("help-link", true);
        auto *back = helpLink(
            QStringLiteral("recover-back"), t.back,
            [this] {
                if (_leave) _leave();
            },
            true);
        back->setProperty("help-link", true);
        _busyOff.push_back(other);
        _busyOff.push_back(back);
        content = {kitField, _kitProblem, nullptr, password, repeat, _problem, nullptr, _main, other, back};
    }
    QWidget *page = unlockHelpFrame(key, glyph, false, title, text, content, this);
    if (_page) {
        layout()->removeWidget(_page);
        _page->deleteLater();
    }
    _page = page;
    layout()->addWidget(page);
}

void PhoneRecoverView::update()
{
    const UnlockHelpTexts &t = UnlockHelpTexts::of(_language);
    const bool busy = _c.busy();
    showLine(_problem, enrolment::recoverProblemText(_language, _c));
    if (_kitProblem) {
        const enrolment::RecoveryKitInput &kit = _c.kitField();
        showLine(_kitProblem, kit.shownProblem() ? enrolment::kitProblemText(_language, kit.problem()) : std::nullopt);
    }
    for (const auto &widget : _busyOff)
        if (widget) widget->setEnabled(!busy);
    enrolment::CodeWait &serverWait = _c.serverWait();
    if (_main) {
        _main->setBusy(busy);
        if (_c.emailStep()) {
            // Offered again only after a server failure, once its wait is over and the code is whole.
            const bool retry = _c.problem() == enrolment::RecoverProblem::server && serverWait.left() == 0 &&
                enrolment::StartOverController::codeComplete(_c.emailCode());
            _main->setVisible(retry);
        } else {
            _main->setLabel(enrolment::codeButtonLabel(_language, serverWait, t.setNewPassword), std::nullopt, 17);
            _main->setEnabled(!busy && serverWait.left() == 0);
        }
    }
    if (_resend) {
        _resend->setLabel(enrolment::newCodeLabel(_language, _c.resendWait()), std::nullopt);
        _resend->setEnabled(!busy && _c.resendWait().left() == 0);
    }
}

PhoneWipeLocalView::PhoneWipeLocalView(enrolment::RemoveLocalController &controller, std::function<void()> removed,
                                       std::function<void()> cancel, const QString &language, QWidget *parent)
    : QWidget(parent), _c(controller), _removed(std::move(removed)), _language(language)
{
    const UnlockHelpTexts &t = UnlockHelpTexts::of(language);
    const QString word = _c.word().value_or(enrolment::wipeWord(language));
    auto *header = helpText(t.typeStart + word + t.typeEnd, 13, 600, &kit::T::textMuted,
                            QStringLiteral("wipe-word-header"), Qt::AlignLeft);
    auto *editor = new QLineEdit(_c.typed());
    editor->setObjectName(QStringLiteral("wipe-word"));
    editor->setPlaceholderText(word);
    editor->setMinimumHeight(44);
    editor->setFont(kit::T::font(16));
    editor->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    editor->setAccessibleName(t.typeStart + word + t.typeEnd);
    connect(editor, &QLineEdit::textChanged, this, [this](const QString &v) { _c.type(v); });
    connect(editor, &QLineEdit::returnPressed, this, [this] { _c.remove(); });
    _field = editor;
    _error = helpText(QString(), 13, 500, &kit::T::danger, QStringLiteral("wipe-error"), Qt::AlignLeft);
    _confirm = filledButton(
        QStringLiteral("wipe-confirm"), t.wipeButton, [this] { _c.remove(); }, kit::T::danger());
    _back = helpLink(
        QStringLiteral("wipe-back"), t.cancel,
        [cancel = std::move(cancel)] {
            if (cancel) cancel();
        },
        true);
    _back->setProperty("help-link", true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(unlockHelpFrame(QStringLiteral("wipe-local-panel"), QString(QChar(0xe92b)), true, t.wipeTitle,
                                      t.wipeText, {header, editor, _error, nullptr, _confirm, _back}, this));
    connect(&_c, &enrolment::RemoveLocalController::changed, this, &PhoneWipeLocalView::follow);
    QTimer::singleShot(0, editor, [editor] { editor->setFocus(); });
    follow();
}

void PhoneWipeLocalView::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), kit::T::paper()); }

void PhoneWipeLocalView::follow()
{
    const bool busy = _c.busy();
    showLine(_error,
             _c.error() ? std::optional<QString>(enrolment::accountErrorText(_language, *_c.error())) : std::nullopt);
    _confirm->setBusy(busy);
    // Disabled it shows the danger colour faded.
    _confirm->setEnabled(_c.confirmed() && !busy);
    _back->setEnabled(!busy);
    _field->setEnabled(!busy);
    if (_c.removed() && !_reported) {
        _reported = true;
        QPointer<PhoneWipeLocalView> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->_removed) self->_removed();
        });
    }
}

QCoro::Task<bool> showPhoneSignOut(QWidget *context, enrolment::RemoveLocalController &controller,
                                   const QString &language)
{
    const UnlockHelpTexts &t = UnlockHelpTexts::of(language);
    QPointer<enrolment::RemoveLocalController> guard(&controller);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(helpText(t.signOutText, 13, 400, &kit::T::text));
    auto *error = helpText(QString(), 13, 500, &kit::T::danger, QStringLiteral("sign-out-error"));
    error->hide();
    column->addWidget(error);
    auto *spinner = helpText(QStringLiteral("…"), 15, 600, &kit::T::textMuted, QStringLiteral("sign-out-busy"));
    spinner->hide();
    column->addWidget(spinner);
    std::vector<mobile::AlertAction> actions(2);
    actions[0].label = t.cancel;
    actions[0].key = QStringLiteral("sign-out-cancel");
    actions[0].onPressed = [guard](mobile::AlertBox &box) {
        if (guard && guard->busy()) return;
        box.close(false);
    };
    actions[1].label = t.signOut;
    actions[1].key = QStringLiteral("sign-out-confirm");
    actions[1].danger = true;
    actions[1].onPressed = [guard](mobile::AlertBox &box) {
        if (!guard || guard->busy()) return;
        QPointer<mobile::AlertBox> shown(&box);
        [](QPointer<enrolment::RemoveLocalController> c, QPointer<mobile::AlertBox> shown) -> QCoro::Task<void> {
            co_await c->remove();
            if (c && shown && c->removed()) shown->close(true);
        }(guard, shown);
    };
    auto *alert = new mobile::AlertBox(t.signOutTitle, content, std::move(actions));
    alert->setObjectName(QStringLiteral("sign-out-dialog"));
    const auto follow = [guard, error, spinner, language, alert] {
        if (!guard) return;
        const bool busy = guard->busy();
        if (guard->error()) error->setText(enrolment::accountErrorText(language, *guard->error()));
        error->setVisible(guard->error().has_value());
        spinner->setVisible(busy);
        for (auto *button : alert->buttonsBox()->findChildren<QWidget *>())
            if (qobject_cast<mobile::AlertButton *>(button)) button->setEnabled(!busy);
    };
    QObject::connect(&controller, &enrolment::RemoveLocalController::changed, alert, follow);
    QCoro::Task<QVariant> shown = mobile::PhoneDialogs::openAlert(context, alert, true);
    const QVariant answer = co_await std::move(shown);
    co_return answer.toBool();
}

} // namespace app
