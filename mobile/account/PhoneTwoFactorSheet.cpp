#include "mobile/account/PhoneTwoFactorSheet.h"

#include "app/enrolment/service/SecretClipboard.h"
#include "data/account/AccountErrors.h"
#include "data/account/AccountTexts.h"
#include "data/enrolment/CodeWait.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"

#include <QVBoxLayout>

namespace mobile::accountpage {

using ::account::AccountTexts;

PhoneTwoFactorSheet::PhoneTwoFactorSheet(bool turnOn, std::shared_ptr<::account::AccountApi> api, QString language,
                                         QString host, QWidget *parent)
    : AccountSheetFrame(parent), _turnOn(turnOn), _api(std::move(api)), _language(std::move(language)),
      _host(std::move(host)),
      _waits(std::make_unique<enrolment::CodeWaitHost>([this] { waitTicked(); }, [this] { rebuild(); }))
{
    setObjectName(QStringLiteral("totp-sheet"));
    rebuild();
    if (_turnOn) prepare();
}

PhoneTwoFactorSheet::~PhoneTwoFactorSheet() = default;

QCoro::Task<bool> PhoneTwoFactorSheet::open(QWidget *context, bool turnOn, std::shared_ptr<::account::AccountApi> api,
                                            QString language, QString host)
{
    auto *sheet = new PhoneTwoFactorSheet(turnOn, std::move(api), std::move(language), std::move(host));
    const bool changed = co_await AccountSheetFrame::run(context, sheet);
    co_return changed;
}

enrolment::CodeWait &PhoneTwoFactorSheet::wait()
{
    if (!_wait) _wait = _waits->codeWait();
    return *_wait;
}

QCoro::Task<void> PhoneTwoFactorSheet::prepare()
{
    const std::shared_ptr<bool> alive = this->alive();
    _loading = true;
    hold(true);
    rebuild();
    std::optional<wire::TotpSetupInfo> setup;
    std::optional<QString> failure;
    try {
        setup = co_await _api->totpSetup();
    } catch (const std::exception &error) {
        failure = ::account::errorText(_language, error);
    }
    if (!*alive) co_return;
    _setup = std::move(setup);
    _error = std::move(failure);
    _loading = false;
    hold(false);
    rebuild();
}

// Each second of a wait changes its count alone: the fields keep their widgets, and with them the
// focus and the cursor of what is being typed.
void PhoneTwoFactorSheet::waitTicked()
{
    if (_waitFooter) _waitFooter->setText(waitFooter());
}

QString PhoneTwoFactorSheet::waitFooter()
{
    const enrolment::CodeWait &w = wait();
    QStringList parts;
    if (const auto note = enrolment::codeWaitNote(_language, w)) parts << *note;
    parts << enrolment::codeButtonLabel(_language, w, QString());
    return parts.join(QLatin1Char(' '));
}

bool PhoneTwoFactorSheet::canSubmit() { return !_loading && ready() && wait().left() <= 0 && !closed(); }

QCoro::Task<void> PhoneTwoFactorSheet::submit()
{
    if (!canSubmit()) co_return;
    const std::shared_ptr<bool> alive = this->alive();
    _loading = true;
    _error.reset();
    hold(true);
    rebuild();
    QString code = _code;
    code.remove(QLatin1Char(' '));
    const QString password = _password;
    std::optional<core::Failure> failure;
    try {
        co_await _api->totpChange(password, code, _turnOn);
    } catch (const std::exception &error) {
        failure = core::Failure::of(error);
    }
    if (!*alive) co_return;
    if (!failure) {
        Haptic::success();
        finish(true);
        co_return;
    }
    _loading = false;
    hold(false);
    if (!wait().holdOn(*failure)) _error = ::account::errorText(_language, *failure);
    rebuild();
}

void PhoneTwoFactorSheet::rebuild()
{
    _waitFooter = nullptr;
    const AccountTexts t(_language);
    SheetBar::Options bar;
    if (!_loading) {
        bar.onCancel = [this] { finish(false); };
        bar.cancelLabel = t.t("cancel");
        bar.cancelKey = QStringLiteral("totp-cancel");
    }
    bar.doneLabel = _turnOn ? t.t("on") : t.t("off");
    bar.doneKey = QStringLiteral("totp-submit");
    if (canSubmit()) bar.onDone = [this] { submit(); };
    auto *sheetBar = new SheetBar(t.t("twoFactor"), bar);

    std::vector<QWidget *> sections;
    if (_turnOn) {
        auto *why = new QWidget;
        why->setObjectName(QStringLiteral("totp-why"));
        auto *box = new QVBoxLayout(why);
        box->setContentsMargins(32, 16, 32, 4);
        box->addWidget(new TextBlock(t.twoFactorWhy(_host), Ws::footnote, Ws::secondary, 8));
        sections.push_back(why);
    }
    if (_setup) {
        auto *row = new QWidget;
        auto *line = new QVBoxLayout(row);
        line->setContentsMargins(16, 12, 16, 0);
        line->setSpacing(4);
        auto *secret = setupKeyText(QString::fromStdString(_setup->setupKey));
        line->addWidget(secret);
        ActionRow::Options copyLook;
        copyLook.key = QStringLiteral("totp-copy");
        const QString key = QString::fromStdString(_setup->setupKey);
        auto *copy = new ActionRow(
            t.t("copy"),
            [this, key] {
                enrolment::SecretClipboard::copySecret(key);
                Haptic::success();
                PhoneToast::show(this, {AccountTexts(_language).t("copied")});
            },
            copyLook);
        line->addWidget(copy);
        Section::Options options;
        options.header = t.t("setupKey");
        options.footer = t.t("setupFooter");
        sections.push_back(new Section({row}, options));
    }
    if (ready()) {
        Section::Options options;
        options.header = _turnOn ? t.t("turnOn") : t.t("turnOff");
        enrolment::CodeWait &w = wait();
        if (_error) {
            options.footer = *_error;
            options.footerIsError = true;
        } else if (w.left() > 0) {
            options.footer = waitFooter();
            options.footerIsError = w.asked();
        } else if (!_turnOn) {
            options.footer = t.t("turnOffFooter");
        }
        FieldRow::Options codeLook;
        codeLook.placeholder = t.t("required");
        codeLook.keyboard = FieldRow::Keyboard::number;
        codeLook.monospace = true;
        codeLook.autofocus = !_turnOn && !_focused;
        _focused = true;
        codeLook.key = QStringLiteral("totp-code");
        auto *code = new FieldRow(
            t.t("totpCode"), _code, [this](const QString &text) { _code = text.trimmed(); }, codeLook);
        FieldRow::Options passwordLook;
        passwordLook.placeholder = t.t("required");
        passwordLook.secret = true;
        passwordLook.key = QStringLiteral("totp-password");
        passwordLook.onSubmitted = [this](const QString &) { submit(); };
        auto *password = new FieldRow(
            t.t("password"), _password, [this](const QString &text) { _password = text; }, passwordLook);
        auto *section = new Section({code, password}, options);
        _waitFooter = !_error && w.left() > 0 ? qobject_cast<TextBlock *>(section->footer()) : nullptr;
        sections.push_back(section);
    } else if (_error) {
        Section::Options options;
        options.footer = *_error;
        options.footerIsError = true;
        sections.push_back(new Section({}, options));
    }
    if (_loading) sections.push_back(busyMark());
    place(sheetBar, std::move(sections));
}

} // namespace mobile::accountpage
