#include "app/shell/PhoneLock.h"

#include "app/enrolment/UnlockHelp.h"
#include "app/enrolment/service/FirstOpenController.h"
#include "app/enrolment/service/FirstOpenTexts.h"
#include "app/enrolment/views/CantSignIn.h"
#include "app/enrolment/views/PhoneFirstOpenView.h"
#include "app/enrolment/views/PhoneKitView.h"
#include "app/enrolment/views/PhoneNewDeviceView.h"
#include "app/kit/AfterPaint.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/lock/QuickUnlockView.h"
#include "app/lock/UnlockHelpPages.h"
#include "app/lock/service/AppLock.h"
#include "app/shell/FirstLaunchMotion.h"
#include "app/shell/LaunchSplash.h"
#include "app/shell/RootGates.h"
#include "app/shell/RootTexts.h"
#include "app/shell/VaultChecks.h"
#include "core_api/ShownText.h"
#include "data/enrolment/EnrolErrors.h"
#include "data/enrolment/KitTexts.h"
#include "data/vault/LoadMarks.h"
#include "data/vault/SyncService.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneDialogs.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace shell {

namespace {

QLabel *lockText(const QString &text, double size, int weight, kit::ColourRole colour, const QString &key = {})
{
    auto *label = new QLabel(text);
    label->setFont(kit::T::font(size, weight));
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (!key.isEmpty()) label->setObjectName(key);
    kit::followTokens(label, {{QPalette::WindowText, colour}});
    return label;
}

// The form's column: at most 560 wide, centred, scrolling; the top gap follows the window height.
QWidget *lockColumn(QWidget *owner, const std::vector<QWidget *> &items)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(16, 0, 16, 24);
    auto *column = new QWidget(page);
    column->setMaximumWidth(560);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addSpacing(std::clamp(owner->height() - 700, 20, 84));
    for (QWidget *item : items) {
        if (!item) {
            layout->addSpacing(8);
            continue;
        }
        const bool centred = item->property("lock-centred").toBool();
        layout->addWidget(item, 0, centred ? Qt::AlignHCenter : Qt::Alignment());
    }
    layout->addStretch(1);
    outer->addStretch(1);
    outer->addWidget(column, 100);
    outer->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

QWidget *lockLogo()
{
    auto *icon = appIcon(84);
    icon->setObjectName(QStringLiteral("lock-logo"));
    icon->setProperty("lock-centred", true);
    icon->setAccessibleName(QString());
    return icon;
}

// "Can't sign in?": the link under the form.
kit::ButtonFrame *cantSignInLink(const QString &label, std::function<void()> action)
{
    kit::FlatButton::Options options = kit::FlatButton::tinted(&kit::T::amber);
    options.height = 44;
    auto *link = new kit::FlatButton(label, std::move(action), options);
    link->setObjectName(QStringLiteral("unlock-cant-sign-in"));
    link->setProperty("lock-centred", true);
    return link;
}

} // namespace

PhoneLock::PhoneLock(VaultLocation location, Opened opened, std::function<void()> shown, bool animate, QWidget *parent)
    : QWidget(parent), _flow(std::move(location)), _opened(std::move(opened)), _shown(std::move(shown)),
      _pages(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("phone-lock"));
    _creating = !_flow.location().exists();
    _checking = !_creating;
    if (_checking) {
        // The password form is made only when the opening fails: its texts are the first the
        // process lays out, and loading the fonts for them held back the logo's first frame.
        setPage(QStringLiteral("checking"), checkingPage());
        openRemembered();
    } else {
        _animateWelcome = animate;
        resetToFirstOpen();
        securityNotice();
    }
}

PhoneLock::~PhoneLock()
{
    if (_wizard) disconnect(_wizard.get(), nullptr, this, nullptr);
}

QString PhoneLock::language() const { return RootTexts::language(); }

QString PhoneLock::server() const
{
    return _account && !_account->server.isEmpty() ? _account->server : vault::SyncService::defaultServer();
}

void PhoneLock::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), kit::T::paper()); }

void PhoneLock::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // While checking, the splash stays until the vault opened (the root tells it then) or the
    // form replaced the logo.
    if (!_checking && _shown) std::exchange(_shown, nullptr)();
    if (_step == QLatin1String("unlock") && _passwordField && !_keyNeeded) _passwordField->editor()->setFocus();
}

