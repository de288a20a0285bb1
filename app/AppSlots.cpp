#include "app/AppSlots.h"

#include "app/connections/history/HistoryActions.h"
#include "app/connections/history/RecentConnectionsPage.h"
#include "app/connections/tools/ToolConnection.h"
#include "app/files/actions/EditorHooks.h"
#include "app/files/actions/FileListHooks.h"
#include "app/files/page/RemoteDrag.h"
#include "app/files/panel/TerminalUpload.h"
#include "app/forms/DeskForm.h"
#include "app/hosts/HostsPageHooks.h"
#include "app/hosts/ImportHosts.h"
#include "app/keys/KeychainPage.h"
#include "app/keys/RevealGate.h"
#include "app/keys/SshAgentService.h"
#include "app/kit/Inspector.h"
#include "app/sessions/TabGroups.h"
#include "app/sessions/VaultTunnels.h"
#include "app/shell/AppShell.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/Commands.h"
#include "app/shell/SettingsWindow.h"
#include "app/shell/ShellRail.h"
#include "app/shell/ShellSeams.h"
#include "app/shell/WindowManager.h"
#include "app/snippets/commands/SnippetsPage.h"
#include "app/workspace/NewTabPage.h"
#include "app/workspace/PaneGrid.h"
#include "app/workspace/PaneNotices.h"
#include "app/workspace/SavedCommandsPage.h"
#include "app/workspace/SessionDeck.h"
#include "app/workspace/TabBar.h"
#include "app/workspace/TabMenuHooks.h"
#include "app/workspace/TabView.h"
#include "app/workspace/TerminalSidePanel.h"
#include "mobile/account/AccountPageHooks.h"
#include "mobile/account/AccountSectionHooks.h"
#include "mobile/account/ProfileTab.h"
#include "mobile/files/browse/BrowseSession.h"
#include "mobile/files/browse/FilesPage.h"
#include "mobile/files/browse/FolderPage.h"
#include "mobile/forms/FormPages.h"
#include "mobile/forms/GroupForm.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/keys/KeysPage.h"
#include "mobile/snippets/CommandsPage.h"
#include "mobile/terminal/TerminalSettingsPage.h"
#include "mobile/vaults/VaultSelector.h"
#include "mobile/vaults/VaultsTab.h"

