#include "mobile/account/AccountPage.h"

#include "app/kit/QvIcon.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "data/account/AccountErrors.h"
#include "data/account/AccountSwitch.h"
#include "data/account/AccountTexts.h"
#include "data/enrolment/CodeWait.h"
#include "data/enrolment/NewKit.h"
#include "data/enrolment/SecureAccount.h"
#include "data/teams/TeamShared.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "data/vaults/VaultViewTexts.h"
#include "mobile/account/AccountPageHooks.h"
#include "mobile/account/AccountSectionHooks.h"
#include "mobile/account/AccountSheetFrame.h"
#include "mobile/account/ChangePasswordSheet.h"
#include "mobile/account/PhoneDeleteAccountSheet.h"
#include "mobile/account/PhoneDeviceSignInSection.h"
#include "mobile/account/PhoneTwoFactorSheet.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "mobile/vaults/ConflictsPage.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace mobile::accountpage {

using ::account::AccountTexts;
using vault::SyncState;

namespace {

// The Status row's value: a dot of 8 (a small spinner while syncing) and the short state text.
class SyncStatusValue final : public QWidget {
public:
    SyncStatusValue(SyncState state, QString text) : _state(state), _text(std::move(text))
    {
        setObjectName(QStringLiteral("sync-status-value"));
        if (_state == SyncState::syncing) {
            auto *turn = new QVariantAnimation(this);
            turn->setStartValue(0.0);
            turn->setEndValue(1.0);
            turn->setDuration(1000);
            turn->setLoopCount(-1);
            connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
                _turn = v.toDouble();
                update();
            });
            turn->start();
        }
    }
    const QString &text() const { return _text; }
    QSize sizeHint() const override { return {int(QFontMetricsF(Ws::body.font()).horizontalAdvance(_text)) + 22, 22}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double middle = height() / 2.0;
        const bool good = _state == SyncState::upToDate;
        const bool bad = _state == SyncState::failed || _state == SyncState::altered ||
            _state == SyncState::teamTwoFactor || _state == SyncState::startedOver;
        if (_state == SyncState::syncing) {
            paintSpinner(p, QPointF(6, middle), 6, _turn, Ws::secondary.resolve(this));
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(good ? Ws::green.resolve(this) : bad ? Ws::danger.resolve(this) : Ws::tertiary.resolve(this));
            p.drawEllipse(QPointF(6, middle), 4, 4);
        }
        p.setFont(Ws::body.font());
        p.setPen(good ? Ws::green.resolve(this) : Ws::secondary.resolve(this));
        p.drawText(QRectF(18, 0, width() - 18, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, _text);
    }

private:
    SyncState _state;
    QString _text;
    double _turn = 0;
};

// The conflicts row's count: semibold on-accent figures on a pill in the danger colour.
class ConflictBadge final : public QWidget {
public:
    explicit ConflictBadge(int count) : _text(QString::number(count))
    {
        setObjectName(QStringLiteral("sync-conflicts-badge"));
        setAccessibleName(_text);
    }
    const QString &text() const { return _text; }
    QSize sizeHint() const override
    {
        const int wide = int(QFontMetricsF(font()).horizontalAdvance(_text)) + 14;
        return {std::max(wide, 22), 22};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QSize size = sizeHint();
        const QRectF pill(width() - size.width(), (height() - size.height()) / 2.0, size.width(), size.height());
        p.setPen(Qt::NoPen);
        p.setBrush(Ws::danger.resolve(this));
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        p.setFont(Ws::footnote.font(600));
        p.setPen(Ws::onAccent.resolve(this));
        p.drawText(pill, Qt::AlignCenter, _text);
    }

private:
    QString _text;
};

ValueRow *accountRow(const QString &label, ValueRow::Options options)
{
    return new ValueRow(label, std::move(options));
}

ActionRow *centredAction(const QString &label, std::function<void()> action, const QString &key, bool busy = false,
                         bool danger = false)
{
    ActionRow::Options look;
    look.centered = true;
    look.busy = busy;
    look.destructive = danger;
    look.key = key;
    return new ActionRow(label, std::move(action), look);
}

} // namespace

