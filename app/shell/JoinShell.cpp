#include "app/shell/JoinShell.h"

#include "app/kit/HoverBox.h"
#include "app/kit/Inspector.h"
#include "app/sessions/AppController.h"
#include "app/sessions/ScreenAwake.h"
#include "app/sessions/TabRestore.h"
#include "app/shell/AppShell.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/Commands.h"
#include "app/shell/MenuBar.h"
#include "app/shell/Root.h"
#include "app/shell/SettingsWindow.h"
#include "app/shell/StartUp.h"
#include "app/shell/UpdatePages.h"
#include "app/shell/WindowManager.h"
#include "data/DevicePrefs.h"
#include "mobile/kit/FormFactor.h"

#include <QMainWindow>
#include <QPointer>

#include <map>

namespace shell {

namespace {

std::map<app::VaultSection, SectionPage> &sectionPages()
{
    static std::map<app::VaultSection, SectionPage> pages;
    return pages;
}

std::vector<ShellPart> &desktopParts()
{
    static std::vector<ShellPart> parts;
    return parts;
}

std::vector<ShellPart> &everyShellParts()
{
    static std::vector<ShellPart> parts;
    return parts;
}

std::vector<QObject *> makeParts(const std::vector<ShellPart> &parts, app::HostContext host,
                                 app::AppController &controller)
{
    std::vector<QObject *> owned;
    for (const ShellPart &part : parts)
        if (QObject *made = part(host, controller)) owned.push_back(made);
    return owned;
}

std::vector<OpenVaultPart> &openVaultParts()
{
    static std::vector<OpenVaultPart> parts;
    return parts;
}

PhoneShellMaker &phoneShell()
{
    static PhoneShellMaker maker;
    return maker;
}

// The desktop shell of an open vault with what it owns for that vault's life: the window
// manager and its detached windows, the menu bar, the host's calls on the window channel, and
// what the areas add. All of it ends with the controller or the shell.
QWidget *desktopShell(app::HostContext host, app::AppController &controller, QWidget *parent)
{
    // The appearance exists once the start-up's appearance step has run, before any vault opens.
    settingsServices().appearance = uiAppearance();
    auto *windows = new WindowManager(controller, host.messenger);
    windows->setMainWindow(host.window);
    const std::vector<QObject *> owned = makeParts(desktopParts(), host, controller);
    auto *appShell = new AppShell(controller, parent);
    appShell->keepTabs(new app::TabRestore(controller, appdata::DevicePrefs::shared(), appShell));
    for (QObject *each : owned) each->setParent(appShell);
    appShell->answerWindowCalls(host.messenger);
    return appShell;
}

} // namespace

void addSectionPage(app::VaultSection section, SectionPage page) { sectionPages()[section] = std::move(page); }

void addDesktopShellPart(ShellPart part) { desktopParts().push_back(std::move(part)); }

void addShellPart(ShellPart part) { everyShellParts().push_back(std::move(part)); }

void addOpenVaultPart(OpenVaultPart part) { openVaultParts().push_back(std::move(part)); }

void setPhoneShell(PhoneShellMaker maker) { phoneShell() = std::move(maker); }

namespace {

class ShellMenuBar final : public MenuBarView {
public:
    QWidget *make(ShellServices services, QWidget *shell) override { return new MenuBar(services, shell); }
};

// The rail of the window in front.
class FrontRail final : public RailToggle {
public:
    bool hidden() const override
    {
        WindowManager *windows = WindowManager::current();
        return windows && windows->sessionTabs().railHidden();
    }
    void toggle() override
    {
        if (WindowManager *windows = WindowManager::current()) windows->sessionTabs().toggleRail();
    }
};

// The section in front's page, from the pages the areas added.
class SectionPages final : public SectionView {
public:
    QWidget *page(ShellServices services, app::VaultSection section) override
    {
        const auto found = sectionPages().find(section);
        return found != sectionPages().end() && found->second ? found->second(services) : nullptr;
    }
};

// The tablet layout is active while the desktop frame shows an open vault: the kit's rows then
// take a long press for a secondary tap. It ends with the shell that set it, unless a newer one
// took over.
void followTabletLayout(QWidget *shell)
{
    static QPointer<QWidget> current;
    current = shell;
    mobile::FormFactor::decide(true, mobile::FormFactor::of(shell->window()));
    kit::HoverBox::setTabletLayout(mobile::FormFactor::tabletActive());
    QObject::connect(shell, &QObject::destroyed, [] {
        if (current) return;
        mobile::FormFactor::decide(false, mobile::UiLayout::tablet);
        kit::HoverBox::setTabletLayout(false);
    });
}

} // namespace

void joinShell(app::HostContext host)
{
    provideVaultRoot();
    installFrameSeams();
    SettingsServices services;
    services.messenger = host.messenger;
    installSettingsSeams(std::move(services));
    MacUpdates::instance().start(host.messenger, []() -> app::SessionTabs * {
        WindowManager *windows = WindowManager::current();
        return windows ? &windows->sessionTabs() : nullptr;
    });
    menuBarView().provide<ShellMenuBar>();
    sectionView().provide<SectionPages>();
    railToggle().provide<FrontRail>();
    // The inspectors take no keys while the app is locked.
    kit::Inspector::lockTest() = [] {
        WindowManager *windows = WindowManager::current();
        return windows && windows->lockState().locked();
    };
    setShellFactory([host](app::AppController &controller, QWidget *parent) -> QWidget * {
        // The parts of every form first: the shell's own start may already ask a question
        // (the tabs of last time) or open a session.
        const std::vector<QObject *> owned = makeParts(everyShellParts(), host, controller);
        // "Keep screen on" holds the display while a terminal is in front on every form.
        app::ScreenAwake::overWindowChannel(controller, host.messenger);
        // The desktop shell unless the phone form factor is asked for.
        QWidget *shown = mobile::FormFactor::forced() == mobile::UiLayout::phone && phoneShell()
            ? phoneShell()(host, controller, parent)
            : desktopShell(host, controller, parent);
        for (QObject *each : owned) each->setParent(shown);
        followTabletLayout(shown);
        for (const OpenVaultPart &part : openVaultParts())
            if (QObject *made = part(host, controller, shown)) made->setParent(shown);
        return shown;
    });
}

} // namespace shell
