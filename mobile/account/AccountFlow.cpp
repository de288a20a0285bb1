#include "mobile/account/AccountFlow.h"

#include "app/enrolment/service/FirstOpenController.h"
#include "app/enrolment/service/FirstOpenTexts.h"
#include "app/enrolment/views/PhoneFirstOpenView.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/sessions/OpenVault.h"
#include "app/shell/seams/ShellSeams.h"
#include "core_api/Refusal.h"
#include "data/DevicePrefs.h"
#include "data/account/AccountSwitch.h"
#include "data/account/AccountTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "l10n/TextTable.h"
#include "mobile/account/AccountPage.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/WindowCover.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace mobile::accountpage {

namespace {

constexpr l10n::TextRow flowRows[] = {
    {"neededTitle", "Create an account to go on", "Crea una cuenta para continuar", "Créez un compte pour continuer",
     "Crea un account per continuare"},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
};

const l10n::TextTable &flowTexts()
{
    static const l10n::TextTable table(flowRows);
    return table;
}

QString flowText(const QString &language, const char *key) { return flowTexts().text(language, QLatin1String(key)); }

QLabel *flowLabel(const QString &value, int pixelSize, int weight, kit::ColourRole colour, const QString &key)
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

QWidget *coverTarget(QWidget *context)
{
    // The flow lives on while the vault under it is replaced: over the main window, not over a
    // settings window that ends with the vault.
    QWidget *main = shell::openMainWindow();
    return main ? main : context;
}

// The vault-switch failure when the app gives none.
[[noreturn]] void noVaultSwitch() { throw core::Refusal(0, "internal", "No vault switch in this app", "QV-4001"); }

QCoro::Task<void> awaitCover(WindowCover *cover)
{
    if (!cover) co_return;
    co_await qCoro(cover, &WindowCover::finished);
}

} // namespace

PhoneAccountFlowPage::PhoneAccountFlowPage(app::OpenVault &vault, AccountFlow flow, enrolment::FirstOpenApi api,
                                           std::shared_ptr<::account::AccountApi> accountApi, QWidget *parent)
    : QWidget(parent), _vaultAlive(&vault.lifetime()), _vault(&vault),
      _steps(new enrolment::FirstOpenController(std::move(api), this))
{
    setObjectName(QStringLiteral("account-flow"));
    const bool create = flow == AccountFlow::create;
    bool keysOfDeleted = false;
    if (create && accountApi) {
        try {
            keysOfDeleted = accountApi->keysOfDeletedAccount();
        } catch (const std::exception &) {
            keysOfDeleted = false;
        }
    }
    enrolment::InAppAccount hooks;
    // Asked at once, never the person: a vault that holds something goes into the account.
    QPointer<QObject> alive(&vault.lifetime());
    app::OpenVault *open = &vault;
    hooks.choose = [alive, open](QString) -> QCoro::Task<std::optional<::account::MergeChoice>> {
        const qint64 items = alive ? ::account::AccountSwitch::vaultItems(open->data()) : 0;
        co_return items > 0 ? ::account::MergeChoice::merge : ::account::MergeChoice::remove;
    };
    hooks.swap = [](::account::MergeChoice choice, std::function<QCoro::Task<void>()> write) -> QCoro::Task<void> {
        shell::VaultRoot *root = shell::vaultRoot().get();
        if (!root || !root->vaultOpen()) noVaultSwitch();
        co_await root->switchVault(choice, std::move(write));
    };
    QPointer<PhoneAccountFlowPage> self(this);
    hooks.leave = [self] {
        if (self) Q_EMIT self->leave();
    };
    hooks.keysOfDeletedAccount = keysOfDeleted;
    _steps->setInApp(std::move(hooks), create && !keysOfDeleted);
    connect(_steps, &enrolment::FirstOpenController::changed, this, &PhoneAccountFlowPage::changed);
    _view = new enrolment::PhoneFirstOpenView(*_steps, vault.language(), {}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_view);
    if (create) _steps->createAccount();
    else _steps->signIn();
    _steps->checkSso();
}

PhoneAccountFlowPage::~PhoneAccountFlowPage()
{
    // Views go before the controller they show.
    delete _view;
    _view = nullptr;
}

void PhoneAccountFlowPage::changed()
{
    if (_steps->step() != enrolment::FirstOpenStep::done || _ended) return;
    _ended = true;
    end();
}

QCoro::Task<void> PhoneAccountFlowPage::end()
{
    // No biometry on this platform: the wizard offers no lock sheet here.
    // An account made for the vault already here starts syncing it; after a swap the vault of
    // before is gone and the new one's root started its own sync.
    if (_steps->existingVault() && _vaultAlive && !_vault->ending()) _vault->sync().start();
    QPointer<PhoneAccountFlowPage> self(this);
    // After this notice has reached every listener.
    QTimer::singleShot(0, this, [self] {
        if (self) Q_EMIT self->leave();
    });
    co_return;
}

