#include "mobile/enrolment/PhoneNewKit.h"

#include "app/sessions/OpenVault.h"
#include "data/account/AccountErrors.h"
#include "data/enrolment/KitTexts.h"
#include "data/vault/SyncService.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/WindowCover.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace enrolment {

namespace {

// The full-window page of the new kit: only the kit view's way on leaves it, and that marks the
// kit seen.
QWidget *newKitPage(const KitInfo &kit, const QString &language, const NewKitServices &services)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("new-kit"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<QWidget> self(page);
    const std::shared_ptr<NewKitApi> api = services.api;
    layout->addWidget(new PhoneKitView(
        kit, KitTexts::of(language),
        [self, api] {
            api->seen();
            if (mobile::WindowCover *cover = self ? mobile::WindowCover::of(self) : nullptr) cover->finish();
        },
        services.save, services.copy));
    return page;
}

KitInfo kitOf(const MadeKit &made, const vault::SyncService &sync)
{
    KitInfo kit;
    kit.secretKey = made.secretKey;
    kit.recoveryCode = made.recoveryCode;
    if (const auto &status = sync.accountStatus(); sync.linked() && status) {
        kit.email = QString::fromStdString(status->email);
        kit.server = sync.serverUrl();
    }
    return kit;
}

} // namespace

// --- the sheet -----------------------------------------------------------------------------------

PhoneNewKitSheet::PhoneNewKitSheet(app::OpenVault &vault, QString language, NewKitServices services, QWidget *parent)
    : AccountSheetFrame(parent), _vault(vault), _language(std::move(language)), _services(std::move(services))
{
    setObjectName(QStringLiteral("kit-new-sheet"));
    rebuild();
}

QCoro::Task<std::optional<KitInfo>> PhoneNewKitSheet::open(QWidget *context, app::OpenVault &vault, QString language,
                                                           NewKitServices services)
{
    auto *sheet = new PhoneNewKitSheet(vault, std::move(language), std::move(services));
    const std::shared_ptr<std::optional<KitInfo>> kit = sheet->_kit;
    QPointer<PhoneNewKitSheet> shown(sheet);
    auto running = AccountSheetFrame::run(context, sheet);
    // The open sheet took the focus for its keys; the password takes it from there.
    if (auto *row = shown ? shown->findChild<mobile::FieldRow *>(QStringLiteral("kit-new-password")) : nullptr)
        row->field()->setFocus(Qt::OtherFocusReason);
    const bool made = co_await std::move(running);
    std::optional<KitInfo> result;
    if (made) result = *kit;
    co_return result;
}

void PhoneNewKitSheet::cancel()
{
    if (!_busy) finish(false);
}

QCoro::Task<void> PhoneNewKitSheet::create()
{
    if (_busy || closed()) co_return;
    const NewKitTexts t(_language);
    if (_password.isEmpty()) {
        _error = t.t("required");
        rebuild();
        co_return;
    }
    const std::shared_ptr<bool> alive = this->alive();
    const std::shared_ptr<NewKitApi> api = _services.api;
    _busy = true;
    _error.reset();
    hold(true);
    rebuild();
    if (_services.owner) {
        const QString reason = t.t("ownerReason"), cancelLabel = t.t("cancel");
        auto asking = _services.owner(reason, cancelLabel);
        const OwnerCheck answer = co_await std::move(asking);
        if (!*alive) co_return;
        if (answer == OwnerCheck::cancelled) {
            _busy = false;
            hold(false);
            rebuild();
            co_return;
        }
    }
    const QString password = _password;
    std::optional<MadeKit> made;
    std::optional<QString> failure;
    try {
        auto making = api->create(password);
        made = co_await std::move(making);
        auto keeping = api->keep();
        co_await std::move(keeping);
    } catch (const std::exception &error) {
        failure = ::account::errorText(_language, error);
    }
    if (!*alive) co_return;
    if (failure) {
        mobile::Haptic::error();
        _busy = false;
        hold(false);
        _error = failure;
        rebuild();
        co_return;
    }
    mobile::Haptic::success();
    *_kit = kitOf(*made, _vault.sync());
    _busy = false;
    finish(true);
}

void PhoneNewKitSheet::rebuild()
{
    const NewKitTexts t(_language);
    QPointer<PhoneNewKitSheet> self(this);
    mobile::SheetBar::Options bar;
    bar.onCancel = [self] {
        if (self) self->cancel();
    };
    bar.cancelLabel = t.t("cancel");
    bar.cancelKey = QStringLiteral("kit-new-cancel");
    bar.onDone = [self] {
        if (self) self->create();
    };
    bar.doneLabel = t.t("create");
    bar.doneKey = QStringLiteral("kit-new-create");
    auto *sheetBar = new mobile::SheetBar(t.t("newKit"), bar);
    sheetBar->cancelButton()->setEnabled(!_busy);
    sheetBar->doneButton()->setEnabled(!_busy);

    mobile::FieldRow::Options look;
    look.placeholder = t.t("required");
    look.secret = true;
    look.key = QStringLiteral("kit-new-password");
    look.autofocus = !_built;
    look.onSubmitted = [self](const QString &) {
        if (self && !self->_busy) self->create();
    };
    auto *field = new mobile::FieldRow(
        t.t("vaultPassword"), _password,
        [self](const QString &text) {
            if (self) self->_password = text;
        },
        look);
    mobile::Section::Options options;
    if (_error) {
        options.footer = *_error;
        options.footerIsError = true;
    } else {
        options.footer = t.t("sheetFooter");
    }
    std::vector<QWidget *> sections{new mobile::Section({field}, options)};
    if (_busy) sections.push_back(mobile::accountpage::busyMark());
    place(sheetBar, std::move(sections));
    _built = true;
}

// --- the flow ------------------------------------------------------------------------------------

QCoro::Task<void> createNewKit(QWidget *context, app::OpenVault &vault, QString language, NewKitServices services)
{
    QPointer<QWidget> guard(context);
    const NewKitServices shown = services;
    auto opening = PhoneNewKitSheet::open(context, vault, language, std::move(services));
    const std::optional<KitInfo> kit = co_await std::move(opening);
    // A kit the person did not see stays unseen in the core, which shows it at the next opening.
    if (!kit || !guard) co_return;
    mobile::WindowCover *cover = mobile::WindowCover::open(guard->window(), newKitPage(*kit, language, shown));
    if (!cover) co_return;
    co_await qCoro(cover, &mobile::WindowCover::finished);
}

// --- the page ------------------------------------------------------------------------------------

PhoneRecoveryKitPage::PhoneRecoveryKitPage(app::OpenVault &vault, QString language, NewKitServices services,
                                           QWidget *parent)
    : QWidget(parent), _vault(vault), _language(std::move(language)), _services(std::move(services))
{
    setObjectName(QStringLiteral("recovery-kit-page"));
    const NewKitTexts t(_language);
    QPointer<PhoneRecoveryKitPage> self(this);
    mobile::ActionRow::Options look;
    look.key = QStringLiteral("kit-new");
    auto *row = new mobile::ActionRow(
        t.t("newKit"),
        [self] {
            if (self) createNewKit(self, self->_vault, self->_language, self->_services);
        },
        look);
    mobile::Section::Options section;
    section.footer = t.t("pageFooter");
    mobile::LargePage::Options options;
    options.back = t.t("back");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new mobile::LargePage(t.t("title"), {new mobile::Section({row}, section)}, options));
}

} // namespace enrolment
