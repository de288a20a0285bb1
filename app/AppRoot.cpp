// The composition root of the app library: the areas of the app, each joining what it
// contributes (hooks, commands, sections, settings rows, shell parts) in its own join…(), and
// the entry point that joins them and runs the start-up. A new area adds one line here.
#include "app/AppRoot.h"
#include "app/AppEntry.h"
#include "app/AreasToCome.h"
#include "app/connections/JoinConnections.h"
#include "app/connections/history/JoinHistory.h"
#include "app/files/JoinFiles.h"
#include "app/forms/JoinForms.h"
#include "app/hosts/JoinHosts.h"
#include "app/shell/JoinShell.h"
#include "app/shell/LaunchSplash.h"
#include "app/shell/StartUp.h"
#include "app/themes/JoinThemes.h"
#include "app/workspace/JoinWorkspace.h"
#include "mobile/shell/JoinPhone.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace app {

namespace {

// The heap's policy once a vault's model is loaded. The load and the core build and free tens of
// MiB on worker threads, each thread with a glibc arena of its own, and much of it is freed after
// the shell is built. glibc hands a worker arena's free top back only when a large free reaches
// it and the top exceeds a trim threshold that grows with every large block freed; small blocks
// freed through the fast bins join the top with no such check, and `malloc_trim` gives back none
// of a worker arena's top. Left so, an open vault of 10,000 hosts kept 25-35 MiB of free heap
// resident. A fixed threshold and no fast bins (the per-thread caches still take small blocks)
// hand each top back as it is freed, keeping glibc's default pad above it. Set once the first
// vault is open: its load keeps the start-up's settings.
void giveBackFreedHeapTops()
{
#ifdef __GLIBC__
    mallopt(M_TOP_PAD, 128 * 1024);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_MXFAST, 0);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
}

} // namespace

void joinAreas(HostContext host)
{
    shell::joinShell(host);
    workspace::joinWorkspace();
    hosts::joinHosts();
    forms::joinForms();
    connections::joinConnections(host);
    connhistory::joinHistory();
    files::joinFiles(host);
    themes::joinThemes();
    mobile::joinPhone(host);
    joinAreasToCome();
    // Every shell of an open vault starts with the heap handing freed tops back.
    shell::setShellFactory([made = shell::shellFactory()](AppController &controller, QWidget *parent) {
        giveBackFreedHeapTops();
        return made(controller, parent);
    });
}

// The heap's policy while the app starts. Its first vault load builds tens of MiB on the main
// thread and on short-lived workers, and glibc grows each heap by little more than the request: a
// fresh page fault for nearly every 4 KiB, and on the launcher's transparent huge pages a heap
// grown in small steps seldom spans a whole 2 MiB page. Taking 64 MiB at a time (one whole worker
// heap) let a start of 10,000 hosts fault about 6,500 pages instead of 18,000. Setting the pad also
// fixes glibc's mmap threshold at 128 KiB, so that every larger block of the load (the core's
// replies, the listings' rows, the model's tables) was mapped and faulted afresh and unmapped when
// freed. Taken from the heap up to 4 MiB, they reuse its pages: about 4,500 faults instead of
// 7,000, and the shell is up 10-30 ms sooner. Only address space is taken ahead; the defaults
// come back once the model is loaded. glibc sizes a thread's heap by the pad in force when the
// heap is made, and the load's threads share the heaps of threads made before it (the bus
// connections' own): the host sets the policy before any thread starts, which took a start from
// about 5,000 faults to 1,200.
void takeLargeHeapSteps()
{
#ifdef __GLIBC__
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
#endif
}

QCoro::Task<void> appMain(HostContext host, std::function<void(const QString &)> seen)
{
    // Again, for a host that did not set it first.
    takeLargeHeapSteps();
    // The launch icon decodes on a worker while the steps before it run; its step takes it.
    shell::decodeLaunchIconAhead();
    shell::loadCoreAhead();
    shell::populateFontsAhead();
    joinAreas(host);
    shell::StartUpContext context;
    context.host = host;
    std::vector<shell::StartUpStep> steps = shell::startUpSteps(context);
    co_await shell::runStartUp(std::move(steps), std::move(seen));
}

} // namespace app