void PhoneLock::setAppLock(app::AppLock *lock) { _lock = lock; }

app::QuickUnlockView *PhoneLock::quickView() const { return _quick.data(); }

enrolment::PhoneNewDeviceView *PhoneLock::newDeviceView() const { return _newDevice.data(); }

void PhoneLock::setPage(const QString &step, QWidget *page)
{
    _step = step;
    if (_page == page) return;
    QPointer<QWidget> old = _page;
    _page = page;
    _pages->addWidget(page);
    _pages->setCurrentWidget(page);
    // Not deleted under the event that replaced it.
    if (old && old != _quick && old != _wizardView && old != _welcome && old != _newDevice) {
        _pages->removeWidget(old);
        old->deleteLater();
    }
}

QWidget *PhoneLock::checkingPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("vault-checking"));
    auto *layout = new QVBoxLayout(page);
    auto *icon = appIcon(96, page);
    icon->setObjectName(QStringLiteral("lock-logo"));
    layout->addStretch(1);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

QCoro::Task<void> PhoneLock::openRemembered()
{
    vault::loadMark("remembered opening");
    QPointer<PhoneLock> self(this);
    std::unique_ptr<OpenedVault> opened;
    bool failed = false;
    bool damaged = false;
    try {
        co_await _flow.unlockRemembered();
        if (!self) co_return;
        // The shell's faces open while the core lists the vault (the main thread mostly waits),
        // after the logo's first frame.
        kit::afterPendingPaint(this, [] { kit::T::openFaces(); });
        opened = co_await OpenedVault::load();
    } catch (const std::exception &error) {
        // Not opening by itself is no fault of the user's: the form (or the damaged page) follows.
        if (!self) co_return;
        failed = true;
        damaged = SecretKeyFlow::isVaultDamaged(error);
    }
    if (!self) co_return;
    if (!failed) {
        _opened(std::move(opened));
        co_return;
    }
    _checking = false;
    _damaged = damaged;
    if (!damaged && _lock) {
        // The app lock keeps the vault from opening by itself: its quick way in comes first.
        co_await _lock->load();
        if (!self) co_return;
        _quickShown = _lock && _lock->info() && (_lock->info()->pinOn || _lock->hasBiometric());
    }
    showState();
    if (_shown) std::exchange(_shown, nullptr)();
    co_await readAccount();
}

QCoro::Task<void> PhoneLock::readAccount()
{
    QPointer<PhoneLock> self(this);
    std::optional<LockedAccount> account = co_await _flow.lockedAccount();
    if (!self) co_return;
    std::optional<QString> team;
    if (account) team = co_await _flow.lockedTeamName();
    if (!self) co_return;
    _account = account;
    _team = team;
    _accountRead = true;
    if (_step == QLatin1String("unlock")) showState();
    if (!_account) co_return;
    try {
        const std::vector<uint8_t> localKey = co_await _flow.location().localKeyRef();
        const std::string path = _flow.location().databasePath.toStdString();
        const uint8_t order = co_await VaultChecks::wipeOrder(path, localKey);
        if (!self || order != 1) co_return;
        // The account ordered this device's vault removed.
        co_await _flow.removeLocal();
        if (!self) co_return;
        if (_lock) co_await _lock->vaultGone();
        if (!self) co_return;
        resetToFirstOpen();
        co_await securityNotice();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Wipe order not checked: ") + QString::fromUtf8(error.what());
    }
}

QCoro::Task<void> PhoneLock::securityNotice()
{
    if (!_flow.takeSecuredNotice()) co_return;
    QPointer<PhoneLock> self(this);
    const app::UnlockHelpTexts &t = app::UnlockHelpTexts::of(language());
    const QString title = t.noticeTitle, text = t.noticeText;
    QTimer::singleShot(0, this, [self, title, text] {
        if (self) mobile::PhoneDialogs::showMessage(self, title, text, std::nullopt);
    });
}

