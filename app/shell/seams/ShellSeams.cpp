#include "app/shell/seams/ShellSeams.h"

#include "app/sessions/Guarded.h"
#include "app/sessions/SessionTabs.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace shell {

namespace {

kit::ExtensionPoint<SettingsOpener> settingsOpenerPoint("shell::settingsOpener");
kit::ExtensionPoint<PaletteOpener> paletteOpenerPoint("shell::paletteOpener");
kit::ExtensionPoint<EnrolmentSheets> enrolmentSheetsPoint("shell::enrolmentSheets");
kit::ExtensionPoint<VaultRoot> vaultRootPoint("shell::vaultRoot");

struct Asker {
    QuitQuestion kind;
    QuitAsker ask;
};

bool quitAgreed = false;

// Each registry's list, by the type of what it keeps.
template<class Kept> std::vector<Kept> &registry()
{
    static std::vector<Kept> list;
    return list;
}

} // namespace

kit::ExtensionPoint<SettingsOpener> &settingsOpener() { return settingsOpenerPoint; }
kit::ExtensionPoint<PaletteOpener> &paletteOpener() { return paletteOpenerPoint; }
kit::ExtensionPoint<EnrolmentSheets> &enrolmentSheets() { return enrolmentSheetsPoint; }
kit::ExtensionPoint<VaultRoot> &vaultRoot() { return vaultRootPoint; }

void openSettings(QWidget *context, SettingsVault vault, SettingsTab tab)
{
    if (SettingsOpener *opener = settingsOpener().get()) opener->show(context, vault, tab);
}

QWidget *openMainWindow()
{
    VaultRoot *root = vaultRoot().get();
    return root ? root->mainWindow() : nullptr;
}

void addQuitAsker(QuitQuestion kind, QuitAsker asker) { registry<Asker>().push_back({kind, std::move(asker)}); }

QCoro::Task<QuitAnswer> askBeforeQuitting(QWidget *context, app::SessionTabs &tabs, bool aboutLiveSessions)
{
    app::Guarded<app::SessionTabs> guard(tabs);
    // Copied: an answer may come after a test's joins went.
    std::vector<Asker> askers = registry<Asker>();
    std::stable_partition(askers.begin(), askers.end(),
                          [](const Asker &each) { return each.kind == QuitQuestion::liveSessions; });
    for (const Asker &each : askers) {
        if (each.kind == QuitQuestion::liveSessions && !aboutLiveSessions) continue;
        const bool may = co_await each.ask(context, tabs);
        if (!may) co_return QuitAnswer::refused;
        if (!guard) co_return QuitAnswer::vaultLeft;
    }
    co_return QuitAnswer::agreed;
}

void agreeToQuit() { quitAgreed = true; }

bool takeQuitAgreed() { return std::exchange(quitAgreed, false); }

void addShellBuilt(ShellBuilt told) { registry<ShellBuilt>().push_back(std::move(told)); }

void tellShellBuilt(app::AppController &controller, QWidget *shell)
{
    for (const ShellBuilt &each : registry<ShellBuilt>()) each(controller, shell);
}

void addVaultShown(VaultShown told) { registry<VaultShown>().push_back(std::move(told)); }

void tellVaultShown(app::OpenVault &vault)
{
    for (const VaultShown &each : registry<VaultShown>()) each(vault);
}

ShellListenerCounts shellListenerCounts()
{
    return {registry<Asker>().size(), registry<ShellBuilt>().size(), registry<VaultShown>().size()};
}

} // namespace shell