AccountPage::AccountPage(app::OpenVault &vault, QString language, std::shared_ptr<::account::AccountApi> api,
                         QWidget *parent)
    : QWidget(parent), _vault(vault), _language(std::move(language)), _api(std::move(api)),
      _waits(std::make_unique<enrolment::CodeWaitHost>([this] { waitTicked(); }, [this] { rebuild(); }))
{
    setObjectName(QStringLiteral("account-page"));
    const AccountTexts t(_language);
    _content = new QWidget;
    _column = new QVBoxLayout(_content);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    LargePage::Options options;
    options.back = t.t("back");
    _page = new LargePage(t.t("title"), {_content}, options);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);
    // Several notices in one turn of the loop make one rebuild.
    connect(&_vault.sync(), &vault::SyncService::changed, this, [this] {
        if (_rebuildQueued) return;
        _rebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            _rebuildQueued = false;
            rebuild();
        });
    });
    connect(&_vault.data(), &vault::AppData::updated, this, [this] {
        if (view() == View::noAccount) rebuild();
    });
    if (!_vault.sync().linked()) loadPrevious();
    countLeft();
    rebuild();
}

AccountPage::~AccountPage() { *_alive = false; }

enrolment::CodeWait &AccountPage::wait()
{
    if (!_wait) _wait = _waits->codeWait();
    return *_wait;
}

// Each second of a wait changes the sign-in button's count alone: the fields keep their widgets,
// and with them the focus and what is being typed.
void AccountPage::waitTicked()
{
    if (_againSubmit) _againSubmit->setText(againLabel());
}

QString AccountPage::againLabel()
{
    return enrolment::codeButtonLabel(_language, wait(), AccountTexts(_language).t("signInAgain"));
}

AccountPage::View AccountPage::view() const
{
    if (_vault.sync().linked()) return View::signedIn;
    if (!_previous) return View::noAccount;
    return _previous->replaced ? View::replaced : View::signInAgain;
}

QCoro::Task<void> AccountPage::loadPrevious()
{
    const std::shared_ptr<bool> alive = _alive;
    _previousRequested = true;
    _loadingPrevious = true;
    std::optional<wire::PreviousAccount> previous;
    try {
        previous = co_await _api->previousAccount();
    } catch (const std::exception &) { }
    if (!*alive) co_return;
    _loadingPrevious = false;
    _previous = std::move(previous);
    rebuild();
}

QCoro::Task<void> AccountPage::countLeft()
{
    AccountVaults *vaults = accountVaults().get();
    if (!vaults) co_return;
    const std::shared_ptr<bool> alive = _alive;
    int left = 0;
    try {
        left = co_await vaults->leftCount();
    } catch (const std::exception &) {
        left = 0;
    }
    if (!*alive) co_return;
    _leftCount = left;
    rebuild();
}

void AccountPage::push(QWidget *page)
{
    if (auto *navigator = PhoneNavigator::of(this)) navigator->push(page);
    else page->deleteLater();
}

void AccountPage::rebuild()
{
    const bool linked = _vault.sync().linked();
    if (!linked && !_previousRequested) loadPrevious();
    if (linked) _previousRequested = false;
    _againSubmit = nullptr;
    std::vector<QWidget *> sections;
    switch (view()) {
    case View::signedIn:
        sections = signedInView();
        break;
    case View::noAccount:
        sections = noAccountView();
        break;
    case View::signInAgain:
    case View::replaced:
        sections = againView();
        break;
    }
    const auto shown = [&](const QPointer<QWidget> &kept) {
        return kept && std::find(sections.begin(), sections.end(), kept.data()) != sections.end();
    };
    const bool keepDevices = shown(_devices), keepDeviceSignIn = shown(_deviceSignIn);
    const auto kept = [&](QWidget *widget) {
        return widget && ((widget == _devices && keepDevices) || (widget == _deviceSignIn && keepDeviceSignIn));
    };
    keepingFocus(this, [&] {
        // The kept sections stay where they are in the column, with their measured heights.
        for (int at = _column->count() - 1; at >= 0; --at) {
            QWidget *old = _column->itemAt(at)->widget();
            if (kept(old)) continue;
            if (old && old == _devices) _devices = nullptr;
            if (old && old == _deviceSignIn) _deviceSignIn = nullptr;
            delete _column->takeAt(at);
            if (old) {
                old->hide();
                old->deleteLater();
            }
        }
        int at = 0;
        for (QWidget *section : sections) {
            if (kept(section)) {
                if (_column->indexOf(section) < 0) _column->insertWidget(at, section);
            } else {
                _column->insertWidget(at, section);
                // Shown now, not at the layout's next turn: until then the column would be laid
                // out without them, shorter than the place scrolled to, which went back to the top.
                section->show();
            }
            ++at;
        }
    });
}

