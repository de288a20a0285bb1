// The real app joined as the host joins it: after `joinAreas` every process-wide slot by which
// one area lends another a feature is set, but the named gaps below; the slots of areas not
// built yet are the app's one list of them, each set to say so. A slot left unset fails here by
// its name.
#include "app/AppRoot.h"
#include "app/AppSlots.h"
#include "app/AreasToCome.h"
#include "app/channels/BinaryMessenger.h"

#include <QMainWindow>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Slots of built areas that no area sets yet: each needs work beyond wiring. Mending one fails
// this test until its line goes.
const std::map<QString, const char *> knownGaps = {
    // The menu's "Files of this server": the files panel beside a terminal has no opener that
    // takes a tab yet.
    {QStringLiteral("shell::commandHooks().filesBeside"), "files beside a tab"},
    // The hosts page's "Files" of a host: the SFTP page opens without choosing the host.
    {QStringLiteral("hosts::pageHooks().showFiles"), "the files page of a host"},
    // Pane overlays of a built area that the workspace leaves out while unset: the connect screen,
    // prompt marks.
    {QStringLiteral("workspace::tabViewHooks().connectScreen"), "connect screen"},
    {QStringLiteral("workspace::tabViewHooks().promptMark"), "prompt marks"},
    // The phone's servers page and forms: repeated sign-ins, the group form's delete and connect,
    // the saved login offered after a form.
    {QStringLiteral("mobile::hosts::ServersHooks::instance().repeatedLogins"), "phone repeated sign-ins"},
    {QStringLiteral("mobile::forms::GroupForm::hooks().deleteGroup"), "phone group delete"},
    {QStringLiteral("mobile::forms::GroupForm::hooks().connectAll"), "phone group connect all"},
    {QStringLiteral("mobile::forms::FormPages::instance().offerSavedLogin"), "phone saved login offer"},
    // The keeping cards of a pane (kept tmux sessions, tmux offers) and a host's active sessions
    // on the desktop hosts page: the tmux service has no desktop views of them yet.
    {QStringLiteral("workspace::noticeHooks().keepCards"), "keeping cards"},
    {QStringLiteral("hosts::pageHooks().activeSessions"), "active sessions of a host"},
};

// Slots whose default, when unset, is the feature itself (a system dialog, the controller's own
// history, the core's check); tests put their own in place.
const std::map<QString, const char *> withDefaults = {
    {QStringLiteral("hosts::importSeams().pickFile"), "the system's open dialog"},
    {QStringLiteral("hosts::importSeams().confirmRisks"), "a dialog with a box per risk"},
    {QStringLiteral("files::fileListHooks().pickFiles"), "Qt's file dialog"},
    {QStringLiteral("mobile::hosts::ServersHooks::instance().pickFile"), "the system's file dialog"},
    {QStringLiteral("mobile::files::browseHooks().frontContext"), "the active window"},
    {QStringLiteral("shell::settingsServices().windowsAvailable"), "windows of their own"},
    {QStringLiteral("shell::settingsServices().otherPage"), "the kit's \"not available yet\" page"},
    {QStringLiteral("app::toolConnectionHooks().beginConnection"), "the controller's connection history"},
    {QStringLiteral("app::toolConnectionHooks().deviceSign"), "refused, the core tries the next way"},
    {QStringLiteral("workspace::savedCommandSeams().checkCommand"), "the core's command check"},
    {QStringLiteral("connhistory::historySeams().checkCommand"), "the core's command check"},
    {QStringLiteral("connhistory::recentHooks().showFilesOf"), "the nearest the controller offers"},
    {QStringLiteral("connhistory::recentHooks().openItem"), "the nearest the controller offers"},
    {QStringLiteral("workspace::paneHooks().closePane"), "the controller closes it at once"},
    {QStringLiteral("hosts::importSeams().pickVault"), "a dialog with a button per writable vault"},
    {QStringLiteral("shell::seams().lockApp"), "the open vault's app lock"},
    {QStringLiteral("shell::seams().signInAgain"), "the root's, while a vault is open"},
};

// The phone file browser's slots: `mobile::files::joinPhoneFiles` sets them when a phone shell
// is built, over that shell's controller; the phone files tests build one.
const char *const withThePhoneShell = "mobile::files::folderPageHooks().";

// Slots the app sets on instances, which no process-wide table reaches; mended apart.
// - the tmux service's connection-history hook, set only in its fixture;
// - TerminalPane.ran, never set.

TEST(AppJoin, EveryHookSlotOfABuiltAreaIsSet)
{
    channels::BinaryMessenger hostEnd, appEnd;
    channels::BinaryMessenger::pair(hostEnd, appEnd);
    QMainWindow window;
    app::joinAreas({&window, &appEnd});

    const std::vector<app::HookSlot> all = app::hookSlots();
    std::map<QString, bool> byName;
    for (const app::HookSlot &slot : all) byName[slot.name] = slot.set;
    std::set<QString> leftUnset;
    for (const app::SlotToCome &each : app::slotsToCome())
        if (each.leftUnset) leftUnset.insert(each.slot);
    EXPECT_GE(all.size(), 150u);
    for (const app::HookSlot &slot : all) {
        if (leftUnset.contains(slot.name)) continue;
        if (knownGaps.contains(slot.name)) {
            EXPECT_FALSE(slot.set) << slot.name.toStdString() << " is set now: take it off the known gaps";
            continue;
        }
        if (withDefaults.contains(slot.name) || slot.name.startsWith(QLatin1String(withThePhoneShell))) continue;
        EXPECT_TRUE(slot.set) << slot.name.toStdString() << " is left unset";
    }
    for (const auto &[name, why] : knownGaps) EXPECT_TRUE(byName.contains(name)) << "no such slot: " << why;
    for (const auto &[name, why] : withDefaults) EXPECT_TRUE(byName.contains(name)) << "no such slot: " << why;
    // The areas to come: one list, each of its slots set to say so.
    ASSERT_FALSE(app::slotsToCome().empty());
    for (const app::SlotToCome &each : app::slotsToCome()) {
        ASSERT_TRUE(byName.contains(each.slot)) << each.slot.toStdString();
        EXPECT_EQ(byName[each.slot], !each.leftUnset) << each.slot.toStdString();
        EXPECT_FALSE(knownGaps.contains(each.slot)) << each.slot.toStdString();
    }
}

} // namespace