void PhoneLock::showState()
{
    if (_checking) return;
    _busyOff.clear();
    if (_damaged) {
        setPage(QStringLiteral("damaged"), damagedPage());
        return;
    }
    if (_quickShown && _lock) {
        showQuick();
        return;
    }
    if (_kit) {
        QPointer<PhoneLock> self(this);
        auto *view = new enrolment::PhoneKitView(*_kit, enrolment::KitTexts::of(language()), [self] {
            if (!self) return;
            // The kit view was this kit's showing: the core need not offer it again.
            try {
                self->_flow.kitSeen();
            } catch (const std::exception &) { }
            self->opening();
        });
        setPage(QStringLiteral("kit"), view);
        return;
    }
    if (_startingOver && _wizardView) {
        setPage(QStringLiteral("startOver"), _wizardView);
        return;
    }
    if (_approving) {
        // Kept while it shows: a new page would make a new request.
        setPage(QStringLiteral("newDevice"), newDevicePage());
        return;
    }
    if (_help == HelpPage::recover && _recover) {
        QPointer<PhoneLock> self(this);
        auto *view = new app::PhoneRecoverView(
            *_recover,
            [self](enrolment::KitInfo kit) {
                if (self) self->recovered(std::move(kit));
            },
            [self] {
                if (self) self->leaveRecovery();
            },
            [self] {
                if (!self) return;
                self->leaveRecovery();
                QTimer::singleShot(0, self, [self] {
                    if (self) self->cantSignIn();
                });
            },
            !_account, language());
        setPage(QStringLiteral("recover"), view);
        return;
    }
    if (_help == HelpPage::wipeLocal && _remove) {
        QPointer<PhoneLock> self(this);
        auto *view = new app::PhoneWipeLocalView(
            *_remove,
            [self] {
                if (self) self->resetToFirstOpen();
            },
            [self] {
                if (!self) return;
                self->_help.reset();
                self->showState();
            },
            language());
        setPage(QStringLiteral("wipeLocal"), view);
        return;
    }
    if (_creating) {
        if (_wizardView && _wizard && _wizard->step() != enrolment::FirstOpenStep::welcome)
            setPage(QStringLiteral("wizard"), _wizardView);
        else if (_welcome) setPage(QStringLiteral("welcome"), _welcome);
        return;
    }
    setPage(QStringLiteral("unlock"), formPage());
}

void PhoneLock::showQuick()
{
    if (!_quick) {
        QPointer<PhoneLock> self(this);
        _quick = new app::QuickUnlockView(
            *_lock, _account ? std::optional<QString>(_account->email) : std::nullopt,
            [self]() {
                if (!self) return;
                // Opening; a failure comes back to the form.
                [](QPointer<PhoneLock> lock) -> QCoro::Task<void> {
                    if (lock) co_await lock->opening();
                }(self);
            },
            [self] {
                // The password needs the Secret Key: the form asks for it.
                if (!self) return;
                self->_quickShown = false;
                self->_keyNeeded = true;
                self->showState();
            },
            false, this);
    }
    setPage(QStringLiteral("quick"), _quick);
}