PhoneAccountNeededPage::PhoneAccountNeededPage(app::OpenVault &vault, std::function<void(AccountFlow)> open,
                                               QWidget *parent)
    : QWidget(parent), _vaultAlive(&vault.lifetime()), _vault(&vault)
{
    setObjectName(QStringLiteral("account-needed"));
    const QString language = vault.language();
    const ::account::AccountTexts texts(language);
    const enrolment::FirstOpenTexts &t = enrolment::FirstOpenTexts::of(language);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 16, 20, 24);
    outer->addStretch(1);
    auto *column = new QWidget;
    column->setMaximumWidth(380);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(
        flowLabel(flowText(language, "neededTitle"), 24, 700, &kit::T::text, QStringLiteral("account-needed-title")));
    layout->addWidget(flowLabel(texts.vaultEntries(::account::AccountSwitch::vaultItems(vault.data())), 14, 400,
                                &kit::T::textMuted, QStringLiteral("account-needed-text")));
    layout->addSpacing(8);
    const auto opener = [open](AccountFlow flow) {
        return [open, flow] {
            Haptic::select();
            if (open) open(flow);
        };
    };
    auto *create = new kit::PrimaryButton(t.createAccount, opener(AccountFlow::create), std::nullopt, std::nullopt, 40,
                                          true);
    create->setObjectName(QStringLiteral("account-needed-create"));
    layout->addWidget(create);
    kit::FlatButton::Options look;
    look.height = 40;
    look.colour = &kit::T::line;
    look.tone = kit::ButtonTone::secondary;
    auto *signIn = new kit::FlatButton(t.signIn, opener(AccountFlow::signIn), look);
    signIn->setExpand(true);
    signIn->setObjectName(QStringLiteral("account-needed-sign-in"));
    layout->addWidget(signIn);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(2);
    connect(&vault.sync(), &vault::SyncService::changed, this, &PhoneAccountNeededPage::follow);
    // The vault it was shown for went (a sign-in swapped it): the new one is checked anew.
    connect(&vault.lifetime(), &QObject::destroyed, this, [this] {
        if (_left) return;
        _left = true;
        Q_EMIT leave();
    });
}

void PhoneAccountNeededPage::follow()
{
    if (_left || !_vaultAlive || !_vault->sync().linked()) return;
    _left = true;
    // After the frame, so that the flow above ends first; the page goes even under another.
    QPointer<PhoneAccountNeededPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) Q_EMIT self->leave();
    });
}

QCoro::Task<bool> vaultNeedsAccount(app::OpenVault &vault, std::shared_ptr<::account::AccountApi> accountApi)
{
    const bool configured = !vault::SyncService::defaultServer().isEmpty();
    if (!configured || vault.sync().linked()) co_return false;
    if (appdata::DevicePrefs::shared().vaultKeepsToDevice) co_return false;
    QPointer<QObject> alive(&vault.lifetime());
    bool hadAccount = false;
    try {
        const std::optional<wire::PreviousAccount> previous = co_await accountApi->previousAccount();
        hadAccount = previous.has_value();
    } catch (const std::exception &) {
        // Unknown: never shut the vault out on a guess.
        co_return false;
    }
    if (!alive) co_return false;
    co_return ::account::AccountSwitch::needsAccount(configured, vault.sync().linked(), hadAccount,
                                                     appdata::DevicePrefs::shared().vaultKeepsToDevice);
}

QCoro::Task<void> openPhoneAccountFlow(QWidget *context, app::OpenVault &vault, AccountFlow flow,
                                       std::shared_ptr<::account::AccountApi> accountApi)
{
    QPointer<QWidget> over(coverTarget(context));
    QPointer<QObject> alive(&vault.lifetime());
    std::optional<wire::PreviousAccount> previous;
    try {
        previous = co_await accountApi->previousAccount();
    } catch (const std::exception &) {
        previous.reset();
    }
    shell::VaultRoot *root = shell::vaultRoot().get();
    if (!over || !alive || !root || !root->vaultOpen()) co_return;
    WindowCover *cover = nullptr;
    if (previous) {
        // The account page offers signing in to that account again.
        auto *holder = new QWidget;
        holder->setObjectName(QStringLiteral("account-flow-previous"));
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        kit::FlatButton::Options look = kit::FlatButton::tinted(&kit::T::amber);
        auto *close = new kit::FlatButton(flowText(vault.language(), "close"), {}, look);
        close->setObjectName(QStringLiteral("account-flow-close"));
        layout->addWidget(close, 0, Qt::AlignLeft);
        layout->addWidget(new AccountPage(vault, vault.language(), accountApi), 1);
        cover = WindowCover::open(over, holder);
        QPointer<WindowCover> guard(cover);
        close->setOnPressed([guard] {
            if (guard) guard->finish();
        });
    } else {
        auto *page = new PhoneAccountFlowPage(vault, flow, root->firstOpenApi(), accountApi);
        cover = WindowCover::open(over, page);
        QPointer<WindowCover> guard(cover);
        QObject::connect(page, &PhoneAccountFlowPage::leave, page, [guard] {
            if (guard) guard->finish();
        });
    }
    if (over) over->activateWindow();
    co_await awaitCover(cover);
}

QCoro::Task<void> showPhoneAccountNeeded(QWidget *context, app::OpenVault &vault,
                                         std::shared_ptr<::account::AccountApi> accountApi)
{
    QPointer<QWidget> over(coverTarget(context));
    if (!over) co_return;
    app::OpenVault *open = &vault;
    QPointer<QObject> alive(&vault.lifetime());
    auto *page = new PhoneAccountNeededPage(vault, [over, open, alive, accountApi](AccountFlow flow) {
        if (over && alive) openPhoneAccountFlow(over, *open, flow, accountApi);
    });
    WindowCover *cover = WindowCover::open(over, page);
    QPointer<WindowCover> guard(cover);
    QObject::connect(page, &PhoneAccountNeededPage::leave, page, [guard] {
        if (guard) guard->finish();
    });
    co_await awaitCover(cover);
}

} // namespace mobile::accountpage
