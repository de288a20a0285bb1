#include "mobile/account/ChangePasswordSheet.h"

#include "data/account/AccountErrors.h"
#include "data/account/AccountTexts.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"

#include <QLineEdit>

namespace mobile::accountpage {

using ::account::AccountTexts;

ChangePasswordSheet::ChangePasswordSheet(std::shared_ptr<::account::AccountApi> api, QString language, QWidget *parent)
    : AccountSheetFrame(parent), _api(std::move(api)), _language(std::move(language))
{
    setObjectName(QStringLiteral("password-sheet"));
    rebuild();
}

QCoro::Task<void> ChangePasswordSheet::open(QWidget *context, std::shared_ptr<::account::AccountApi> api,
                                            QString language)
{
    auto *sheet = new ChangePasswordSheet(std::move(api), std::move(language));
    co_await AccountSheetFrame::run(context, sheet);
}

QCoro::Task<void> ChangePasswordSheet::change()
{
    if (_busy || closed()) co_return;
    if (_new != _repeat) {
        _error = AccountTexts(_language).t("passwordsDiffer");
        rebuild();
        co_return;
    }
    const std::shared_ptr<bool> alive = this->alive();
    _busy = true;
    _error.reset();
    hold(true);
    rebuild();
    const QString current = _current;
    const QString replacement = _new;
    std::optional<QString> failure;
    try {
        co_await _api->changePassword(current, replacement);
    } catch (const std::exception &error) {
        failure = ::account::errorText(_language, error);
    }
    if (!*alive) co_return;
    if (!failure) {
        Haptic::success();
        PhoneToast::show(this, {AccountTexts(_language).t("passwordChanged")});
        finish(true);
        co_return;
    }
    _busy = false;
    hold(false);
    _error = failure;
    rebuild();
}

void ChangePasswordSheet::rebuild()
{
    const AccountTexts t(_language);
    SheetBar::Options bar;
    if (!_busy) {
        bar.onCancel = [this] { finish(false); };
        bar.cancelLabel = t.t("cancel");
        bar.cancelKey = QStringLiteral("password-cancel");
        bar.onDone = [this] { change(); };
    }
    bar.doneLabel = t.t("changePassword");
    bar.doneKey = QStringLiteral("password-change");
    auto *sheetBar = new SheetBar(t.t("changePassword"), bar);

    const auto field = [&](const char *label, QString &value, const char *key, bool last) {
        FieldRow::Options look;
        look.placeholder = t.t("required");
        look.secret = true;
        look.key = QLatin1String(key);
        look.autofocus = !_built && QLatin1String(key) == QLatin1String("password-old");
        if (last)
            look.onSubmitted = [this](const QString &) {
                if (!_busy) change();
            };
        else look.onSubmitted = [this](const QString &) { focusNextChild(); };
        return new FieldRow(
            t.t(label), value, [&value](const QString &text) { value = text; }, look);
    };
    Section::Options options;
    if (_error) {
        options.footer = *_error;
        options.footerIsError = true;
    } else {
        options.footer = t.t("passwordFooter");
    }
    std::vector<QWidget *> sections{new Section({field("currentPassword", _current, "password-old", false),
                                                 field("newPassword", _new, "password-new", false),
                                                 field("repeatPassword", _repeat, "password-repeat", true)},
                                                options)};
    if (_busy) sections.push_back(busyMark());
    place(sheetBar, std::move(sections));
    _built = true;
}

} // namespace mobile::accountpage