QWidget *PhoneLock::formPage()
{
    const app::UnlockHelpTexts &t = app::UnlockHelpTexts::of(language());
    std::vector<QWidget *> items;
    items.push_back(lockLogo());
    items.push_back(lockText(t.formTitle, 24, 700, &kit::T::text, QStringLiteral("lock-title")));
    items.push_back(lockText(t.formSubtitle, 15, 400, &kit::T::textMuted, QStringLiteral("lock-subtitle")));
    QPointer<PhoneLock> self(this);
    if (_account) {
        auto *card = new app::PhoneUnlockAccount(
            _account->email, _team,
            [self] {
                if (self) self->signOut();
            },
            language());
        card->setBusy(_busy);
        items.push_back(card);
        _busyOff.push_back(card);
    }
    if (_keyNeeded) {
        std::function<void()> typeKey;
        if (!_keyFieldShown)
            typeKey = [self] {
                if (!self) return;
                self->_keyFieldShown = true;
                self->showState();
            };
        std::function<void()> approve;
        if (_account)
            approve = [self] {
                if (self) self->approveFromDevice();
            };
        auto *box = new app::PhoneKeyNeededBox(_keyChanged, approve, typeKey, language());
        items.push_back(box);
        _busyOff.push_back(box);
    }
    kit::Field::Options options;
    options.label = t.vaultPassword;
    options.hint = t.required;
    options.secret = true;
    auto *password = new kit::Field(options);
    password->setObjectName(QStringLiteral("vault-password"));
    password->setAccessibleName(t.vaultPassword);
    password->setText(_password);
    connect(password, &kit::Field::changed, this, [this](const QString &v) { _password = v; });
    connect(password, &kit::Field::submitted, this, [this] { submit(); });
    _passwordField = password;
    items.push_back(password);
    _keyField = nullptr;
    if (_keyNeeded && _keyFieldShown) {
        kit::Field::Options keyOptions;
        keyOptions.label = t.secretKey;
        keyOptions.hint = QStringLiteral("Q1-");
        keyOptions.monospace = true;
        auto *key = new kit::Field(keyOptions);
        key->setObjectName(QStringLiteral("unlock-secret-key"));
        key->setAccessibleName(t.secretKey);
        key->setText(_secretKeyText);
        connect(key, &kit::Field::changed, this, [this](const QString &v) { _secretKeyText = v; });
        connect(key, &kit::Field::submitted, this, [this] { submit(); });
        _keyField = key;
        items.push_back(key);
    }
    auto *error = lockText(_error.value_or(QString()), 13, 500, &kit::T::danger, QStringLiteral("lock-error"));
    error->setAlignment(Qt::AlignLeft);
    error->setVisible(_error && !_error->isEmpty());
    _errorLabel = error;
    items.push_back(error);
    auto *button = new kit::PrimaryButton(
        t.unlock, [this] { submit(); }, std::nullopt, std::nullopt, 50, true);
    button->setObjectName(QStringLiteral("lock-submit"));
    button->setBusy(_busy);
    _submit = button;
    items.push_back(button);
    auto *link = cantSignInLink(t.cantSignIn, [self] {
        if (self) self->cantSignIn();
    });
    link->setEnabled(!_busy);
    _busyOff.push_back(link);
    items.push_back(link);
    QWidget *page = lockColumn(this, items);
    page->setObjectName(QStringLiteral("lock-form"));
    // The password is asked at once, unless the Secret Key is (its field, while it is empty).
    QPointer<kit::Field> focus = _keyField && _secretKeyText.isEmpty() ? _keyField : _passwordField;
    if (!_keyNeeded || _keyField)
        QTimer::singleShot(0, page, [focus] {
            if (focus) focus->editor()->setFocus();
        });
    return page;
}

QWidget *PhoneLock::damagedPage()
{
    const app::UnlockHelpTexts &t = app::UnlockHelpTexts::of(language());
    auto *title = lockText(t.damagedTitle, 24, 700, &kit::T::text, QStringLiteral("vault-damaged-title"));
    auto *text = lockText(t.damagedText, 15, 400, &kit::T::textMuted, QStringLiteral("vault-damaged-text"));
    auto *error = lockText(_error.value_or(QString()), 13, 500, &kit::T::danger, QStringLiteral("lock-error"));
    error->setVisible(_error && !_error->isEmpty());
    _errorLabel = error;
    QPointer<PhoneLock> self(this);
    auto *button = new kit::PrimaryButton(
        t.damagedButton,
        [self] {
            if (self) self->signInAgain();
        },
        std::nullopt, std::nullopt, 50, true);
    button->setObjectName(QStringLiteral("vault-damaged-sign-in"));
    button->setBusy(_busy);
    button->setEnabled(!_busy);
    _submit = button;
    QWidget *page = lockColumn(this, {lockLogo(), title, text, error, nullptr, button});
    page->setObjectName(QStringLiteral("vault-damaged"));
    return page;
}

void PhoneLock::setError(const std::optional<QString> &text)
{
    _error = text;
    if (_errorLabel) {
        _errorLabel->setText(text.value_or(QString()));
        _errorLabel->setVisible(text && !text->isEmpty());
    }
}

void PhoneLock::setBusy(bool busy)
{
    _busy = busy;
    if (_submit) _submit->setBusy(busy);
    for (const auto &widget : _busyOff)
        if (widget) widget->setEnabled(!busy);
    if (_passwordField) _passwordField->setEnabled(!busy);
    if (_keyField) _keyField->setEnabled(!busy);
}

QString PhoneLock::error() const
{
    if (_step == QLatin1String("wizard") && _wizardView) return _wizardView->problemText();
    return _error.value_or(QString());
}

