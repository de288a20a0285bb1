#include "app/teams/WorkgroupActions.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sessions/LockState.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/sharing/views/ShareQuestions.h"
#include "app/shell/DetachedWindow.h"
#include "app/shell/WindowManager.h"
#include "app/shell/WindowManagerChannel.h"
#include "app/workspace/TabBar.h"
#include "data/sharing/ShareHost.h"
#include "data/teams/WorkgroupTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/Workgroup.h"
#include "terminal/session/TerminalSession.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace teams {

namespace {

void say(QWidget *context, const QString &text)
{
    if (context && context->window()) kit::showToast(context->window(), text);
}

// The desktop's window manager over the service's tabs, none without several windows.
shell::WindowManager *windowsOf(WorkgroupService &service) { return shell::WindowManager::of(service.tabs()); }

std::shared_ptr<app::TerminalTab> heldTab(app::SessionTabs &tabs, const app::TerminalTab *tab)
{
    for (const auto &held : tabs.allTabs())
        if (held.get() == tab) return held;
    return nullptr;
}

} // namespace

QCoro::Task<Unsaved> askUnsaved(QWidget *context, QString label, QString language)
{
    const WorkgroupTexts t(language);
    auto *cancel = new kit::FlatButton(t.t("cancel"), nullptr);
    cancel->setObjectName(QStringLiteral("workgroup-cancel"));
    auto *discard = new kit::FlatButton(t.t("dontSave"), nullptr);
    discard->setObjectName(QStringLiteral("workgroup-discard"));
    auto *save = new kit::PrimaryButton(t.t("save"), nullptr);
    save->setObjectName(QStringLiteral("workgroup-save-now"));
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, int(Unsaved::cancel)); });
    discard->setOnPressed([discard] { kit::closeDialogWith(discard, int(Unsaved::discard)); });
    save->setOnPressed([save] { kit::closeDialogWith(save, int(Unsaved::save)); });
    const QString text = t.t("unsavedText", {{QStringLiteral("label"), label}});
    auto *card = new kit::DialogCard(t.t("unsavedTitle"), kit::dialogMessage(text, 420), {cancel, discard, save});
    card->setObjectName(QStringLiteral("workgroup-unsaved"));
    const kit::ModalOptions options;
    const std::optional<QVariant> answer = co_await kit::openDialog(context, card, options);
    if (!answer || !answer->canConvert<int>()) co_return Unsaved::cancel;
    const int chosen = answer->toInt();
    co_return chosen == int(Unsaved::save) ? Unsaved::save
        : chosen == int(Unsaved::discard)  ? Unsaved::discard
                                           : Unsaved::cancel;
}

QCoro::Task<std::optional<QString>> askWorkgroupName(QWidget *context, QString language)
{
    const WorkgroupTexts t(language);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    kit::Field::Options fieldOptions;
    fieldOptions.label = t.t("name");
    fieldOptions.autofocus = true;
    auto *field = new kit::Field(fieldOptions);
    field->setObjectName(QStringLiteral("workgroup-name"));
    field->setFixedWidth(380);
    column->addWidget(field);
    column->addWidget(kit::dialogMessage(t.t("nameNote"), 380));
    auto *cancel = new kit::FlatButton(t.t("cancel"), nullptr);
    cancel->setObjectName(QStringLiteral("workgroup-name-cancel"));
    auto *save = new kit::PrimaryButton(t.t("save"), nullptr);
    save->setObjectName(QStringLiteral("workgroup-name-save"));
    // The kit's buttons are enabled while they have an action: Save gets one with a name only.
    auto *name = new QString;
    QObject::connect(field, &QObject::destroyed, [name] { delete name; });
    QObject::connect(field, &kit::Field::changed, field, [name, save](const QString &text) {
        *name = text.trimmed();
        if (name->isEmpty()) save->setOnPressed(nullptr);
        else save->setOnPressed([save, name] { kit::closeDialogWith(save, *name); });
    });
    QObject::connect(field, &kit::Field::submitted, field, [field](const QString &text) {
        if (!text.trimmed().isEmpty()) kit::closeDialogWith(field, text.trimmed());
    });
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, QVariant()); });
    auto *card = new kit::DialogCard(t.t("saveAsTitle"), box, {cancel, save});
    card->setObjectName(QStringLiteral("workgroup-name-dialog"));
    const kit::ModalOptions options;
    const std::optional<QVariant> answer = co_await kit::openDialog(context, card, options);
    if (!answer || answer->typeId() != QMetaType::QString) co_return std::nullopt;
    const QString given = answer->toString().trimmed();
    if (given.isEmpty()) co_return std::nullopt;
    co_return given;
}