std::vector<QWidget *> AccountPage::noAccountView()
{
    const AccountTexts t(_language);
    QPointer<AccountPage> self(this);
    const auto open = [self](bool create) {
        if (auto *flows = accountFlows().get(); self && flows) flows->open(self, self->_vault, create);
    };
    Section::Options options;
    options.footer = t.vaultEntries(::account::AccountSwitch::vaultItems(_vault.data()));
    auto *none = new Section({centredAction(
                                 t.t("createAccount"), [open] { open(true); }, QStringLiteral("account-create"))},
                             options);
    none->setObjectName(QStringLiteral("account-none"));
    ActionRow::Options linkLook;
    linkLook.centered = true;
    linkLook.key = QStringLiteral("account-have-account");
    auto *have = new ActionRow(
        t.t("haveAccount"), [open] { open(false); }, linkLook);
    have->setMinimumSize(44, 44);
    auto *holder = new QWidget;
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(16, 8, 16, 8);
    line->addWidget(have);
    return {none, holder};
}

std::vector<QWidget *> AccountPage::signedInView()
{
    const AccountTexts t(_language);
    vault::SyncService &sync = _vault.sync();
    const SyncState state = sync.state();
    const bool startedOver = state == SyncState::startedOver;
    const auto &status = sync.accountStatus();
    const bool withFlows = accountFlows().filled(), withVaults = accountVaults().filled();
    AccountSections *shownSections = accountSections().get();
    QPointer<AccountPage> self(this);
    std::vector<QWidget *> sections;

    if (status)
        sections.push_back(new Section({accountRow(t.t("email"),
                                                   {.value = QString::fromStdString(status->email),
                                                    .chevron = false,
                                                    .key = QStringLiteral("account-email")})},
                                       Section::Options{}));

    std::vector<QWidget *> syncRows;
    ValueRow::Options statusLook;
    statusLook.valueView = new SyncStatusValue(state, t.syncShort(state));
    statusLook.chevron = startedOver;
    statusLook.key = QStringLiteral("sync-status");
    if (startedOver && withFlows)
        statusLook.onTap = [self] {
            if (auto *flows = accountFlows().get(); self && flows) flows->showStartedOver(self, self->_vault);
        };
    syncRows.push_back(accountRow(t.t("status"), statusLook));
    ValueRow::Options nowLook;
    nowLook.chevron = false;
    nowLook.key = QStringLiteral("sync-now");
    if (state != SyncState::syncing)
        nowLook.onTap = [self] {
            if (self) self->_vault.sync().syncNow();
        };
    syncRows.push_back(accountRow(t.t("syncNow"), nowLook));
    if (state == SyncState::teamTwoFactor)
        syncRows.push_back(accountRow(t.t("openAccountArea"),
                                      {.onTap =
                                           [self] {
                                               if (self) self->openAccountArea();
                                           },
                                       .key = QStringLiteral("account-2fa")}));
    // Conflicts to settle: a row with their count, opening the conflicts page.
    if (const int conflicts = sync.conflictCount(); conflicts > 0) {
        ValueRow::Options look;
        look.leading = new kit::QvIcon(kit::QvGlyph::conflict, 22, &kit::T::warning);
        look.valueView = new ConflictBadge(conflicts);
        look.key = QStringLiteral("sync-conflicts");
        look.onTap = [self] {
            if (self) self->push(new mobile::vaults::ConflictsPage(self->_vault));
        };
        syncRows.push_back(accountRow(::vaults::VaultViewTexts(_language).t("conflicts"), look));
    }
    Section::Options syncLook;
    syncLook.header = t.t("sync");
    if (const auto detail = t.syncDetail(sync)) syncLook.footer = *detail;
    syncLook.footerIsError = state == SyncState::failed;
    sections.push_back(new Section(syncRows, syncLook));

    if (!startedOver) {
        std::vector<QWidget *> rows;
        rows.push_back(accountRow(t.t("changePassword"),
                                  {.onTap =
                                       [self] {
                                           if (self) self->changePassword();
                                       },
                                   .key = QStringLiteral("account-change-password")}));
        if (SecureAccount *secure = secureAccount().get()) {
            const int left = secure->pending();
            ValueRow::Options look;
            const ::enrolment::SecureAccountTexts secureTexts(_language);
            look.subtitle = secureTexts.pendingNote(left);
            look.key = QStringLiteral("account-secure");
            look.onTap = [self] {
                if (auto *running = secureAccount().get(); self && running) running->open(self, self->_vault);
            };
            rows.push_back(accountRow(secureTexts.t("title"), look));
        }
        const bool on = status && status->twoFactor;
        ValueRow::Options twoLook;
        twoLook.value = on ? t.t("on") : t.t("off");
        twoLook.key = QStringLiteral("account-2fa-state");
        twoLook.chevron = bool(status);
        if (status)
            twoLook.onTap = [self, on] {
                if (self) self->twoFactor(!on);
            };
        rows.push_back(accountRow(t.t("twoFactor"), twoLook));
        Section::Options look;
        look.header = t.t("signInRecovery");
        look.footer = t.twoFactorWhy(::account::webSiteHost(sync));
        auto *section = new Section(rows, look);
        section->setObjectName(QStringLiteral("account-sign-in-recovery"));
        sections.push_back(section);
        if (recoveryKits().filled()) {
            ValueRow::Options kitLook;
            kitLook.key = QStringLiteral("account-recovery-kit");
            kitLook.onTap = [self] {
                if (auto *kits = recoveryKits().get(); self && kits)
                    if (QWidget *kitPage = kits->page(self->_vault, self->_language)) self->push(kitPage);
            };
            const ::enrolment::NewKitTexts kitTexts(_language);
            auto *kit = new Section({accountRow(kitTexts.t("title"), kitLook)}, Section::Options{});
            kit->setObjectName(QStringLiteral("account-recovery-section"));
            sections.push_back(kit);
        }
        // The devices section loads and follows its list itself: it is kept across rebuilds, so
        // a sync notice neither asks the server for the devices again nor makes their rows anew.
        if (!_devices && shownSections) _devices = shownSections->devices(_vault, _language);
        if (_devices) sections.push_back(_devices);
        // The account-wide switch for signing in with another device, kept as the devices are.
        if (!_deviceSignIn) _deviceSignIn = new PhoneDeviceSignInSection(_language);
        sections.push_back(_deviceSignIn);
    }

    std::vector<QWidget *> vaultRows;
    if (withVaults) {
        const auto count = qsizetype(_vault.data().vaults().size());
        ValueRow::Options look;
        if (count > 0) look.value = QString::number(count);
        look.key = QStringLiteral("account-vaults");
        look.onTap = [self] {
            if (auto *vaults = accountVaults().get(); self && vaults)
                if (QWidget *vaultsPage = vaults->page(self->_vault, self->_language)) self->push(vaultsPage);
        };
        vaultRows.push_back(accountRow(t.t("vaultsOfAccount"), look));
    }
    if (_leftCount > 0 && withVaults) {
        ValueRow::Options look;
        look.value = QString::number(_leftCount);
        look.key = QStringLiteral("account-tidy");
        look.onTap = [self]() -> void {
            if (!self) return;
            [](QPointer<AccountPage> page) -> QCoro::Task<void> {
                AccountVaults *vaults = accountVaults().get();
                if (!vaults) co_return;
                co_await vaults->openTidy(page, page->_vault);
                if (page) co_await page->countLeft();
            }(self);
        };
        vaultRows.push_back(accountRow(t.t("otherVaults"), look));
    }
    if (!vaultRows.empty()) {
        Section::Options look;
        look.header = t.t("vaults");
        auto *section = new Section(vaultRows, look);
        section->setObjectName(QStringLiteral("account-vaults-section"));
        sections.push_back(section);
    }

    if (!startedOver && shownSections)
        sections.push_back(new Section({accountRow(t.t("recentActivity"),
                                                   {.onTap =
                                                        [self] {
                                                            if (self) self->push(self->activityPage());
                                                        },
                                                    .key = QStringLiteral("account-activity")})},
                                       Section::Options{}));

    sections.push_back(signOutSection());
    ActionRow::Options deleteLook;
    deleteLook.destructive = true;
    deleteLook.key = QStringLiteral("account-delete");
    sections.push_back(new Section({new ActionRow(
                                       t.t("deleteAccount"),
                                       [self] {
                                           if (self) self->deleteAccount();
                                       },
                                       deleteLook)},
                                   Section::Options{}));
    return sections;
}