QCoro::Task<void> PhoneLock::unlock(QString password)
{
    _password = password;
    if (_passwordField) _passwordField->setText(password);
    co_await submit();
}

QCoro::Task<void> PhoneLock::submit()
{
    if (_busy || _opening) co_return;
    QPointer<PhoneLock> self(this);
    const app::UnlockHelpTexts &t = app::UnlockHelpTexts::of(language());
    setBusy(true);
    setError(std::nullopt);
    std::optional<QString> typedKey;
    if (_keyNeeded && !_secretKeyText.trimmed().isEmpty()) {
        try {
            typedKey = SecretKeyFlow::normalizeSecretKey(_secretKeyText);
        } catch (const std::exception &) {
            mobile::Haptic::error();
            setError(t.keyTypo);
            setBusy(false);
            co_return;
        }
    }
    // As for the remembered opening, while the password's key is derived.
    kit::afterPendingPaint(this, [] { kit::T::openFaces(); });
    try {
        const QString password = _password;
        co_await _flow.unlock(password, typedKey);
        if (!self) co_return;
        if (_lock) co_await _lock->afterPassword();
    } catch (const std::exception &error) {
        if (!self) co_return;
        mobile::Haptic::error();
        setBusy(false);
        if (SecretKeyFlow::isSecretKeyNeeded(error)) {
            _keyNeeded = true;
            _keyChanged = _keyChanged || (!typedKey && SecretKeyFlow::isStoredKeyChanged(error));
            _error = typedKey ? std::optional<QString>(t.wrongPassword) : std::nullopt;
            showState();
        } else if (SecretKeyFlow::isVaultDamaged(error)) {
            _damaged = true;
            _error.reset();
            showState();
        } else if (!typedKey && SecretKeyFlow::isStoredKeyChanged(error)) {
            // The stored key is another account's now: this device needs the new one.
            _keyNeeded = true;
            _keyChanged = true;
            _error.reset();
            showState();
        } else {
            setError(enrolment::unlockErrorText(language(), error, t.wrongPassword));
        }
        co_return;
    }
    if (!self) co_return;
    co_await opening();
    if (!self) co_return;
    setBusy(false);
}

QCoro::Task<void> PhoneLock::opening()
{
    if (_opening) co_return;
    _opening = true;
    QPointer<PhoneLock> self(this);
    std::unique_ptr<OpenedVault> opened;
    try {
        opened = co_await OpenedVault::load();
    } catch (const std::exception &error) {
        if (!self) co_return;
        _opening = false;
        mobile::Haptic::error();
        _quickShown = false;
        _kit.reset();
        _damaged = SecretKeyFlow::isVaultDamaged(error);
        _error = _damaged ? std::nullopt : std::optional<QString>(enrolment::accountErrorText(language(), error));
        _creating = false;
        showState();
        co_return;
    }
    if (!self) co_return;
    _opened(std::move(opened));
}

QCoro::Task<void> PhoneLock::signInAgain()
{
    if (_busy) co_return;
    QPointer<PhoneLock> self(this);
    setBusy(true);
    setError(std::nullopt);
    try {
        co_await _flow.setAsideDamaged();
    } catch (const std::exception &error) {
        if (!self) co_return;
        mobile::Haptic::error();
        setError(enrolment::accountErrorText(language(), error));
        setBusy(false);
        co_return;
    }
    if (!self) co_return;
    setBusy(false);
    _damaged = false;
    resetToFirstOpen(true);
}

QCoro::Task<void> PhoneLock::cantSignIn()
{
    if (_busy) co_return;
    QPointer<PhoneLock> self(this);
    // Another signed-in device of the account sends the Secret Key here.
    enrolment::CantSignInChoices choices;
    choices.device = _account && _keyNeeded;
    choices.sendsSecretKey = true;
    choices.localVault = !_account;
    QCoro::Task<std::optional<enrolment::CantSignInWay>> chosen = enrolment::askCantSignIn(this, language(), choices);
    const std::optional<enrolment::CantSignInWay> way = co_await std::move(chosen);
    if (!self || !way) co_return;
    if (*way == enrolment::CantSignInWay::device) co_await approveFromDevice();
    else if (*way == enrolment::CantSignInWay::kit) beginRecovery();
    else {
        if (_account) beginStartOver();
        else beginDeletingHere();
    }
}