QCoro::Task<bool> settleUnsaved(QWidget *context, WorkgroupService &service, WorkgroupService::Open workgroup)
{
    QPointer<WorkgroupService> self(&service);
    QPointer<QWidget> where(context);
    const bool dirty = co_await service.isDirty(workgroup);
    if (!self || !dirty || !where) co_return true;
    const QString label = workgroup->label().isEmpty() ? WorkgroupTexts(service.language()).newWorkgroup()
                                                       : workgroup->label();
    const QString language = service.language();
    const Unsaved answer = co_await askUnsaved(context, label, language);
    if (!self) co_return false;
    switch (answer) {
    case Unsaved::save:
        if (!where) co_return false;
        co_return co_await saveWorkgroupAsking(context, service, workgroup);
    case Unsaved::discard:
        co_return true;
    case Unsaved::cancel:
        break;
    }
    co_return false;
}

QCoro::Task<bool> saveWorkgroupAsking(QWidget *context, WorkgroupService &service, WorkgroupService::Open workgroup)
{
    QPointer<WorkgroupService> self(&service);
    QString label = workgroup->label();
    if (label.isEmpty()) {
        const QString language = service.language();
        const std::optional<QString> name = co_await askWorkgroupName(context, language);
        if (!self || !name) co_return false;
        label = *name;
    }
    co_await service.save(workgroup, label);
    co_return true;
}

QCoro::Task<void> saveTabAsWorkgroup(QWidget *context, WorkgroupService &service, app::TerminalTab *tab)
{
    if (!tab || !heldTab(service.tabs(), tab)) co_return;
    QPointer<WorkgroupService> self(&service);
    WorkgroupService::Open workgroup = service.shared(service.of(*tab));
    if (!workgroup) workgroup = service.adopt(*tab);
    co_await saveWorkgroupAsking(context, service, workgroup);
    if (self) service.notify();
}

QCoro::Task<std::optional<vault::SavedFrame>> dropFrameAt(QWidget *context, QPoint p)
{
    shell::WindowManager *windows = shell::WindowManager::current();
    if (!windows || !context) co_return std::nullopt;
    const int64_t handle = windows->handleOfView(context);
    const std::optional<shell::ChannelFrame> content = co_await windows->channel().contentFrameOf(handle);
    if (!content || !content->x || !content->y) co_return std::nullopt;
    vault::SavedFrame frame;
    frame.x = *content->x + p.x();
    frame.y = *content->y + p.y();
    frame.w = 900;
    frame.h = 560;
    co_return frame;
}

namespace {

// The tab strip's save button of a tab's open workgroup that was never saved or changed since.
class SaveInTabBar final : public workspace::TabWorkgroupSave {
public:
    std::optional<workspace::WorkgroupSave> offer(app::SessionTabs &tabs, app::TerminalTab &tab) override
    {
        WorkgroupService *service = WorkgroupService::of(tabs);
        if (!service) return std::nullopt;
        const WorkgroupService::Open open = service->shared(service->of(tab));
        if (!open || (open->saved && !open->touched)) return std::nullopt;
        QPointer<WorkgroupService> self(service);
        std::weak_ptr<OpenWorkgroup> weak = open;
        workspace::WorkgroupSave offer;
        offer.savedBefore = bool(open->saved);
        offer.save = [self, weak](QWidget *context) {
            if (auto held = weak.lock(); held && self) saveWorkgroupAsking(context, *self, held);
        };
        return offer;
    }
};

} // namespace

void offerSavingInTabBar() { workspace::tabWorkgroupSave().provide<SaveInTabBar>(); }

QCoro::Task<void> openWorkgroupAsking(QWidget *context, WorkgroupService &service,
                                      std::shared_ptr<vault::Workgroup> workgroup)
{
    if (!workgroup) co_return;
    QPointer<WorkgroupService> self(&service);
    QPointer<QWidget> where(context);
    const WorkgroupTexts t(service.language());
    if (const WorkgroupService::Open open = service.openOf(*workgroup)) {
        const auto tabs = open->liveTabs();
        if (!tabs.empty()) {
            app::TerminalTab *first = tabs.front().get();
            shell::WindowManager *windows = windowsOf(service);
            if (windows && windows->windowOf(first)) {
                windows->showTab(first);
            } else {
                const auto &main = service.tabs().tabs();
                const auto at = std::find(main.begin(), main.end(), tabs.front());
                if (at != main.end()) service.tabs().showTab(int(at - main.begin()));
            }
            co_return;
        }
    }
    const OpenChecks checks = checkBeforeOpening(service.data(), *workgroup);
    if (checks.live == 0) {
        say(context, t.t("noneAvailable"));
        co_return;
    }
    if (const std::optional<OpenQuestion> question = openQuestion(checks, t)) {
        const bool yes = co_await kit::dialogs::askBeforeInput(context, question->title, question->block,
                                                               question->warnings, question->confirm);
        if (!yes || !self) co_return;
    }
    co_await service.reopen(workgroup);
    if (!self) co_return;
    if (checks.leftOut > 0 && where) say(where, t.count("leftOut", checks.leftOut));
}

QCoro::Task<bool> mayQuitWithWorkgroups(WorkgroupService &service)
{
    if (service.lock().locked()) co_return true;
    QPointer<WorkgroupService> self(&service);
    const std::vector<WorkgroupService::Open> open = service.open();
    for (const WorkgroupService::Open &workgroup : open) {
        if (!self) co_return true;
        shell::WindowManager *windows = windowsOf(service);
        QPointer<QWidget> context = windows ? windows->dialogContext() : nullptr;
        if (!context) co_return true;
        if (!co_await settleUnsaved(context, service, workgroup)) co_return false;
    }
    co_return true;
}

