#include "zelvik/modules/Modules.h"

#include "zelvik/Dispatcher.h"
#include "zelvik/account/AccountOps.h"
#include "zelvik/agent/AgentOps.h"
#include "zelvik/agent/AgentRulesOps.h"
#include "zelvik/agentfwd/AgentRequestOps.h"
#include "zelvik/alerts/AlertsOps.h"
#include "zelvik/applock/AppLockOps.h"
#include "zelvik/assist/AssistOps.h"
#include "zelvik/cloud/CloudOps.h"
#include "zelvik/connhistory/ConnectionHistoryOps.h"
#include "zelvik/edit/EditOps.h"
#include "zelvik/enrol/EnrolOps.h"
#include "zelvik/gen/Declarations.h"
#include "zelvik/history/CommandHistoryOps.h"
#include "zelvik/imports/ImportOps.h"
#include "zelvik/keys/KeyExportOps.h"
#include "zelvik/keys/KeyToolsOps.h"
#include "zelvik/knownhosts/KnownHostsOps.h"
#include "zelvik/lines/LineOps.h"
#include "zelvik/modules/IdSource.h"
#include "zelvik/mosh/MoshOps.h"
#include "zelvik/probe/ProbeOps.h"
#include "zelvik/product/ProductOps.h"
#include "zelvik/protect/ProtectOps.h"
#include "zelvik/protect/ServerAuditOps.h"
#include "zelvik/recording/RecordingOps.h"
#include "zelvik/run/RunOps.h"
#include "zelvik/securitykey/SecurityKeyOps.h"
#include "zelvik/session/SensitiveOps.h"
#include "zelvik/session/ShellSetupOps.h"
#include "zelvik/session/TerminalOps.h"
#include "zelvik/sftp/SftpOps.h"
#include "zelvik/sftp/TransferOps.h"
#include "zelvik/share/ShareOps.h"
#include "zelvik/tmux/TmuxOps.h"
#include "zelvik/tunnels/TunnelOps.h"
#include "zelvik/vault/VaultOps.h"

namespace zelvik {

void registerModules(Dispatcher &d)
{
    declareAllModules(d);
    implementIdOperations(d);
    session::implementTerminalOperations(d);
    session::implementShellSetupOperations(d);
    session::implementSensitiveOperations(d);
    vault::implementVaultOperations(d);
    applock::implementAppLockOperations(d);
    account::implementAccountOperations(d);
    agent::implementAgentRulesOperations(d);
    agent::implementAgentOperations(d);
    securitykey::implementSecurityKeyOperations(d);
    protect::implementProtectOperations(d);
    protect::implementServerAuditOperation(d);
    keys::implementKeyToolOperations(d);
    keys::implementKeyExportOperation(d);
    knownhosts::implementKnownHostsOperations(d);
    imports::implementImportOperations(d);
    cloud::implementCloudOperations(d);
    mosh::implementMoshOperations(d);
    connhistory::implementConnectionHistoryOperations(d);
    history::implementCommandHistoryOperations(d);
    recording::implementRecordingOperations(d);
    assist::implementAssistOperations(d);
    probe::implementProbeOperations(d);
    alerts::implementAlertsOperations(d);
    agentfwd::implementAgentRequestOperations(d);
    lines::implementTelnetOperations(d);
    lines::implementSerialOperations(d);
    enrol::implementEnrolOperations(d);
    tmux::implementTmuxOperations(d);
    run::implementRunOperations(d);
    sftp::implementSideConnectionOperations(d);
    sftp::implementTransferOperations(d);
    tunnels::implementTunnelOperations(d);
    edit::implementEditOperations(d);
    product::implementProductOperations(d);
    share::implementShareOperations(d);
    // Called once by the app's bindings after loading, before any other operation.
    d.declare(160, "terminal.initApp", OpKind::Async, FailKind::CannotFail);
    d.implement(160, [](wire::Reader &, Reply reply) { reply.ok(); });
}

} // namespace zelvik