enrolment::UnlockHelpApi PhoneLock::helpApi() const { return _flow.unlockHelpApi(); }

void PhoneLock::showHelp(HelpPage page)
{
    _help = page;
    _error.reset();
    showState();
}

void PhoneLock::beginRecovery()
{
    if (_recover) _recover.release()->deleteLater();
    _recover = std::make_unique<enrolment::RecoverController>(helpApi(), _account ? _account->email : QString(),
                                                              server());
    showHelp(HelpPage::recover);
}

void PhoneLock::leaveRecovery()
{
    _help.reset();
    // Not deleted under the page's own callback.
    if (_recover) _recover.release()->deleteLater();
    showState();
}

QCoro::Task<void> PhoneLock::recovered(enrolment::KitInfo kit)
{
    QPointer<PhoneLock> self(this);
    if (_lock) {
        try {
            co_await _lock->afterPassword();
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("App lock not read: ") + QString::fromUtf8(error.what());
        }
    }
    if (!self) co_return;
    _help.reset();
    if (_recover) _recover.release()->deleteLater();
    _kit = std::move(kit);
    showState();
}

void PhoneLock::beginDeletingHere()
{
    if (_remove) _remove.release()->deleteLater();
    SecretKeyFlow flow = _flow;
    QPointer<app::AppLock> lock = _lock;
    _remove = std::make_unique<enrolment::RemoveLocalController>(
        [flow, lock]() -> QCoro::Task<void> {
            SecretKeyFlow own = flow;
            co_await own.removeLocal();
            if (lock) co_await lock->vaultGone();
        },
        enrolment::wipeWord(language()));
    showHelp(HelpPage::wipeLocal);
}

QCoro::Task<void> PhoneLock::signOut()
{
    if (_signingOut || _busy) co_return;
    _signingOut = true;
    QPointer<PhoneLock> self(this);
    if (_remove) _remove.release()->deleteLater();
    SecretKeyFlow flow = _flow;
    QPointer<app::AppLock> lock = _lock;
    auto told = std::make_shared<bool>(true);
    // The server ends this device's session first; the vault then leaves the device.
    _remove = std::make_unique<enrolment::RemoveLocalController>(
        [flow, lock, told]() -> QCoro::Task<void> {
            SecretKeyFlow own = flow;
            *told = co_await own.signOutOnServer();
            co_await own.removeLocal();
            if (lock) co_await lock->vaultGone();
        },
        std::nullopt);
    bool left = false;
    try {
        QCoro::Task<bool> asked = app::showPhoneSignOut(this, *_remove, language());
        left = co_await std::move(asked);
    } catch (...) {
        if (self) _signingOut = false;
        throw;
    }
    if (!self) co_return;
    _signingOut = false;
    if (!left) co_return;
    resetToFirstOpen();
    if (!*told) {
        const app::UnlockHelpTexts &t = app::UnlockHelpTexts::of(language());
        mobile::PhoneDialogs::showMessage(this, t.notToldTitle, t.notToldText, mobile::HapticKind::warning);
    }
}

QCoro::Task<void> PhoneLock::approveFromDevice()
{
    if (_busy) co_return;
    std::optional<LockedAccount> account = _account;
    if (!account) {
        QPointer<PhoneLock> self(this);
        account = co_await _flow.lockedAccount();
        if (!self || !account) co_return;
    }
    _approving = account;
    showState();
}

QWidget *PhoneLock::newDevicePage()
{
    if (_newDevice) return _newDevice;
    enrolment::PhoneNewDeviceView::Inputs inputs;
    inputs.request.server = _approving->server.isEmpty() ? vault::SyncService::defaultServer() : _approving->server;
    inputs.request.email = _approving->email;
    inputs.request.deviceName = vault::SyncService::deviceName();
    if (!_password.isEmpty()) inputs.request.password = _password;
    inputs.request.openVault = false;
    QPointer<PhoneLock> self(this);
    inputs.onKey = [self](QString key) -> QCoro::Task<void> {
        if (self) self->keyArrived(key);
        co_return;
    };
    inputs.onBack = [self] {
        // Not deleted under the view's own button.
        QTimer::singleShot(0, self, [self] {
            if (!self) return;
            self->_approving.reset();
            self->dropNewDevice();
        });
    };
    // The form has the Secret Key field: typing the key is its way.
    inputs.allowTyping = false;
    inputs.language = language();
    auto *view = new enrolment::PhoneNewDeviceView(std::move(inputs), this);
    view->setObjectName(QStringLiteral("unlock-new-device"));
    _newDevice = view;
    return view;
}