QWidget *AccountPage::signOutSection()
{
    const AccountTexts t(_language);
    QPointer<AccountPage> self(this);
    ActionRow::Options look;
    look.key = QStringLiteral("account-sign-out");
    std::function<void()> go;
    if (!_busy && accountFlows().filled())
        go = [self] {
            if (self) self->signOut();
        };
    Section::Options options;
    options.footer = t.t("signOutFooter");
    return new Section({new ActionRow(t.t("signOut"), go, look)}, options);
}

QWidget *AccountPage::activityPage()
{
    const AccountTexts t(_language);
    QPointer<AccountPage> self(this);
    std::vector<QWidget *> content;
    if (AccountSections *shownSections = accountSections().get())
        content.push_back(shownSections->activity(_vault, _language, [self] {
            if (self) self->changePassword();
        }));
    LargePage::Options options;
    options.back = t.t("title");
    auto *page = new LargePage(t.t("recentActivity"), std::move(content), options);
    page->setObjectName(QStringLiteral("account-activity-page"));
    return page;
}

std::vector<QWidget *> AccountPage::againView()
{
    const AccountTexts t(_language);
    const QString email = QString::fromStdString(_previous->email);
    std::vector<QWidget *> sections;
    const auto emailRow = [&] {
        return accountRow(t.t("email"), {.value = email, .chevron = false, .key = QStringLiteral("again-email")});
    };
    if (_previous->replaced) {
        Section::Options look;
        look.header = t.t("label.signedOut");
        look.footer = t.t("replacedFooter");
        auto *section = new Section({emailRow()}, look);
        section->setObjectName(QStringLiteral("account-replaced"));
        sections.push_back(section);
        sections.push_back(signOutSection());
        return sections;
    }
    enrolment::CodeWait &w = wait();
    const bool signedOut = _previous->signedOut;
    Section::Options look;
    look.header = signedOut ? t.t("label.signedOut") : t.t("signInAgainAs", {{QStringLiteral("email"), email}});
    const auto note = enrolment::codeWaitNote(_language, w);
    if (_error) look.footer = *_error;
    else if (note) look.footer = *note;
    else if (!signedOut) look.footer = t.t("signInTo", {{QStringLiteral("email"), email}});
    else if (_vault.sync().wipeRefusedKept()) look.footer = t.t("detail.signedOutWipe");
    else look.footer = t.t("signedOutHere");
    look.footerIsError = _error.has_value() || note.has_value();
    std::vector<QWidget *> rows{emailRow()};
    FieldRow::Options passwordLook;
    passwordLook.placeholder = t.t("required");
    passwordLook.secret = true;
    passwordLook.key = QStringLiteral("again-password");
    QPointer<AccountPage> self(this);
    passwordLook.onSubmitted = [self](const QString &) {
        if (self) self->signInAgain();
    };
    rows.push_back(new FieldRow(
        t.t("password"), _password, [this](const QString &text) { _password = text; }, passwordLook));
    if (_askCode) {
        FieldRow::Options codeLook;
        codeLook.placeholder = t.t("required");
        codeLook.keyboard = FieldRow::Keyboard::number;
        codeLook.key = QStringLiteral("again-totp");
        codeLook.onSubmitted = passwordLook.onSubmitted;
        rows.push_back(new FieldRow(
            t.t("totpCode"), _code, [this](const QString &text) { _code = text.trimmed(); }, codeLook));
    }
    auto *main = new Section(rows, look);
    if (signedOut) main->setObjectName(QStringLiteral("account-signed-out"));
    sections.push_back(main);
    if (_askKey) {
        FieldRow::Options keyLook;
        keyLook.placeholder = QStringLiteral("Q1-");
        keyLook.monospace = true;
        keyLook.key = QStringLiteral("again-key");
        Section::Options keySection;
        keySection.footer = t.t("keyFooter");
        auto *section = new Section(
            {new FieldRow(
                t.t("secretKey"), _secretKey, [this](const QString &text) { _secretKey = text; }, keyLook)},
            keySection);
        section->setObjectName(QStringLiteral("again-key-section"));
        sections.push_back(section);
    }
    std::function<void()> go;
    if (!_busy && w.left() <= 0)
        go = [self] {
            if (self) self->signInAgain();
        };
    _againSubmit = centredAction(againLabel(), go, QStringLiteral("again-submit"), _busy);
    sections.push_back(new Section({_againSubmit.data()}, Section::Options{}));
    sections.push_back(signOutSection());
    return sections;
}

