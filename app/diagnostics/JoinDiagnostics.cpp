#include "app/diagnostics/JoinDiagnostics.h"

#include "app/channels/MethodChannel.h"
#include "app/diagnostics/FeedbackDialog.h"
#include "app/diagnostics/QuickSurveyCard.h"
#include "app/diagnostics/service/LocalNotify.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/AppController.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Tabs.h"
#include "app/shell/Commands.h"
#include "app/shell/RootTypes.h"
#include "app/shell/SettingsWindow.h"
#include "app/shell/ShellRail.h"
#include "app/shell/WindowManager.h"
#include "app/shell/seams/ShellSeams.h"
#include "core_api/modules/Crash.h"
#include "data/PrivateFiles.h"
#include "data/diagnostics/CrashNative.h"
#include "data/diagnostics/CrashReports.h"
#include "data/diagnostics/QuickSurvey.h"
#include "data/diagnostics/UsageSignal.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/shell/PhoneShell.h"
#include "tablet/SplitPane.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>

namespace diagnostics {

namespace {

QCoro::Task<QStringList> takeFromHost(QPointer<channels::BinaryMessenger> messenger)
{
    QStringList reports;
    if (!messenger) co_return reports;
    const channels::MethodChannel channel(messenger, QStringLiteral("quorvane/crash"));
    const QString method = QStringLiteral("take");
    const QVariant answer = co_await channel.invokeMethod(method);
    for (const QVariant &report : answer.toList())
        if (report.typeId() == QMetaType::QString) reports.append(report.toString());
    co_return reports;
}

QCoro::Task<void> switchHost(QPointer<channels::BinaryMessenger> messenger, bool on)
{
    if (!messenger) co_return;
    const channels::MethodChannel channel(messenger, QStringLiteral("quorvane/crash"));
    const QString method = QStringLiteral("setEnabled");
    const QVariant value(on);
    co_await channel.invokeMethod(method, value);
}

QCoro::Task<void> protectFolder(QString folder) { co_await appdata::PrivateFiles::dir(folder); }

// "settings-general" opens "settings": the word before the first "-", "/" or blank.
void pagePushed(const QWidget *page)
{
    static const QRegularExpression cut(QStringLiteral("[-/ ]"));
    QString name = page ? page->objectName() : QString();
    while (name.startsWith(QLatin1Char('/'))) name.remove(0, 1);
    const QString word = name.section(cut, 0, 0).toLower();
    if (!word.isEmpty()) product::CrashReports::shared().step(word, QStringLiteral("open"));
}

// The phone's pages and tabs as the crash reports' steps.
class CrashTrail final : public mobile::StepTrail {
public:
    void pagePushed(const QWidget *page) override { ::diagnostics::pagePushed(page); }
    void tabChosen(const QString &tab) override { product::CrashReports::shared().step(QStringLiteral("tab"), tab); }
};

// The host's crash handler, the core's panic folder and the choices of the settings page.
namespace {

// The general settings' privacy switches over the usage signal and the crash reports.
class PrivacySwitches final : public shell::PrivacySwitches {
public:
    bool usageOn() const override { return product::UsageSignal::shared().on(); }
    void setUsage(bool on) override { product::UsageSignal::shared().setEnabled(on); }
    bool crashReportsOn() const override { return product::CrashReports::shared().on(); }
    void setCrashReports(bool on) override { product::CrashReports::shared().setEnabled(on); }
};

} // namespace

void joinCrashReports(app::HostContext host)
{
    product::CrashNativeSides &sides = product::crashNativeSides();
    const QPointer<channels::BinaryMessenger> messenger(host.messenger);
    sides.hostTake = [messenger] { return takeFromHost(messenger); };
    sides.hostSetEnabled = [messenger](bool on) { return switchHost(messenger, on); };
    sides.zelvEnable = [](std::optional<QString> folder) {
        core::crash::crashReportsEnable(folder ? std::optional(folder->toStdString()) : std::nullopt);
    };
    sides.protect = [](QString folder) { return protectFolder(std::move(folder)); };

    shell::privacySwitches().provide<PrivacySwitches>();

    mobile::stepTrail().provide<CrashTrail>();
    if (qGuiApp)
        QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &product::CrashReports::shared(),
                         [](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive) {
                                 product::CrashReports::shared().resumed();
                                 product::UsageSignal::shared().resumed();
                             } else {
                                 product::CrashReports::shared().paused();
                             }
                         });
}

// The quick survey over a shell: on the phone above the tab bar while the vaults tab shows its
// first page, on the desktop at the right while the vault page is in front of its window.
void attachQuickSurvey(app::AppController &controller, QWidget *shell)
{
    product::QuickSurvey &survey = controller.quickSurvey();
    const QPointer<QWidget> view(shell);
    const QPointer<app::AppController> owner(&controller);
    auto *phone = qobject_cast<mobile::PhoneShell *>(shell);
    if (phone) {
        const QPointer<mobile::PhoneShell> phoneShell(phone);
        survey.mayShow = [phoneShell]() -> std::optional<bool> {
            if (!phoneShell || !phoneShell->isVisible()) return false;
            return phoneShell->currentTab() == 0 && phoneShell->atRoot(0) && !phoneShell->splitPane().on();
        };
    } else {
        survey.mayShow = [view, owner]() -> std::optional<bool> {
            if (!view || !owner || !view->isVisible()) return false;
            return owner->active() == app::pageVault && view->isActiveWindow();
        };
    }
    survey.quiet = [view, owner] {
        const QPointer<app::AppLock> &lock = shell::StartUpState::activeAppLock();
        return owner && !(lock && lock->locked()) && quietMoment(view, owner->lastTypedMs());
    };
    new QuickSurveyHost(survey, shell, phone != nullptr, phone ? mobile::PhoneShell::kTabBarHeight + 8 : 16,
                        controller.language());
    if (qGuiApp)
        QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &survey,
                         [&survey](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive) survey.resumed();
                         });
}

} // namespace

void joinDiagnostics(app::HostContext host)
{
    LocalNotify::setMessenger(host.messenger);
    joinCrashReports(host);
    static const bool surveys = [] {
        shell::addShellBuilt(&attachQuickSurvey);
        return true;
    }();
    (void)surveys;
    // The palette, the menu bar and the profile menu open the feedback dialog; it sends through
    // the open vault's product service.
    shell::addCommand({.id = shell::CommandId::feedback,
                       .textKey = "feedback",
                       .paletteKey = "feedback",
                       .hintKey = "open",
                       .icon = kit::QvGlyph::feedback,
                       .places = shell::inMenu | shell::inPalette,
                       .run = [](shell::CommandScope &s) {
                           if (auto *product = product::ProductService::current())
                               showFeedback(s.where, *product, s.vault().language());
                       }});
    shell::railFeedback().provide(shell::railOpener([](QWidget *context, app::OpenVault &vault) {
        if (auto *product = product::ProductService::current()) showFeedback(context, *product, vault.language());
    }));
}

} // namespace diagnostics
