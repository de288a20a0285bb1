#include "app/shell/RootGates.h"

#include "app/shell/RootTexts.h"
#include "core_api/ShownText.h"

#include "app/enrolment/FirstOpenController.h"
#include "mobile/enrolment/PhoneFirstOpenView.h"

#include "app/kit/AfterPaint.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/lock/AppLock.h"
#include "app/lock/QuickUnlockView.h"
#include "app/shell/FirstLaunchMotion.h"
#include "app/shell/LaunchSplash.h"
#include "data/ServerText.h"
#include "data/vault/AppData.h"
#include "data/vault/LoadMarks.h"
#include "data/vault/VaultStore.h"
#include "data/vault/ZelvikVaultCore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace shell {

namespace {

constexpr int kPageWidth = 360;

kit::Field *passwordField(const QString &hint, const QString &key)
{
    kit::Field::Options options;
    options.hint = hint;
    options.secret = true;
    auto *field = new kit::Field(options);
    field->setObjectName(key);
    return field;
}

// A column of the given widgets, centred at a reading width.
QWidget *column(const std::vector<QWidget *> &items, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *outer = new QVBoxLayout(page);
    outer->addStretch(1);
    auto *inner = new QWidget(page);
    inner->setFixedWidth(kPageWidth);
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget *item : items) {
        if (!item) {
            layout->addSpacing(8);
            continue;
        }
        // Texts take the whole width (so they wrap to their full height); fixed-size pieces sit
        // in the middle.
        layout->addWidget(item, 0, item->maximumWidth() < kPageWidth ? Qt::AlignHCenter : Qt::Alignment());
    }
    // Centred by stretches, not by an alignment: an aligned item gets its plain size hint, which
    // is too short for wrapped texts.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(inner);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    return page;
}

QLabel *errorLabel(QWidget *parent)
{
    auto *label = rootText(QString(), 13, 400, false, parent);
    label->setObjectName(QStringLiteral("gate-error"));
    kit::followTokens(label, {{QPalette::WindowText, &kit::T::danger}});
    label->hide();
    return label;
}

void showError(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

class IconView final : public QWidget {
public:
    IconView(int size, QWidget *parent) : QWidget(parent) { setFixedSize(size, size); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box = rect();
        const double radius = box.width() * 22 / 96;
        QPainterPath shape;
        shape.addRoundedRect(box, radius, radius);
        p.setClipPath(shape);
        if (const auto &image = LaunchIcon::image()) p.drawImage(box, *image);
        else p.fillPath(shape, QColor(0xFF1F2733));
    }
};

} // namespace

OpenedVault::~OpenedVault()
{
    // The model goes before the store it writes through, once a write in flight has ended.
    vault::retire(std::move(data), std::move(store));
}

QCoro::Task<std::unique_ptr<OpenedVault>> OpenedVault::load()
{
    auto opened = std::make_unique<OpenedVault>();
    opened->store = std::make_unique<vault::VaultStore>(std::make_shared<vault::ZelvikVaultCore>());
    opened->data = std::make_unique<vault::AppData>(opened->store.get());
    co_await opened->data->load();
    co_return opened;
}

QLabel *rootText(const QString &text, int pixelSize, int weight, bool muted, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setTextFormat(Qt::PlainText);
    kit::followTokens(label, {{QPalette::WindowText, muted ? &kit::T::textMuted : &kit::T::text}});
    return label;
}

QWidget *appIcon(int size, QWidget *parent) { return new IconView(size, parent); }

VaultGate::VaultGate(VaultLocation location, Opened opened, std::function<void()> shown, bool animate, QWidget *parent)
    : QWidget(parent), _flow(std::move(location)), _opened(std::move(opened)), _shown(std::move(shown)),
      _pages(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("vault-gate"));
    if (_flow.location().exists()) {
        // The password form is made only when the opening fails: its texts are the first the
        // process lays out, and loading the fonts for them held back the logo's first frame.
        _checkingPage = checkingPage();
        _pages->addWidget(_checkingPage);
        _pages->setCurrentWidget(_checkingPage);
        _step = QStringLiteral("checking");
        openRemembered();
    } else {
        _pages->addWidget(welcomePage(animate));
        _wizard = std::make_unique<enrolment::FirstOpenController>(_flow.firstOpenApi());
        connect(_wizard.get(), &enrolment::FirstOpenController::changed, this, [this] {
            // Back to the welcome: its own page, whose motion has played already.
            if (_wizard->step() == enrolment::FirstOpenStep::welcome && _step == QLatin1String("wizard"))
                showStep(QStringLiteral("welcome"));
        });
        _step = QStringLiteral("welcome");
    }
}

VaultGate::~VaultGate() = default;