namespace app {

std::vector<HookSlot> hookSlots()
{
    // Every process-wide slot by which one area lends another a feature.
    std::vector<HookSlot> out;
    const auto add = [&out](const char *name, bool set) { out.push_back({QLatin1String(name), set}); };
    add("app::tunnelsMaker()", bool(app::tunnelsMaker()));
    add("app::tabGroupsMaker()", bool(app::tabGroupsMaker()));
    add("keys::RevealGate::lockCheck()", bool(keys::RevealGate::lockCheck()));
    add("app::SshAgentService::prompts().window", bool(app::SshAgentService::prompts().window));
    add("app::SshAgentService::prompts().ask", bool(app::SshAgentService::prompts().ask));
    add("app::SshAgentService::prompts().tellTampered", bool(app::SshAgentService::prompts().tellTampered));
    add("workspace::sidePageHooks().serverStats", bool(workspace::sidePageHooks().serverStats));
    add("workspace::sidePageHooks().history", bool(workspace::sidePageHooks().history));
    add("workspace::sidePageHooks().files", bool(workspace::sidePageHooks().files));
    add("workspace::sidePageHooks().containers", bool(workspace::sidePageHooks().containers));
    add("workspace::tabMenuHooks().shareLines", bool(workspace::tabMenuHooks().shareLines));
    add("workspace::tabMenuHooks().shareSession", bool(workspace::tabMenuHooks().shareSession));
    add("workspace::tabMenuHooks().recording", bool(workspace::tabMenuHooks().recording));
    add("workspace::tabMenuHooks().workgroupLines", bool(workspace::tabMenuHooks().workgroupLines));
    add("workspace::tabMenuHooks().addServer", bool(workspace::tabMenuHooks().addServer));
    add("workspace::tabMenuHooks().toggleTypingAll", bool(workspace::tabMenuHooks().toggleTypingAll));
    add("workspace::tabMenuHooks().connectionDetails", bool(workspace::tabMenuHooks().connectionDetails));
    add("mobile::TerminalSettingsPage::hideSections()", bool(mobile::TerminalSettingsPage::hideSections()));
    add("workspace::tabMenuHooks().hideAlways", bool(workspace::tabMenuHooks().hideAlways));
    add("workspace::tabMenuHooks().setHideAlways", bool(workspace::tabMenuHooks().setHideAlways));
    add("workspace::newTabHooks().join", bool(workspace::newTabHooks().join));
    add("workspace::newTabHooks().openWorkgroup", bool(workspace::newTabHooks().openWorkgroup));
    add("workspace::savedCommandSeams().checkCommand", bool(workspace::savedCommandSeams().checkCommand));
    add("workspace::noticeHooks().stopRecording", bool(workspace::noticeHooks().stopRecording));
    add("workspace::noticeHooks().keepCards", bool(workspace::noticeHooks().keepCards));
    add("workspace::tabBarHooks().agentsEntry", bool(workspace::tabBarHooks().agentsEntry));
    add("workspace::tabBarHooks().tileButtons", bool(workspace::tabBarHooks().tileButtons));
    add("workspace::tabBarHooks().showVaultMenu", bool(workspace::tabBarHooks().showVaultMenu));
    add("workspace::tabBarHooks().vaultScope", bool(workspace::tabBarHooks().vaultScope));
    add("workspace::paneHooks().layoutTouched", bool(workspace::paneHooks().layoutTouched));
    add("workspace::paneHooks().inWorkgroup", bool(workspace::paneHooks().inWorkgroup));
    add("workspace::paneHooks().closePane", bool(workspace::paneHooks().closePane));
    add("workspace::tabViewHooks().sidePanel", bool(workspace::tabViewHooks().sidePanel));
    add("workspace::tabViewHooks().closedBanner", bool(workspace::tabViewHooks().closedBanner));
    add("workspace::tabViewHooks().connectCurtain", bool(workspace::tabViewHooks().connectCurtain));
    add("workspace::tabViewHooks().serverBanner", bool(workspace::tabViewHooks().serverBanner));
    add("workspace::tabViewHooks().connectScreen", bool(workspace::tabViewHooks().connectScreen));
    add("workspace::tabViewHooks().promptMark", bool(workspace::tabViewHooks().promptMark));
    add("workspace::tabViewHooks().coveredValue", bool(workspace::tabViewHooks().coveredValue));
    add("workspace::tabViewHooks().hideValue", bool(workspace::tabViewHooks().hideValue));
    add("workspace::tabViewHooks().ask", bool(workspace::tabViewHooks().ask));
    add("workspace::tabViewHooks().suggestions", bool(workspace::tabViewHooks().suggestions));
    add("workspace::tabViewHooks().dropHover", bool(workspace::tabViewHooks().dropHover));
    add("workspace::tabViewHooks().followDropHover", bool(workspace::tabViewHooks().followDropHover));
    add("workspace::tabViewHooks().uploadFolder", bool(workspace::tabViewHooks().uploadFolder));
    add("workspace::deckHooks().stateColour", bool(workspace::deckHooks().stateColour));
    add("shell::paletteHooks().askAssistant", bool(shell::paletteHooks().askAssistant));
    add("shell::paletteHooks().multiRun", bool(shell::paletteHooks().multiRun));
    add("shell::paletteHooks().openWorkgroup", bool(shell::paletteHooks().openWorkgroup));
    add("shell::commandHooks().railHidden", bool(shell::commandHooks().railHidden));
    add("shell::commandHooks().toggleRail", bool(shell::commandHooks().toggleRail));
    add("shell::commandHooks().serversPage", bool(shell::commandHooks().serversPage));
    add("shell::commandHooks().joinShared", bool(shell::commandHooks().joinShared));
    add("shell::commandHooks().ask", bool(shell::commandHooks().ask));
    add("shell::commandHooks().rename", bool(shell::commandHooks().rename));
    add("shell::commandHooks().filesBeside", bool(shell::commandHooks().filesBeside));
    add("shell::commandHooks().historyPicker", bool(shell::commandHooks().historyPicker));
    add("shell::commandHooks().broadcast", bool(shell::commandHooks().broadcast));
    add("shell::commandHooks().feedback", bool(shell::commandHooks().feedback));
    add("shell::railHooks().sends", bool(shell::railHooks().sends));
    add("shell::railHooks().conflicts", bool(shell::railHooks().conflicts));
    add("shell::railHooks().startedOver", bool(shell::railHooks().startedOver));
    add("shell::railHooks().teamAttention", bool(shell::railHooks().teamAttention));
    add("shell::railHooks().watchTeam", bool(shell::railHooks().watchTeam));
    add("shell::railHooks().feedback", bool(shell::railHooks().feedback));
    add("shell::railHooks().signOut", bool(shell::railHooks().signOut));
    add("mobile::accountpage::profileTabHooks().open", bool(mobile::accountpage::profileTabHooks().open));
    add("mobile::accountpage::profileTabHooks().securityValue",
        bool(mobile::accountpage::profileTabHooks().securityValue));
    add("mobile::accountpage::profileTabHooks().teamValue", bool(mobile::accountpage::profileTabHooks().teamValue));
    add("mobile::accountpage::accountPageHooks().openAccountFlow",
        bool(mobile::accountpage::accountPageHooks().openAccountFlow));
    add("mobile::accountpage::accountPageHooks().signOut", bool(mobile::accountpage::accountPageHooks().signOut));
    add("mobile::accountpage::accountPageHooks().showStartedOver",
        bool(mobile::accountpage::accountPageHooks().showStartedOver));
    add("mobile::accountpage::accountPageHooks().devicesSection",
        bool(mobile::accountpage::accountPageHooks().devicesSection));
    add("mobile::accountpage::accountPageHooks().activitySection",
        bool(mobile::accountpage::accountPageHooks().activitySection));
    add("mobile::accountpage::accountPageHooks().vaultsPage", bool(mobile::accountpage::accountPageHooks().vaultsPage));
    add("mobile::accountpage::accountPageHooks().leftVaultCount",
        bool(mobile::accountpage::accountPageHooks().leftVaultCount));
    add("mobile::accountpage::accountPageHooks().openTidy", bool(mobile::accountpage::accountPageHooks().openTidy));
    add("mobile::accountpage::accountSectionHooks().secureAccount",
        bool(mobile::accountpage::accountSectionHooks().secureAccount));
    add("mobile::accountpage::accountSectionHooks().securePending",
        bool(mobile::accountpage::accountSectionHooks().securePending));
    add("mobile::accountpage::accountSectionHooks().recoveryKitPage",
        bool(mobile::accountpage::accountSectionHooks().recoveryKitPage));
    add("mobile::vaults::vaultSheetHooks().openTeamPage", bool(mobile::vaults::vaultSheetHooks().openTeamPage));
    add("shell::settingsServices().sshLinksRow", bool(shell::settingsServices().sshLinksRow));
    add("shell::settingsServices().showRepeatedSignIns", bool(shell::settingsServices().showRepeatedSignIns));
    add("shell::settingsServices().otherPage", bool(shell::settingsServices().otherPage));
    add("shell::settingsServices().profileList", bool(shell::settingsServices().profileList));
    add("shell::settingsServices().windowsAvailable", bool(shell::settingsServices().windowsAvailable));
    add("shell::frameViews().menuBar", bool(shell::frameViews().menuBar));
    add("shell::frameViews().tabBar", bool(shell::frameViews().tabBar));
    add("shell::frameViews().sectionPage", bool(shell::frameViews().sectionPage));
    add("shell::frameViews().filesPage", bool(shell::frameViews().filesPage));
    add("shell::frameViews().newTabPage", bool(shell::frameViews().newTabPage));
    add("shell::frameViews().agentsPage", bool(shell::frameViews().agentsPage));
    add("shell::frameViews().tabView", bool(shell::frameViews().tabView));
    add("shell::frameViews().deck", bool(shell::frameViews().deck));
    add("shell::frameViews().wantTheme", bool(shell::frameViews().wantTheme));
    add("shell::seams().showSettings", bool(shell::seams().showSettings));
    add("shell::seams().showPalette", bool(shell::seams().showPalette));
    add("shell::seams().checkForUpdates", bool(shell::seams().checkForUpdates));
    add("shell::seams().lockApp", bool(shell::seams().lockApp));
    add("shell::seams().closeTab", bool(shell::seams().closeTab));
    add("shell::seams().mayQuit", bool(shell::seams().mayQuit));
    add("shell::seams().approveEnrolRequest", bool(shell::seams().approveEnrolRequest));
    add("shell::seams().showStartedOver", bool(shell::seams().showStartedOver));
    add("shell::seams().signInAgain", bool(shell::seams().signInAgain));
    add("connhistory::historySeams().checkCommand", bool(connhistory::historySeams().checkCommand));
    add("connhistory::recentHooks().showFilesOf", bool(connhistory::recentHooks().showFilesOf));
    add("connhistory::recentHooks().openItem", bool(connhistory::recentHooks().openItem));
    add("app::toolConnectionHooks().beginConnection", bool(app::toolConnectionHooks().beginConnection));
    add("app::toolConnectionHooks().deviceSign", bool(app::toolConnectionHooks().deviceSign));
    add("files::finderHooks().fromFinder", bool(files::finderHooks().fromFinder));
    add("files::finderHooks().clearDropHover", bool(files::finderHooks().clearDropHover));
    add("files::editorHooks().open", bool(files::editorHooks().open));
    add("files::editorHooks().create", bool(files::editorHooks().create));
    add("files::phoneEditorHooks().open", bool(files::phoneEditorHooks().open));
    add("files::phoneEditorHooks().create", bool(files::phoneEditorHooks().create));
    add("files::fileListHooks().moveToTrash", bool(files::fileListHooks().moveToTrash));
    add("files::fileListHooks().pickFiles", bool(files::fileListHooks().pickFiles));
    add("hosts::importSeams().pickFile", bool(hosts::importSeams().pickFile));
    add("hosts::importSeams().confirmRisks", bool(hosts::importSeams().confirmRisks));
    add("hosts::importSeams().pickVault", bool(hosts::importSeams().pickVault));
    add("hosts::importSeams().afterImport", bool(hosts::importSeams().afterImport));
    add("hosts::importSeams().snack", bool(hosts::importSeams().snack));
    add("hosts::importSeams().showSkipped", bool(hosts::importSeams().showSkipped));
    add("hosts::pageHooks().tilesView", bool(hosts::pageHooks().tilesView));
    add("hosts::pageHooks().listOptionsMenu", bool(hosts::pageHooks().listOptionsMenu));
    add("hosts::pageHooks().addMenu", bool(hosts::pageHooks().addMenu));
    add("hosts::pageHooks().import", bool(hosts::pageHooks().import));
    add("hosts::pageHooks().newServerVault", bool(hosts::pageHooks().newServerVault));
    add("hosts::pageHooks().connectCloud", bool(hosts::pageHooks().connectCloud));
    add("hosts::pageHooks().securityText", bool(hosts::pageHooks().securityText));
    add("hosts::pageHooks().connectionMark", bool(hosts::pageHooks().connectionMark));
    add("hosts::pageHooks().hostEditor", bool(hosts::pageHooks().hostEditor));
    add("hosts::pageHooks().groupEditor", bool(hosts::pageHooks().groupEditor));
    add("hosts::pageHooks().inspectorForm", bool(hosts::pageHooks().inspectorForm));
    add("hosts::pageHooks().showFiles", bool(hosts::pageHooks().showFiles));
    add("hosts::pageHooks().showContainers", bool(hosts::pageHooks().showContainers));
    add("hosts::pageHooks().runCommand", bool(hosts::pageHooks().runCommand));
    add("snippets::SnippetsPage::runner()", bool(snippets::SnippetsPage::runner()));
    add("snippets::SnippetsPage::sharer()", bool(snippets::SnippetsPage::sharer()));
    add("keys::KeychainPage::transferer()", bool(keys::KeychainPage::transferer()));
    add("hosts::pageHooks().activeSessions", bool(hosts::pageHooks().activeSessions));
    add("hosts::pageHooks().share", bool(hosts::pageHooks().share));
    add("hosts::pageHooks().sendCopy", bool(hosts::pageHooks().sendCopy));
    add("hosts::pageHooks().openAsWorkgroup", bool(hosts::pageHooks().openAsWorkgroup));
    add("hosts::pageHooks().conflictsNotice", bool(hosts::pageHooks().conflictsNotice));
    add("hosts::pageHooks().openInWindows", bool(hosts::pageHooks().openInWindows));
    add("hosts::pageHooks().detachLastTab", bool(hosts::pageHooks().detachLastTab));
    add("hosts::pageHooks().refreshCloudGroup", bool(hosts::pageHooks().refreshCloudGroup));
    add("hosts::pageHooks().cloudSettings", bool(hosts::pageHooks().cloudSettings));
    add("hosts::pageHooks().cloudProviderName", bool(hosts::pageHooks().cloudProviderName));
    add("forms::deskHooks().passwordGenerator", bool(forms::deskHooks().passwordGenerator));
    add("forms::deskHooks().transfer", bool(forms::deskHooks().transfer));
    add("forms::deskHooks().showTeam", bool(forms::deskHooks().showTeam));
    add("mobile::vaults::vaultsTabHooks().commands", bool(mobile::vaults::vaultsTabHooks().commands));
    add("mobile::vaults::vaultsTabHooks().tunnels", bool(mobile::vaults::vaultsTabHooks().tunnels));
    add("mobile::files::browseHooks().frontContext", bool(mobile::files::browseHooks().frontContext));
    add("mobile::files::filesPageHooks().pickServer", bool(mobile::files::filesPageHooks().pickServer));
    add("mobile::files::folderPageHooks().menu", bool(mobile::files::folderPageHooks().menu));
    add("mobile::files::folderPageHooks().upload", bool(mobile::files::folderPageHooks().upload));
    add("mobile::files::folderPageHooks().uploadPaths", bool(mobile::files::folderPageHooks().uploadPaths));
    add("mobile::files::folderPageHooks().selectionBar", bool(mobile::files::folderPageHooks().selectionBar));
    add("mobile::files::folderPageHooks().pendingBar", bool(mobile::files::folderPageHooks().pendingBar));
    add("mobile::files::folderPageHooks().transferCard", bool(mobile::files::folderPageHooks().transferCard));
    add("mobile::files::folderPageHooks().download", bool(mobile::files::folderPageHooks().download));
    add("mobile::files::folderPageHooks().copyOrMove", bool(mobile::files::folderPageHooks().copyOrMove));
    add("mobile::files::folderPageHooks().permissions", bool(mobile::files::folderPageHooks().permissions));
    add("mobile::files::folderPageHooks().canPreviewName", bool(mobile::files::folderPageHooks().canPreviewName));
    add("mobile::files::folderPageHooks().previewsOnTap", bool(mobile::files::folderPageHooks().previewsOnTap));
    add("mobile::files::folderPageHooks().previewLocalFile", bool(mobile::files::folderPageHooks().previewLocalFile));
    add("mobile::files::folderPageHooks().share", bool(mobile::files::folderPageHooks().share));
    add("mobile::files::folderPageHooks().openTerminal", bool(mobile::files::folderPageHooks().openTerminal));
    add("mobile::files::folderPageHooks().claimDrops", bool(mobile::files::folderPageHooks().claimDrops));
    add("mobile::files::folderPageHooks().dropHovering", bool(mobile::files::folderPageHooks().dropHovering));
    add("mobile::files::folderPageHooks().followDrops", bool(mobile::files::folderPageHooks().followDrops));
    add("mobile::hosts::ServersHooks::instance().showServerForm",
        bool(mobile::hosts::ServersHooks::instance().showServerForm));
    add("mobile::hosts::ServersHooks::instance().showGroupForm",
        bool(mobile::hosts::ServersHooks::instance().showGroupForm));
    add("mobile::hosts::ServersHooks::instance().openTerminal",
        bool(mobile::hosts::ServersHooks::instance().openTerminal));
    add("mobile::hosts::ServersHooks::instance().openFiles", bool(mobile::hosts::ServersHooks::instance().openFiles));
    add("mobile::hosts::ServersHooks::instance().openContainers",
        bool(mobile::hosts::ServersHooks::instance().openContainers));
    add("mobile::hosts::ServersHooks::instance().runOnHosts", bool(mobile::hosts::ServersHooks::instance().runOnHosts));
    add("mobile::hosts::ServersHooks::instance().sendCopy", bool(mobile::hosts::ServersHooks::instance().sendCopy));
    add("mobile::hosts::ServersHooks::instance().transfer", bool(mobile::hosts::ServersHooks::instance().transfer));
    add("mobile::keys::PhoneKeysHooks::instance().transfer", bool(mobile::keys::PhoneKeysHooks::instance().transfer));
    add("mobile::snippets::CommandsPage::transferer()", bool(mobile::snippets::CommandsPage::transferer()));
    add("mobile::hosts::ServersHooks::instance().openWorkgroup",
        bool(mobile::hosts::ServersHooks::instance().openWorkgroup));
    add("mobile::hosts::ServersHooks::instance().connectCloud",
        bool(mobile::hosts::ServersHooks::instance().connectCloud));
    add("mobile::hosts::ServersHooks::instance().refreshCloudGroup",
        bool(mobile::hosts::ServersHooks::instance().refreshCloudGroup));
    add("mobile::hosts::ServersHooks::instance().editCloudAccount",
        bool(mobile::hosts::ServersHooks::instance().editCloudAccount));
    add("mobile::hosts::ServersHooks::instance().refreshCloudAccounts",
        bool(mobile::hosts::ServersHooks::instance().refreshCloudAccounts));
    add("mobile::hosts::ServersHooks::instance().openTeamPage",
        bool(mobile::hosts::ServersHooks::instance().openTeamPage));
    add("mobile::hosts::ServersHooks::instance().repeatedLogins",
        bool(mobile::hosts::ServersHooks::instance().repeatedLogins));
    add("mobile::hosts::ServersHooks::instance().pickFile", bool(mobile::hosts::ServersHooks::instance().pickFile));
    add("mobile::forms::FormPages::instance().pickGroup", bool(mobile::forms::FormPages::instance().pickGroup));
    add("mobile::forms::FormPages::instance().pickKey", bool(mobile::forms::FormPages::instance().pickKey));
    add("mobile::forms::FormPages::instance().pickSystem", bool(mobile::forms::FormPages::instance().pickSystem));
    add("mobile::forms::FormPages::instance().pickEnvironment",
        bool(mobile::forms::FormPages::instance().pickEnvironment));
    add("mobile::forms::FormPages::instance().pickVault", bool(mobile::forms::FormPages::instance().pickVault));
    add("mobile::forms::FormPages::instance().vaultLabel", bool(mobile::forms::FormPages::instance().vaultLabel));
    add("mobile::forms::FormPages::instance().findNearby", bool(mobile::forms::FormPages::instance().findNearby));
    add("mobile::forms::FormPages::instance().themeStrip", bool(mobile::forms::FormPages::instance().themeStrip));
    add("mobile::forms::FormPages::instance().chainPage", bool(mobile::forms::FormPages::instance().chainPage));
    add("mobile::forms::FormPages::instance().envPage", bool(mobile::forms::FormPages::instance().envPage));
    add("mobile::forms::FormPages::instance().proxyPage", bool(mobile::forms::FormPages::instance().proxyPage));
    add("mobile::forms::FormPages::instance().agentPage", bool(mobile::forms::FormPages::instance().agentPage));
    add("mobile::forms::FormPages::instance().generatePassword",
        bool(mobile::forms::FormPages::instance().generatePassword));
    add("mobile::forms::FormPages::instance().offerSavedLogin",
        bool(mobile::forms::FormPages::instance().offerSavedLogin));
    add("mobile::forms::GroupForm::hooks().pickTheme", bool(mobile::forms::GroupForm::hooks().pickTheme));
    add("mobile::forms::GroupForm::hooks().pickStartup", bool(mobile::forms::GroupForm::hooks().pickStartup));
    add("mobile::forms::GroupForm::hooks().deleteGroup", bool(mobile::forms::GroupForm::hooks().deleteGroup));
    add("mobile::forms::GroupForm::hooks().connectAll", bool(mobile::forms::GroupForm::hooks().connectAll));
    add("mobile::forms::GroupForm::hooks().share", bool(mobile::forms::GroupForm::hooks().share));
    add("shell::WindowManager::tabStripMaker()", bool(shell::WindowManager::tabStripMaker()));
    add("shell::WindowManager::tabViewMaker()", bool(shell::WindowManager::tabViewMaker()));
    add("shell::WindowManager::tabCloser()", bool(shell::WindowManager::tabCloser()));
    add("kit::Inspector::lockTest()", bool(kit::Inspector::lockTest()));
    add("files::TerminalUpload::notice()", bool(files::TerminalUpload::notice()));
    return out;
}

} // namespace app
