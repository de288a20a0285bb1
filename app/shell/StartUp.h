#pragma once

#include "app/AppEntry.h"
#include "app/shell/RootTypes.h"
#include "app/shell/SecretKeyFlow.h"
#include "app/shell/VaultLocation.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace themes {
class UiAppearance;
}

namespace shell {

class QuorvaneApp;

// One step of the app's start-up. A background step is started and not waited for.
struct StartUpStep {
    QString name;
    std::function<QCoro::Task<void>()> run;
    bool background = false;
};

// What the start-up works on and leaves behind: the host's window, the vault location (found by
// the "vaultLocation" step) and the root it puts into the window.
struct StartUpContext {
    app::HostContext host;
    std::optional<VaultLocation> location;
    QPointer<QuorvaneApp> root;
};

// The start-up in its order. Each step waits for the one before, except the background ones.
// Steps whose subsystem this build does not have are present and do nothing, so the order stays
// the documented one as they arrive.
std::vector<StartUpStep> startUpSteps(StartUpContext &context);
// Runs the steps in order; `seen` hears each step's name as it starts. A step that throws ends
// the start-up with its error (the core library not loading, no vault folder).
QCoro::Task<void> runStartUp(std::vector<StartUpStep> steps, std::function<void(const QString &)> seen = {});

// Has a worker learn which fonts the system has (fontconfig reads its configuration and lists
// every font, 10-15 ms), once per process. The lock screen shows no text, so the first text laid
// out, the shell's over an opened vault, paid for it on the main thread; Qt's font database is
// shared between threads and guarded, so a worker fills it while the start-up and the vault's
// opening run.
void populateFontsAhead();

// Has a worker open the core library (mapping and relocating it and the libraries it needs,
// 10-15 ms) while the window's first frame and the steps before "core" run, once per process and
// only while the core is not initialised. The "core" step still loads and initialises the core
// in its place and reports any failure; it then finds the library already open.
void loadCoreAhead();

// The shell the root shows once a vault is open. Set before the root is made.
void setShellFactory(ShellFactory factory);
const ShellFactory &shellFactory();

// The appearance the start-up follows (the chosen light or dark, else the desktop's); none
// before the "appearance" step ran.
themes::UiAppearance *uiAppearance();
// Tells the host's windows whether the app is dark ("appearance" on the window channel), without
// waiting; a failed call, or no host, is ignored.
void tellHostAppearance(channels::BinaryMessenger *messenger, bool dark);

// Finishes a wipe that the account ordered for this device: when the core says one was ordered,
// the vault is removed from this device. Never fails; an error is logged and the vault stays.
QCoro::Task<void> finishOrderedWipe(VaultLocation location);
// Drops a vault that holds nothing and belongs to no account: set aside when device traces are
// kept beside it (so they stay with the copy), else removed. Never fails; an error is logged.
QCoro::Task<void> dropEmptyVaultWithoutAccount(VaultLocation location);
// The recovery kit the user has not confirmed, or none. With one, `lock` becomes the active app
// lock and watches, so the app lock works while the kit page is shown before the rest of the app.
std::optional<KitInfo> kitBeforeApp(const SecretKeyFlow &flow, app::AppLock &lock);

} // namespace shell
