#include "mobile/enrolment/SecureAccountPage.h"

#include "app/sessions/OpenVault.h"
#include "data/account/AccountApi.h"
#include "data/account/AccountErrors.h"
#include "data/account/AccountTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "mobile/account/AccountSheetFrame.h"
#include "mobile/account/PhoneTwoFactorSheet.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/NoticePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetHolds.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace enrolment {

namespace {

// The lines are sentences: never cut.
constexpr int kMostLines = 20;

// The small accent dot in front of each line.
class LineDot final : public QWidget {
public:
    LineDot() { setFixedSize(14, 20); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(mobile::Ws::accent.resolve(this));
        p.drawEllipse(QPointF(3, 10), 3, 3);
    }
};

// An optional lead text, then each text as a line with a dot in front.
QWidget *lines(const QString &key, const QString &lead, const QStringList &texts)
{
    auto *box = new QWidget;
    box->setObjectName(key);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(20, 4, 20, 12);
    column->setSpacing(8);
    if (!lead.isEmpty())
        column->addWidget(new mobile::TextBlock(lead, mobile::Ws::body, mobile::Ws::label, kMostLines));
    for (const QString &text : texts) {
        auto *line = new QHBoxLayout;
        line->setSpacing(4);
        line->addWidget(new LineDot, 0, Qt::AlignTop);
        line->addWidget(new mobile::TextBlock(text, mobile::Ws::subhead, mobile::Ws::secondary, kMostLines), 1);
        column->addLayout(line);
    }
    return box;
}

mobile::LargePage *pageOf(const QString &title, QWidget *content, mobile::LargePage::Options options)
{
    return new mobile::LargePage(title, {content}, std::move(options));
}

QWidget *columnHost(QVBoxLayout *&column)
{
    auto *content = new QWidget;
    column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return content;
}

void replaceAll(QVBoxLayout *column, const std::vector<QWidget *> &parts)
{
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    for (QWidget *part : parts) column->addWidget(part);
}

} // namespace

// --- the page ------------------------------------------------------------------------------------

SecureAccountPage::SecureAccountPage(app::OpenVault &vault, QString language, SecureAccountServices services,
                                     QWidget *parent)
    : QWidget(parent), _vault(vault), _language(std::move(language)), _services(std::move(services))
{
    setObjectName(QStringLiteral("secure-account-page"));
    const SecureAccountTexts t(_language);
    mobile::LargePage::Options options;
    options.back = t.t("back");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pageOf(t.t("title"), columnHost(_column), options));
    _hold = new mobile::SheetHold(this);
    rebuild();
}

SecureAccountPage::~SecureAccountPage() { *_alive = false; }

void SecureAccountPage::rebuild()
{
    const SecureAccountTexts t(_language);
    QPointer<SecureAccountPage> self(this);
    const bool again = _services.api->pending() == SecureAccountApi::didNotFinish;
    std::vector<QWidget *> parts;
    parts.push_back(lines(QStringLiteral("secure-account-what"), t.t(again ? "leadAgain" : "lead"),
                          {t.t("whatPassword"), t.t("whatDevices"), t.t("whatWebsite"), t.t("whatShared")}));
    const auto field = [&](const char *label, QString &value, const char *key, bool last) {
        mobile::FieldRow::Options look;
        look.placeholder = t.t("required");
        look.secret = true;
        look.key = QLatin1String(key);
        look.autofocus = !_built && !last && QLatin1String(key) == QLatin1String("secure-old");
        if (last)
            look.onSubmitted = [self](const QString &) {
                if (self && !self->_busy) self->secure();
            };
        else
            look.onSubmitted = [self](const QString &) {
                if (self) self->focusNextChild();
            };
        return new mobile::FieldRow(
            t.t(label), value, [&value](const QString &text) { value = text; }, look);
    };
    mobile::Section::Options form;
    if (_error) {
        form.footer = *_error;
        form.footerIsError = true;
    }
    parts.push_back(new mobile::Section({field("currentPassword", _current, "secure-old", false),
                                         field("newPassword", _new, "secure-new", false),
                                         field("repeatPassword", _repeat, "secure-repeat", true)},
                                        form));
    mobile::PhoneButton::Options go;
    go.busy = _busy;
    go.key = QStringLiteral("secure-account-go");
    auto *button = new mobile::PhoneButton(
        t.t("title"),
        [self] {
            if (self) self->secure();
        },
        go);
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(16, 8, 16, 8);
    row->addWidget(button);
    parts.push_back(holder);
    mobile::accountpage::keepingFocus(this, [&] { replaceAll(_column, parts); });
    _hold->set(_busy);
    _built = true;
}

