// The composition root of the app library: the areas of the app, each joining what it
// contributes (hooks, commands, sections, settings rows, shell parts) in its own join…(), and
// the entry point that joins them and runs the start-up. A new area adds one line here.
#include "app/AppRoot.h"
#include "app/AppEntry.h"
#include "app/account/JoinAccount.h"
#include "app/account/JoinAccountSections.h"
#include "app/account/JoinDeviceVaults.h"
#include "app/agents/JoinAgents.h"
#include "app/assistant/JoinAssistant.h"
#include "app/cloud/JoinCloud.h"
#include "app/connections/JoinConnections.h"
#include "app/connections/history/JoinHistory.h"
#include "app/containers/JoinContainers.h"
#include "app/diagnostics/JoinDiagnostics.h"
#include "app/editor/JoinEditor.h"
#include "app/enrolment/JoinEnrolment.h"
#include "app/enrolment/JoinSecureAccount.h"
#include "app/files/JoinFiles.h"
#include "app/forms/JoinForms.h"
#include "app/hosts/JoinHosts.h"
#include "app/keys/JoinKeys.h"
#include "app/knownhosts/JoinKnownHosts.h"
#include "app/lock/JoinLock.h"
#include "app/recordings/JoinRecordings.h"
#include "app/sending/JoinSending.h"
#include "app/sensitive/JoinHideSensitive.h"
#include "app/sharing/JoinSharing.h"
#include "app/shell/JoinShell.h"
#include "app/shell/LaunchSplash.h"
#include "app/shell/StartUp.h"
#include "app/shell/StartWait.h"
#include "app/snippets/JoinSnippets.h"
#include "app/stats/JoinStats.h"
#include "app/teams/JoinTeam.h"
#include "app/teams/JoinTransfer.h"
#include "app/teams/JoinWorkgroups.h"
#include "app/themes/JoinThemes.h"
#include "app/tunnels/JoinTunnels.h"
#include "app/vaults/JoinVaults.h"
#include "app/workspace/JoinWorkspace.h"
#include "core_api/ReplyPorts.h"
#include "mobile/shell/JoinPhone.h"
#include "mobile/terminal/JoinTermSettings.h"

namespace app {

void joinAreas(HostContext host)
{
    shell::joinShell(host);
    workspace::joinWorkspace();
    hosts::joinHosts();
    keys::joinKeys(host);
    forms::joinForms();
    connections::joinConnections(host);
    connhistory::joinHistory();
    recordings::joinRecordings();
    sensitive::joinHideSensitive();
    files::joinFiles(host);
    editor::joinEditor();
    stats::joinStats();
    containers::joinContainers();
    cloud::joinCloud();
    themes::joinThemes();
    diagnostics::joinDiagnostics(host);
    enrolment::joinEnrolment(host);
    enrolment::joinSecureAccount(host);
    account::joinAccount(host);
    account::joinDeviceVaults(host);
    account::joinAccountSections(host);
    vaults::joinVaults();
    teams::joinWorkgroups();
    teams::joinTeam();
    teams::joinTransfer();
    sharing::joinSharing();
    sending::joinSending();
    tunnels::joinTunnels();
    snippets::joinSnippets();
    knownhosts::joinKnownHosts();
    agents::joinAgents(host);
    assistant::joinAssistant();
    applock::joinLock();
    mobile::joinPhone(host);
    mobile::joinTermSettings();
    if (host.vaultOpened)
        shell::setShellFactory(
            [made = shell::shellFactory(), opened = host.vaultOpened](AppController &controller, QWidget *parent) {
                opened();
                return made(controller, parent);
            });
}

QCoro::Task<void> appMain(HostContext host, std::function<void(const QString &)> seen)
{
    // The launch icon decodes on a worker while the steps before it run; its step takes it.
    shell::decodeLaunchIconAhead();
    shell::loadCoreAhead();
    shell::populateFontsAhead();
    joinAreas(host);
    // A start that waits (the system keyring asking for its password) shows what it waits for.
    shell::showStartWaitAfter(host.window, std::chrono::milliseconds(600));
    shell::StartUpContext context;
    context.host = host;
    std::vector<shell::StartUpStep> steps = shell::startUpSteps(context);
    co_await shell::runStartUp(std::move(steps), std::move(seen));
}

void appEnd() { core::ReplyPorts::instance().finishCalls(std::chrono::seconds(2)); }

} // namespace app
