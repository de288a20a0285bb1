#include "mobile/account/PhoneSignOut.h"

#include "core_api/Refusal.h"
#include "data/account/AccountErrors.h"
#include "data/account/AccountTexts.h"
#include "data/account/SignOutRun.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>

namespace mobile::accountpage {

using ::account::AccountTexts;
using ::account::SignOutPending;

namespace {

bool &signOutFlag()
{
    static bool running = false;
    return running;
}

// Where the toast goes once the vault has left: the context's window while it lasts (the shell's
// own goes with the vault), else the app's main window.
QWidget *toastWindow(const QPointer<QWidget> &window)
{
    if (window) return window;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(top) && top->isVisible()) return top;
    return nullptr;
}

QCoro::Task<std::optional<SignOutPending>> askPendingOver(QPointer<QWidget> context, QString language, int64_t count)
{
    if (!context) co_return std::nullopt;
    const AccountTexts t(language);
    std::vector<SheetAction> actions{sheetRow(t.t("syncNow"), QStringLiteral("sync"), QStringLiteral("sign-out-sync")),
                                     sheetRow(t.t("signOutAnyway"), QStringLiteral("anyway"),
                                              QStringLiteral("sign-out-anyway"), std::nullopt, true)};
    actions.front().bold = true;
    const QString title = t.plural("pending", count);
    const QString message = t.t("pendingMessage");
    const QVariant chosen = co_await PhoneDialogs::chooseAction(context, std::move(actions), title, message);
    if (chosen.toString() == QLatin1String("sync")) co_return SignOutPending::syncNow;
    if (chosen.toString() == QLatin1String("anyway")) co_return SignOutPending::signOutAnyway;
    co_return std::nullopt;
}

QCoro::Task<bool> askOver(QPointer<QWidget> context, QString title, QString message, QString label, QString key)
{
    if (!context) co_return false;
    std::vector<SheetAction> actions{sheetRow(label, QStringLiteral("yes"), key, std::nullopt, true)};
    const QVariant chosen = co_await PhoneDialogs::chooseAction(context, std::move(actions), title, message);
    co_return chosen.toString() == QLatin1String("yes");
}

} // namespace

bool signOutRunning() { return signOutFlag(); }

QCoro::Task<bool> phoneSignOut(QWidget *context, std::function<QCoro::Task<bool>()> signOutHere,
                               std::shared_ptr<::account::AccountApi> api, QString language)
{
    if (signOutFlag()) co_return false;
    signOutFlag() = true;
    struct Clear {
        ~Clear() { signOutFlag() = false; }
    } clear;
    QPointer<QWidget> where(context);
    QPointer<QWidget> window(context ? context->window() : nullptr);
    QPointer<PhoneNavigator> navigator(context ? PhoneNavigator::of(context) : nullptr);
    const AccountTexts t(language);
    bool heard = true;
    ::account::SignOutSteps steps;
    steps.askPending = [where, language](int64_t count) { return askPendingOver(where, language, count); };
    steps.confirm = [where, t] {
        return askOver(where, t.t("signOutQuestion"), t.t("signOutMessage"), t.t("signOut"),
                       QStringLiteral("sign-out-confirm"));
    };
    steps.confirmLoss = [where, t](int64_t count) {
        return askOver(where, t.t("lossTitle"), t.plural("loss", count), t.t("signOutAnyway"),
                       QStringLiteral("sign-out-loss-confirm"));
    };
    steps.signOut = [signOutHere, navigator, &heard]() -> QCoro::Task<void> {
        if (!signOutHere) throw core::Refusal(0, "internal", "No vault switch in this app", "QV-4001");
        const std::function<QCoro::Task<bool>()> run = signOutHere;
        heard = co_await run();
        if (navigator)
            while (navigator->canPop()) navigator->pop();
    };
    steps.countPending = [api] { return api->pendingChanges(); };
    steps.syncBefore = [api] { return api->syncOnce(); };
    steps.syncFailed = [where, t] {
        if (where) PhoneToast::show(where, {t.t("syncFailed")});
    };
    std::optional<QString> failure;
    bool signedOut = false;
    try {
        signedOut = co_await ::account::runSignOut(std::move(steps));
    } catch (const std::exception &error) {
        failure = ::account::errorText(language, error);
    }
    if (failure) {
        const QString title = t.t("signOut");
        if (where) co_await PhoneDialogs::showMessage(where, title, *failure);
        co_return false;
    }
    if (signedOut && !heard)
        if (QWidget *over = toastWindow(window)) PhoneToast::show(over, {t.t("notHeard")});
    co_return signedOut;
}

} // namespace mobile::accountpage
