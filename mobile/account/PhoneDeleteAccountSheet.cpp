#include "mobile/account/PhoneDeleteAccountSheet.h"

#include "app/kit/QvGlyph.h"
#include "data/account/AccountErrors.h"
#include "data/account/AccountTexts.h"
#include "data/vault/SyncService.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"

namespace mobile::accountpage {

using ::account::AccountTexts;

PhoneDeleteAccountSheet::PhoneDeleteAccountSheet(vault::SyncService &sync, QString language, QWidget *parent)
    : AccountSheetFrame(parent), _sync(&sync), _language(std::move(language))
{
    setObjectName(QStringLiteral("delete-account-sheet"));
    rebuild();
}

QCoro::Task<bool> PhoneDeleteAccountSheet::open(QWidget *context, vault::SyncService &sync, QString language)
{
    auto *sheet = new PhoneDeleteAccountSheet(sync, std::move(language));
    const bool deleted = co_await AccountSheetFrame::run(context, sheet);
    co_return deleted;
}

QString PhoneDeleteAccountSheet::confirmTitle() const
{
    QString email;
    if (_sync && _sync->accountStatus()) email = QString::fromStdString(_sync->accountStatus()->email);
    return AccountTexts(_language).t("deleteConfirmTitle", {{QStringLiteral("email"), email}});
}

QCoro::Task<void> PhoneDeleteAccountSheet::submit()
{
    if (_busy || closed()) co_return;
    const AccountTexts t(_language);
    if (_password.isEmpty()) {
        _error = t.t("deleteConfirmHeader");
        rebuild();
        co_return;
    }
    const std::shared_ptr<bool> alive = this->alive();
    std::vector<SheetAction> actions{sheetRow(t.t("deleteAccount"), QStringLiteral("delete"),
                                              QStringLiteral("delete-account-confirm"), std::nullopt, true)};
    const QString title = confirmTitle();
    const QString message = t.t("deleteVaultStays");
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, std::move(actions), title, message);
    if (!*alive || chosen.toString() != QLatin1String("delete") || !_sync) co_return;
    _busy = true;
    _error.reset();
    hold(true);
    rebuild();
    const QString password = _password;
    std::optional<QString> failure;
    try {
        co_await _sync->deleteAccount(password);
    } catch (const std::exception &error) {
        failure = ::account::deleteAccountProblem(_language, core::Failure::of(error));
    }
    if (!*alive) co_return;
    if (!failure) {
        Haptic::success();
        finish(true);
        co_return;
    }
    _busy = false;
    hold(false);
    _error = failure;
    rebuild();
}

void PhoneDeleteAccountSheet::rebuild()
{
    const AccountTexts t(_language);
    SheetBar::Options bar;
    if (!_busy) {
        bar.onCancel = [this] { finish(false); };
        bar.cancelLabel = t.t("cancel");
        bar.cancelKey = QStringLiteral("delete-account-cancel");
    }
    auto *sheetBar = new SheetBar(t.t("deleteAccount"), bar);

    std::vector<QWidget *> sections;
    sections.push_back(
        new Section({explainLine(kit::QvGlyph::history, t.t("deleteIntro"), QStringLiteral("delete-account-intro")),
                     explainLine(kit::QvGlyph::lock, t.t("deleteVaultStays"), QStringLiteral("delete-account-vault"))},
                    Section::Options{}));
    FieldRow::Options look;
    look.placeholder = t.t("required");
    look.secret = true;
    look.key = QStringLiteral("delete-account-password");
    look.onSubmitted = [this](const QString &) {
        if (!_busy) submit();
    };
    auto *password = new FieldRow(
        t.t("vaultPassword"), _password, [this](const QString &text) { _password = text; }, look);
    Section::Options confirm;
    confirm.header = t.t("deleteConfirmHeader");
    if (_error) {
        confirm.footer = *_error;
        confirm.footerIsError = true;
    }
    sections.push_back(new Section({password}, confirm));
    ActionRow::Options submitLook;
    submitLook.destructive = true;
    submitLook.centered = true;
    submitLook.busy = _busy;
    submitLook.key = QStringLiteral("delete-account-submit");
    std::function<void()> go;
    if (!_busy) go = [this] { submit(); };
    sections.push_back(new Section({new ActionRow(t.t("deleteAccount"), go, submitLook)}, Section::Options{}));
    place(sheetBar, std::move(sections));
}

} // namespace mobile::accountpage