void PhoneLock::keyArrived(const QString &key)
{
    _approving.reset();
    _help.reset();
    _keyNeeded = true;
    _keyFieldShown = true;
    _secretKeyText = key;
    _error.reset();
    dropNewDevice();
    if (!_password.isEmpty()) submit();
}

void PhoneLock::dropNewDevice()
{
    // Deleted after this turn: its own call may have brought us here. Leaving it ends the request.
    QPointer<enrolment::PhoneNewDeviceView> view = _newDevice;
    _newDevice = nullptr;
    showState();
    if (view) {
        _pages->removeWidget(view);
        view->deleteLater();
    }
}

void PhoneLock::beginStartOver()
{
    // The start-over detour of the first open, begun at once with this account's e-mail and server.
    auto wizard = std::make_unique<enrolment::FirstOpenController>(_flow.firstOpenApi(server()));
    wizard->setEmail(_account ? _account->email : QString());
    enrolment::FirstOpenController *controller = wizard.get();
    QPointer<PhoneLock> self(this);
    auto *view = new enrolment::PhoneFirstOpenView(*controller, language(), [self] {
        if (self) self->wizardDone();
    });
    std::unique_ptr<enrolment::FirstOpenController> oldWizard = std::move(_wizard);
    enrolment::PhoneFirstOpenView *oldView = _wizardView;
    _wizard = std::move(wizard);
    _wizardView = view;
    _pages->addWidget(view);
    if (oldView) {
        _pages->removeWidget(oldView);
        oldView->deleteLater();
    }
    if (oldWizard) oldWizard.release()->deleteLater();
    connect(controller, &enrolment::FirstOpenController::changed, this, [self, controller] {
        if (!self || self->_wizard.get() != controller) return;
        // Started over and now signing in to the new vault: this device is in first open.
        if (self->_startingOver && controller->step() != enrolment::FirstOpenStep::welcome &&
            controller->step() != enrolment::FirstOpenStep::done) {
            self->_startingOver = false;
            self->_creating = true;
            self->_account.reset();
            self->_team.reset();
            self->showState();
        }
    });
    _startingOver = true;
    _help.reset();
    view->startOverFromLock(
        [self] {
            if (!self || !self->_startingOver) return;
            // Left before the account was started over: the form again.
            self->_startingOver = false;
            self->showState();
        },
        [self] {
            // After the leaving above has brought the form back.
            QTimer::singleShot(0, self, [self] {
                if (self) self->approveFromDevice();
            });
        });
    showState();
}

void PhoneLock::resetToFirstOpen(bool signInPath)
{
    _help.reset();
    _approving.reset();
    if (_newDevice) {
        _pages->removeWidget(_newDevice);
        _newDevice->deleteLater();
        _newDevice = nullptr;
    }
    _account.reset();
    _team.reset();
    _creating = true;
    _startingOver = false;
    _keyNeeded = _keyFieldShown = _keyChanged = false;
    _password.clear();
    _secretKeyText.clear();
    _error.reset();
    _quickShown = false;
    _kit.reset();
    if (_recover) _recover.release()->deleteLater();
    if (_remove) _remove.release()->deleteLater();
    std::unique_ptr<enrolment::FirstOpenController> oldWizard = std::move(_wizard);
    enrolment::PhoneFirstOpenView *oldView = _wizardView;
    FirstLaunchMotion *oldWelcome = _welcome;
    _wizardView = nullptr;
    _welcome = nullptr;
    _wizard = std::make_unique<enrolment::FirstOpenController>(_flow.firstOpenApi());
    enrolment::FirstOpenController *controller = _wizard.get();
    connect(controller, &enrolment::FirstOpenController::changed, this, [this, controller] {
        if (_wizard.get() != controller) return;
        // Back to the welcome: its own page, whose motion has played already.
        if (controller->step() == enrolment::FirstOpenStep::welcome && _step == QLatin1String("wizard")) showState();
    });
    // Only the first welcome of the run plays its opening motion.
    _welcome = static_cast<FirstLaunchMotion *>(welcomePage(std::exchange(_animateWelcome, false) && !signInPath));
    _pages->addWidget(_welcome);
    if (signInPath) toWizard([this] { _wizard->signIn(); });
    else showState();
    // The old pages go after this turn: one of them may be running the call that brought us here.
    for (QWidget *old : {static_cast<QWidget *>(oldView), static_cast<QWidget *>(oldWelcome)}) {
        if (!old) continue;
        _pages->removeWidget(old);
        old->deleteLater();
    }
    if (oldWizard) {
        disconnect(oldWizard.get(), nullptr, this, nullptr);
        oldWizard.release()->deleteLater();
    }
}