QCoro::Task<void> SecureAccountPage::secure()
{
    if (_busy) co_return;
    const SecureAccountTexts t(_language);
    if (_current.isEmpty() || _new.isEmpty()) {
        _error = t.t("required");
        rebuild();
        co_return;
    }
    if (_new != _repeat) {
        _error = t.t("differ");
        rebuild();
        co_return;
    }
    const std::shared_ptr<bool> alive = _alive;
    _busy = true;
    _error.reset();
    rebuild();
    if (_services.owner) {
        auto asking = _services.owner(t.t("ownerReason"), t.t("cancel"));
        const OwnerCheck answer = co_await std::move(asking);
        if (!*alive) co_return;
        if (answer == OwnerCheck::cancelled) {
            _busy = false;
            rebuild();
            co_return;
        }
    }
    const QString current = _current, replacement = _new;
    std::optional<wire::SecureAccountResult> result;
    std::optional<QString> failure;
    try {
        auto run = _services.api->secure(current, replacement);
        result = co_await std::move(run);
    } catch (const std::exception &error) {
        failure = ::account::errorText(_language, error);
    }
    if (!*alive) co_return;
    if (failure) {
        mobile::Haptic::error();
        _busy = false;
        _error = failure;
        rebuild();
        co_return;
    }
    mobile::Haptic::success();
    _vault.sync().refreshAccount();
    _busy = false;
    _hold->set(false);
    auto *done = new SecureAccountDonePage(_vault, _language, *result, _services);
    if (mobile::PhoneNavigator *navigator = mobile::PhoneNavigator::of(this)) {
        // The done page takes this page's place; this one goes once its run has returned.
        navigator->push(done);
        navigator->removeWidget(this);
        deleteLater();
    } else {
        delete done;
    }
}

// --- the done page -------------------------------------------------------------------------------