QCoro::Task<void> toggleLiveBroadcast(QWidget *context, WorkgroupService &service, app::TerminalTab *tab)
{
    if (!tab || !heldTab(service.tabs(), tab)) co_return;
    std::shared_ptr<app::TerminalTab> held = heldTab(service.tabs(), tab);
    app::TabLayouts &layouts = service.layouts();
    app::BroadcastScope &scope = tab->scope();
    if (scope.on) {
        layouts.setBroadcast(scope, false);
        co_return;
    }
    QStringList production;
    for (app::TerminalPane *pane : layouts.panesHearing(scope))
        if (pane->host() && service.data().effectiveEnvironment(*pane->host()) == QLatin1String("production"))
            production << pane->session().name();
    if (!production.isEmpty()) {
        QPointer<WorkgroupService> self(&service);
        const WorkgroupTexts t(service.language());
        const QString title = t.t("typeProductionTitle");
        const QString block = production.join(QLatin1Char('\n'));
        const QStringList warnings{t.t("typeProductionLine")};
        const QString confirm = t.t("turnOn");
        const bool yes = co_await kit::dialogs::askBeforeInput(context, title, block, warnings, confirm);
        if (!yes || !self || !heldTab(service.tabs(), tab)) co_return;
    }
    layouts.setBroadcast(tab->scope(), true);
}

QCoro::Task<void> closePaneAsking(QWidget *context, WorkgroupService &service, app::TerminalTab *tab,
                                  app::TerminalPane *pane)
{
    std::shared_ptr<app::TerminalTab> held = heldTab(service.tabs(), tab);
    if (!held || !pane || !held->holds(pane)) co_return;
    QPointer<WorkgroupService> self(&service);
    QPointer<QWidget> where(context);
    // Guests watching the pane are asked about first: closing it ends what they see.
    std::vector<terminal::TerminalSession *> watched;
    watched.push_back(&pane->session());
    const bool mayClose = co_await sharing::mayCloseShared(context, std::move(watched));
    if (!mayClose || !self || !where) co_return;
    held = heldTab(service.tabs(), tab);
    if (!held || !held->holds(pane)) co_return;
    OpenWorkgroup *workgroup = service.of(*held);
    if (workgroup && held->panes.size() == 1 && workgroup->liveTabs().size() == 1) {
        const WorkgroupService::Open open = service.shared(workgroup);
        const bool goOn = co_await settleUnsaved(context, service, open);
        if (!goOn || !self) co_return;
        held = heldTab(service.tabs(), tab);
        if (!held || !held->holds(pane)) co_return;
    }
    if (OpenWorkgroup *still = service.of(*held)) still->touched = true;
    service.tabs().closePane(held.get(), pane);
}

bool busyOrShared(const std::vector<app::TerminalTab *> &tabs)
{
    for (const app::TerminalTab *tab : tabs)
        for (const auto &pane : tab->panes) {
            if (pane->disposed()) continue;
            const terminal::TerminalSession &session = pane->session();
            if (session.progress()) return true;
            const auto share = sharing::ShareHost::of(&session);
            if (share && share->live()) return true;
        }
    return false;
}

QCoro::Task<bool> askBeforeClosingBusyTabs(QWidget *context, WorkgroupService &service,
                                           std::vector<app::TerminalTab *> tabs)
{
    if (tabs.size() < 2 || !busyOrShared(tabs)) co_return true;
    int panes = 0;
    for (const app::TerminalTab *tab : tabs) panes += int(tab->panes.size());
    const WorkgroupTexts t(service.language());
    const QString title = t.count("closeSessions", panes);
    const QString message = t.t("closeSessionsText");
    const QString confirm = t.t("close");
    co_return co_await kit::dialogs::askYesNo(context, title, message, confirm, kit::dialogs::Danger::yes);
}

QCoro::Task<bool> askBeforeClosingWorkgroups(QWidget *context, WorkgroupService &service,
                                             std::vector<app::TerminalTab *> tabs)
{
    QPointer<WorkgroupService> self(&service);
    QPointer<QWidget> where(context);
    std::vector<WorkgroupService::Open> named;
    for (app::TerminalTab *tab : tabs)
        if (OpenWorkgroup *workgroup = service.of(*tab)) {
            WorkgroupService::Open open = service.shared(workgroup);
            if (open && std::find(named.begin(), named.end(), open) == named.end()) named.push_back(open);
        }
    for (const WorkgroupService::Open &workgroup : named) {
        if (!self || !where) co_return false;
        const auto own = workgroup->liveTabs();
        const bool allClosing = std::all_of(own.begin(), own.end(), [&tabs](const auto &tab) {
            return std::find(tabs.begin(), tabs.end(), tab.get()) != tabs.end();
        });
        if (!allClosing) continue;
        if (!co_await settleUnsaved(context, service, workgroup)) co_return false;
    }
    co_return true;
}

} // namespace teams