QWidget *PhoneLock::welcomePage(bool animate)
{
    auto *title = new QWidget;
    auto *titleLayout = new QVBoxLayout(title);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(8);
    titleLayout->addWidget(rootText(RootTexts::current().welcomeTitle, 22, 600, false));
    auto *tagline = rootText(RootTexts::current().tagline, 14, 400, true);
    tagline->setObjectName(QStringLiteral("welcome-tagline"));
    titleLayout->addWidget(tagline);

    const enrolment::FirstOpenTexts &t = enrolment::FirstOpenTexts::of(RootTexts::language());
    auto *create = new kit::PrimaryButton(
        t.createAccount, [this] { toWizard([this] { _wizard->createAccount(); }); }, std::nullopt, std::nullopt, 36,
        true);
    create->setObjectName(QStringLiteral("welcome-create-account"));
    kit::FlatButton::Options secondary;
    secondary.height = 36;
    secondary.colour = &kit::T::line;
    secondary.tone = kit::ButtonTone::secondary;
    auto *signIn = new kit::FlatButton(
        t.signIn, [this] { toWizard([this] { _wizard->signIn(); }); }, secondary);
    signIn->setExpand(true);
    signIn->setObjectName(QStringLiteral("welcome-sign-in"));
    auto *local = new kit::FlatButton(
        t.localVault, [this] { toWizard([this] { _wizard->createLocal(); }); },
        kit::FlatButton::tinted(&kit::T::amber));
    local->setObjectName(QStringLiteral("welcome-create-local"));
    auto *later = rootText(t.localVaultNote, 12, 400, true);
    later->setObjectName(QStringLiteral("welcome-no-account"));
    auto *buttons = new QWidget;
    auto *buttonColumn = new QVBoxLayout(buttons);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    buttonColumn->setSpacing(10);
    buttonColumn->addWidget(create);
    buttonColumn->addWidget(signIn);
    buttonColumn->addWidget(local, 0, Qt::AlignHCenter);
    auto *welcome = new FirstLaunchMotion(appIcon(96), title, {buttons, later}, animate);
    welcome->setObjectName(QStringLiteral("welcome"));
    return welcome;
}

void PhoneLock::toWizard(const std::function<void()> &choose)
{
    if (_busy || !_wizard) return;
    choose();
    // Made on the first way in, so that its screens start past the welcome this page shows.
    if (!_wizardView) {
        QPointer<PhoneLock> self(this);
        _wizardView = new enrolment::PhoneFirstOpenView(*_wizard, RootTexts::language(), [self] {
            if (self) self->wizardDone();
        });
        _pages->addWidget(_wizardView);
    }
    setPage(QStringLiteral("wizard"), _wizardView);
}

QCoro::Task<void> PhoneLock::wizardDone()
{
    // Once: the screen's end and a create() that drove it both come here.
    if (_opening) co_return;
    QPointer<PhoneLock> self(this);
    setBusy(true);
    co_await opening();
    if (self) setBusy(false);
}

QCoro::Task<void> PhoneLock::create(QString password, QString repeat)
{
    if (_busy || !_wizard) co_return;
    if (_wizard->step() != enrolment::FirstOpenStep::password || _wizard->path() != enrolment::FirstOpenPath::local)
        toWizard([this] { _wizard->createLocal(); });
    _wizard->passwordChanged(password);
    _wizard->setRepeat(repeat);
    QPointer<PhoneLock> self(this);
    co_await _wizard->submitPassword();
    if (!self || !_wizard || _wizard->step() != enrolment::FirstOpenStep::done) co_return;
    co_await wizardDone();
}

} // namespace shell