void VaultGate::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // While checking, the splash stays until the vault opened (the root tells it then) or the
    // form replaced the logo.
    if (_step != QLatin1String("checking") && _shown) std::exchange(_shown, nullptr)();
    if (_step == QLatin1String("unlock") && _unlockPassword) _unlockPassword->editor()->setFocus();
}

QCoro::Task<void> VaultGate::openRemembered()
{
    vault::loadMark("remembered opening");
    QPointer<VaultGate> self(this);
    std::unique_ptr<OpenedVault> opened;
    std::optional<QString> failed;
    bool damaged = false;
    try {
        co_await _flow.unlockRemembered();
        if (!self) co_return;
        // The shell's faces open while the core lists the vault (the main thread mostly waits),
        // after the logo's first frame.
        kit::afterPendingPaint(this, [] { kit::T::openFaces(); });
        opened = co_await OpenedVault::load();
    } catch (const std::exception &error) {
        // Not opening by itself is no fault of the user's: the password form follows, with the
        // error only when the vault file is damaged.
        if (!self) co_return;
        damaged = SecretKeyFlow::isVaultDamaged(error);
        failed = damaged ? core::shownError(error) : QString();
    }
    if (!self) co_return;
    if (failed) {
        if (!damaged && _lock) {
            // The app lock keeps the vault from opening by itself: its PIN pad comes first.
            co_await _lock->load();
            if (!self) co_return;
            if (_lock && _lock->info() && (_lock->info()->pinOn || _lock->hasBiometric())) {
                showQuick();
                if (_shown) std::exchange(_shown, nullptr)();
                co_return;
            }
        }
        showStep(QStringLiteral("unlock"));
        setError(*failed);
        if (_shown) std::exchange(_shown, nullptr)();
        co_return;
    }
    _opened(std::move(opened));
}

void VaultGate::setAppLock(app::AppLock *lock) { _lock = lock; }

app::QuickUnlockView *VaultGate::quickView() const { return _quick.data(); }

void VaultGate::showQuick()
{
    if (!_quick) {
        QPointer<VaultGate> self(this);
        _quick = new app::QuickUnlockView(
            *_lock, std::nullopt,
            [self] {
                if (self) self->quickOpened();
            },
            [self] {
                // The password needs the Secret Key typed: the password form asks for it.
                if (self) self->showStep(QStringLiteral("unlock"));
            },
            false, this);
        _pages->addWidget(_quick);
    }
    _step = QStringLiteral("quick");
    _pages->setCurrentWidget(_quick);
}

QCoro::Task<void> VaultGate::quickOpened()
{
    QPointer<VaultGate> self(this);
    std::unique_ptr<OpenedVault> opened;
    try {
        opened = co_await OpenedVault::load();
    } catch (const std::exception &error) {
        if (!self) co_return;
        showStep(QStringLiteral("unlock"));
        setError(core::shownError(error));
        co_return;
    }
    if (!self) co_return;
    _opened(std::move(opened));
}

QWidget *VaultGate::checkingPage()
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

void VaultGate::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), kit::T::paper()); }

void VaultGate::makeUnlockPage()
{
    if (_unlockPage || !_checkingPage) return;
    _unlockPage = unlockPage();
    _pages->addWidget(_unlockPage);
}

QWidget *VaultGate::welcomePage(bool animate)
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
    _welcome = new FirstLaunchMotion(appIcon(96), title, {buttons, later}, animate);
    _welcome->setObjectName(QStringLiteral("welcome"));
    return _welcome;
}

void VaultGate::toWizard(const std::function<void()> &choose)
{
    if (_busy || !_wizard) return;
    choose();
    // Made on the first way in, so that its screens start past the welcome this page shows.
    if (!_wizardView) {
        _wizardView = new enrolment::PhoneFirstOpenView(*_wizard, RootTexts::language(), [this] { wizardDone(); });
        _pages->addWidget(_wizardView);
    }
    showStep(QStringLiteral("wizard"));
}

QCoro::Task<void> VaultGate::wizardDone()
{
    // Once: the screen's end and a create() that drove it both come here.
    if (std::exchange(_wizardOpening, true)) co_return;
    QPointer<VaultGate> self(this);
    setBusy(true);
    std::unique_ptr<OpenedVault> opened;
    try {
        opened = co_await OpenedVault::load();
    } catch (const std::exception &error) {
        if (!self) co_return;
        setBusy(false);
        showStep(QStringLiteral("unlock"));
        setError(core::shownError(error));
        co_return;
    }
    if (!self) co_return;
    setBusy(false);
    _opened(std::move(opened));
}