QCoro::Task<void> AccountPage::signInAgain()
{
    if (_busy || !_previous || wait().left() > 0) co_return;
    const std::shared_ptr<bool> alive = _alive;
    _busy = true;
    _error.reset();
    rebuild();
    const QString trimmedKey = _secretKey.trimmed();
    std::optional<QString> key;
    if (_askKey && !trimmedKey.isEmpty()) key = trimmedKey;
    std::optional<QString> code;
    if (!_code.isEmpty()) code = _code;
    const QString password = _password;
    QPointer<vault::SyncService> sync(&_vault.sync());
    std::optional<core::Failure> failure;
    try {
        co_await sync->signInAgain(password, key, code);
        if (key) co_await _api->keepSecretKey();
    } catch (const std::exception &error) {
        failure = core::Failure::of(error);
    }
    if (!*alive) co_return;
    if (failure) {
        const QString refusal = failure->code().value_or(QString());
        static const QStringList codeAsked{QStringLiteral("totp_required"), QStringLiteral("invalid_totp"),
                                           QStringLiteral("otp_invalid"), QStringLiteral("otp_required")};
        static const QStringList keyAsked{QStringLiteral("wrong_login"), QStringLiteral("invalid_proof"),
                                          QStringLiteral("secret_key_other_account"),
                                          QStringLiteral("secret_key_invalid")};
        if (codeAsked.contains(refusal)) _askCode = true;
        if (keyAsked.contains(refusal)) _askKey = true;
        Haptic::error();
        if (!wait().holdOn(*failure)) _error = ::account::errorText(_language, *failure);
    }
    _busy = false;
    rebuild();
}