SecureAccountDonePage::SecureAccountDonePage(app::OpenVault &vault, QString language, wire::SecureAccountResult result,
                                             SecureAccountServices services, QWidget *parent)
    : QWidget(parent), _vault(vault), _language(std::move(language)), _result(result), _services(std::move(services)),
      _pending(int(result.pending))
{
    setObjectName(QStringLiteral("secure-account-done"));
    const SecureAccountTexts t(_language);
    QPointer<SecureAccountDonePage> self(this);
    mobile::LargePage::Options options;
    // No back control: only "Done" leaves.
    auto *none = new QWidget;
    none->setFixedSize(44, 44);
    options.leading = none;
    options.trailing = new mobile::BarText(
        t.t("done"),
        [self] {
            if (!self) return;
            if (mobile::PhoneNavigator *navigator = mobile::PhoneNavigator::of(self);
                navigator && navigator->top() == self)
                navigator->pop();
        },
        true, QStringLiteral("secure-done-close"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pageOf(t.t("doneTitle"), columnHost(_column), options));
    connect(&_vault.sync(), &vault::SyncService::changed, this, &SecureAccountDonePage::rebuild);
    connect(&_vault.data(), &vault::AppData::updated, this, &SecureAccountDonePage::rebuild);
    rebuild();
}

SecureAccountDonePage::~SecureAccountDonePage() { *_alive = false; }

void SecureAccountDonePage::rebuild()
{
    const SecureAccountTexts t(_language);
    QPointer<SecureAccountDonePage> self(this);
    std::vector<QWidget *> parts;
    parts.push_back(lines(QStringLiteral("secure-done-what"), {}, t.doneLines(_result)));
    if (_pending > 0) {
        mobile::ActionRow::Options look;
        look.busy = _retrying;
        look.key = QStringLiteral("secure-vaults-retry");
        std::function<void()> go;
        if (!_retrying)
            go = [self] {
                if (self) self->retry();
            };
        mobile::Section::Options section;
        section.footer = t.t("vaultsWaiting");
        section.footerIsError = true;
        parts.push_back(new mobile::Section({new mobile::ActionRow(t.t("retry"), go, look)}, section));
    }
    std::vector<QWidget *> steps;
    // A new kit is offered only where the page was given a way to make one.
    if (_services.newKit) {
        mobile::ValueRow::Options kit;
        kit.subtitle = t.t("nextKitDetail");
        kit.key = QStringLiteral("secure-next-kit");
        kit.onTap = [self] {
            if (self) self->_services.newKit(self);
        };
        steps.push_back(new mobile::ValueRow(t.t("nextKit"), kit));
    }
    mobile::ValueRow::Options servers;
    servers.subtitle = t.serversDetail(_vault.data());
    servers.key = QStringLiteral("secure-next-servers");
    if (_services.keysPage)
        servers.onTap = [self] {
            if (!self) return;
            if (mobile::PhoneNavigator *navigator = mobile::PhoneNavigator::of(self))
                if (QWidget *page = self->_services.keysPage()) navigator->push(page);
        };
    else servers.chevron = false;
    steps.push_back(new mobile::ValueRow(t.t("nextServers"), servers));
    mobile::ValueRow::Options email;
    email.subtitle = t.t("nextEmailDetail");
    email.key = QStringLiteral("secure-next-email");
    email.chevron = false;
    steps.push_back(new mobile::ValueRow(t.t("nextEmail"), email));
    const auto &status = _vault.sync().accountStatus();
    if (!(status && status->twoFactor)) {
        mobile::ValueRow::Options two;
        two.subtitle = t.t("next2faDetail");
        two.key = QStringLiteral("secure-next-2fa");
        two.onTap = [self] {
            if (self) self->turnOnTwoFactor();
        };
        steps.push_back(new mobile::ValueRow(t.t("next2fa"), two));
    }
    mobile::Section::Options next;
    next.header = t.t("nextSteps");
    parts.push_back(new mobile::Section(steps, next));
    mobile::Section::Options limits;
    limits.header = t.t("limits");
    limits.footer = t.t("limitsFooter");
    auto *cannot = new mobile::Section({}, limits);
    cannot->setObjectName(QStringLiteral("secure-done-limits"));
    parts.push_back(cannot);
    replaceAll(_column, parts);
}

QCoro::Task<void> SecureAccountDonePage::retry()
{
    if (_retrying) co_return;
    const std::shared_ptr<bool> alive = _alive;
    _retrying = true;
    rebuild();
    std::optional<int> left;
    try {
        auto again = _services.api->finish();
        left = int(co_await std::move(again));
    } catch (const std::exception &) { }
    if (!*alive) co_return;
    if (left) _pending = *left;
    _retrying = false;
    rebuild();
}

QCoro::Task<void> SecureAccountDonePage::turnOnTwoFactor()
{
    const std::shared_ptr<bool> alive = _alive;
    QPointer<vault::SyncService> sync(&_vault.sync());
    const QString host = ::account::webSiteHost(_vault.sync());
    auto api = _services.account ? _services.account : ::account::AccountApi::core();
    auto sheet = mobile::accountpage::PhoneTwoFactorSheet::open(this, true, api, _language, host);
    const bool changed = co_await std::move(sheet);
    if (!changed || !*alive || !sync) co_return;
    co_await sync->refreshAccount();
}

void openSecureAccount(QWidget *context, app::OpenVault &vault, QString language, SecureAccountServices services)
{
    mobile::PhoneNavigator *navigator = context ? mobile::PhoneNavigator::of(context) : nullptr;
    if (!navigator) return;
    navigator->push(new SecureAccountPage(vault, std::move(language), std::move(services)));
}

} // namespace enrolment