QWidget *VaultGate::unlockPage()
{
    _unlockPassword = passwordField(RootTexts::current().passwordHint, QStringLiteral("unlock-password"));
    _unlockError = errorLabel(nullptr);
    auto submit = [this] { unlock(_unlockPassword->text()); };
    connect(_unlockPassword, &kit::Field::submitted, this, submit);
    auto *button = new kit::PrimaryButton(RootTexts::current().unlock, submit, std::nullopt, std::nullopt, 36, true);
    button->setObjectName(QStringLiteral("unlock-vault"));
    auto *icon = appIcon(96);
    icon->setObjectName(QStringLiteral("lock-logo"));
    return column({icon, nullptr, rootText(RootTexts::current().unlockTitle, 22, 600, false),
                   rootText(RootTexts::current().unlockText, 13, 400, true), nullptr, _unlockPassword, _unlockError,
                   button},
                  this);
}

void VaultGate::showStep(const QString &step)
{
    _step = step;
    if (step == QLatin1String("wizard") && _wizardView) {
        _pages->setCurrentWidget(_wizardView);
    } else if (step == QLatin1String("unlock")) {
        makeUnlockPage();
        if (_unlockPage) {
            _pages->setCurrentWidget(_unlockPage);
            _unlockPassword->editor()->setFocus();
        }
    } else if (step == QLatin1String("welcome") && _welcome) {
        _pages->setCurrentWidget(_welcome);
    }
}

QString VaultGate::error() const
{
    if (_step == QLatin1String("wizard") && _wizardView) return _wizardView->problemText();
    return _unlockError ? _unlockError->text() : QString();
}

void VaultGate::setError(const QString &text)
{
    if (_step == QLatin1String("unlock")) {
        makeUnlockPage();
        if (_unlockError) showError(_unlockError, text);
    }
}

void VaultGate::setBusy(bool busy)
{
    _busy = busy;
    setEnabled(!busy);
}

QCoro::Task<void> VaultGate::create(QString password, QString repeat)
{
    if (_busy || !_wizard) co_return;
    if (_wizard->step() != enrolment::FirstOpenStep::password || _wizard->path() != enrolment::FirstOpenPath::local)
        toWizard([this] { _wizard->createLocal(); });
    _wizard->passwordChanged(password);
    _wizard->setRepeat(repeat);
    QPointer<VaultGate> self(this);
    co_await _wizard->submitPassword();
    if (!self || !_wizard || _wizard->step() != enrolment::FirstOpenStep::done) co_return;
    co_await wizardDone();
}

QCoro::Task<void> VaultGate::unlock(QString password)
{
    if (_busy) co_return;
    if (password.isEmpty()) {
        setError(RootTexts::current().enterPassword);
        co_return;
    }
    QPointer<VaultGate> self(this);
    setBusy(true);
    setError(QString());
    std::unique_ptr<OpenedVault> opened;
    try {
        // As for the remembered opening, while the password's key is derived.
        kit::afterPendingPaint(this, [] { kit::T::openFaces(); });
        co_await _flow.unlock(password);
        opened = co_await OpenedVault::load();
    } catch (const std::exception &error) {
        if (!self) co_return;
        setBusy(false);
        setError(core::shownError(error));
        co_return;
    }
    if (!self) co_return;
    setBusy(false);
    if (_unlockPassword) _unlockPassword->setText(QString());
    _opened(std::move(opened));
}

AppLockGate::AppLockGate(app::AppLock &lock, std::optional<QString> email, QWidget *child, QWidget *parent)
    : QWidget(parent), _lock(&lock), _email(std::move(email)), _child(child), _stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("app-lock-gate"));
    _child->setParent(this);
    _stack->addWidget(_child);
    connect(&lock, &app::AppLock::changed, this, &AppLockGate::follow);
    follow();
}

bool AppLockGate::showsLock() const { return _view && _stack->currentWidget() == _view; }

app::QuickUnlockView *AppLockGate::lockView() const { return _view.data(); }

void AppLockGate::follow()
{
    const bool locked = _lock && _lock->locked();
    if (locked && !_view) {
        // A fresh view for each lock, so that no digit or password of before stays in it.
        _view = new app::QuickUnlockView(
            *_lock, _email, [] {}, {}, true, this);
        _view->setObjectName(QStringLiteral("app-locked"));
        _stack->addWidget(_view);
    }
    // The app below is neither painted nor focusable while locked: the stack hides it.
    if (locked) _stack->setCurrentWidget(_view);
    else {
        _stack->setCurrentWidget(_child);
        if (_view) {
            _stack->removeWidget(_view);
            _view->deleteLater();
            _view = nullptr;
        }
        LaunchIcon::letGo();
    }
}

void AppLockGate::paintEvent(QPaintEvent *)
{
    if (showsLock()) QPainter(this).fillRect(rect(), kit::T::paper());
}

} // namespace shell