QCoro::Task<void> AccountPage::twoFactor(bool turnOn)
{
    const std::shared_ptr<bool> alive = _alive;
    QPointer<AccountPage> self(this);
    const QString host = ::account::webSiteHost(_vault.sync());
    const bool changed = co_await PhoneTwoFactorSheet::open(this, turnOn, _api, _language, host);
    if (!changed || !*alive) co_return;
    co_await self->_vault.sync().refreshAccount();
    if (!*alive) co_return;
    PhoneToast::show(self, {AccountTexts(_language).t(turnOn ? "twoFactorIsOn" : "twoFactorIsOff")});
}

QCoro::Task<void> AccountPage::changePassword() { co_await ChangePasswordSheet::open(this, _api, _language); }

QCoro::Task<void> AccountPage::deleteAccount()
{
    const std::shared_ptr<bool> alive = _alive;
    QPointer<AccountPage> self(this);
    const bool deleted = co_await PhoneDeleteAccountSheet::open(this, _vault.sync(), _language);
    if (!deleted || !*alive) co_return;
    // The page closes with the sheet where it was pushed; as a settings page it shows the vault
    // without an account.
    if (auto *navigator = PhoneNavigator::of(self); navigator && navigator->pageIndexOf(self) > 0)
        while (navigator->canPop()) navigator->pop();
}

QCoro::Task<void> AccountPage::signOut()
{
    AccountFlows *flows = accountFlows().get();
    if (_busy || !flows) co_return;
    const std::shared_ptr<bool> alive = _alive;
    _busy = true;
    rebuild();
    try {
        co_await flows->signOut(this, _vault);
    } catch (const std::exception &) { }
    if (!*alive) co_return;
    _busy = false;
    rebuild();
}

QCoro::Task<void> AccountPage::openAccountArea()
{
    // The core's signed-in link is a path on the sync server's site, not an address of its own.
    const QUrl page = co_await teams::sitePageUrl(_vault.sync(), teams::accountAreaPath());
    QDesktopServices::openUrl(page);
}

} // namespace mobile::accountpage
