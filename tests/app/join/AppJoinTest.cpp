// The real app as `quorvane` starts it (its entry point, its joins, a vault made on a private
// keyring, then the shell of the form factor in QUORVANE_FORM_FACTOR): every process-wide slot
// that the app's headers declare is set then, but the named gaps below, and so is each part the
// shell gives the open vault's controller. The slots come from the headers at build time
// (tools/list-hook-slots.py), so a slot added to a hook struct is checked without being listed.
#include "app/AppSlots.h"
#include "app/channels/MethodChannel.h"
#include "app/kit/HoverBox.h"
#include "app/sessions/SessionMade.h"
#include "app/shell/Commands.h"
#include "app/shell/seams/ShellSeams.h"
#include "app/shell/views/ShortcutList.h"
#include "data/DevicePrefs.h"
#include "data/RequestPlace.h"
#include "mobile/kit/FormFactor.h"
#include "mobile/shell/PhoneShell.h"
#include "tests/app/join/OpenedApp.h"

#include <map>

namespace {

enum class Shell { desktop, phone };

Shell shellAskedFor()
{
    return mobile::FormFactor::forced() == mobile::UiLayout::phone ? Shell::phone : Shell::desktop;
}

// Slots of built areas that no area sets yet: each needs work beyond wiring. Mending one fails
// this test until its line goes.
const std::map<QString, const char *> knownGaps = {};

// The same for one shell only (none now: each was joined to the desktop shell alone).
const std::map<QString, Shell> knownShellGaps = {};

// Slots whose default, when unset, is the feature itself (a system dialog, the real clock, the
// controller's own history, the core's check); tests put their own in place.
const std::map<QString, const char *> withDefaults = {
    {QStringLiteral("hosts::importSeams().pickFile"), "the system's open dialog"},
    {QStringLiteral("hosts::importSeams().confirmRisks"), "a dialog with a box per risk"},
    {QStringLiteral("mobile::hosts::ServersHooks::instance().pickFile"), "the system's file dialog"},
    {QStringLiteral("shell::settingsServices().windowsAvailable"), "windows of their own"},
    {QStringLiteral("app::toolConnectionHooks().beginConnection"), "the controller's connection history"},
    {QStringLiteral("app::toolConnectionHooks().deviceSign"), "refused, the core tries the next way"},
    {QStringLiteral("connhistory::historySeams().checkCommand"), "the core's command check"},
    {QStringLiteral("hosts::importSeams().pickVault"), "a dialog with a button per writable vault"},
};

using AppJoin = qv::test::opened::OpenedApp;

TEST_F(AppJoin, EveryHookSlotOfABuiltAreaIsSet)
{
    const Shell shell = shellAskedFor();
    ASSERT_EQ(window->findChild<mobile::PhoneShell *>() != nullptr, shell == Shell::phone)
        << "the shell made is not the one asked for";
    const std::vector<app::HookSlot> all = app::hookSlots();
    std::map<QString, bool> byName;
    for (const app::HookSlot &slot : all) byName[slot.name] = slot.set;
    // The slots still listed from the headers (fewer as hook structs become extension points).
    ASSERT_FALSE(all.empty()) << "the slots are not listed";
    // What the shell gives the open vault's controller: who answers its connections' questions
    // (a server's key, a password).
    std::vector<app::HookSlot> checked = all;
    checked.push_back({QStringLiteral("app::AppController::asker()"), bool(root->controller()->asker())});
    for (const app::HookSlot &slot : checked) {
        if (const auto gap = knownShellGaps.find(slot.name); gap != knownShellGaps.end() && gap->second == shell) {
            EXPECT_FALSE(slot.set) << slot.name.toStdString() << " is set now: take it off the known gaps";
            continue;
        }
        if (knownGaps.contains(slot.name)) {
            EXPECT_FALSE(slot.set) << slot.name.toStdString() << " is set now: take it off the known gaps";
            continue;
        }
        if (withDefaults.contains(slot.name)) continue;
        EXPECT_TRUE(slot.set) << slot.name.toStdString() << " is left unset";
    }
    for (const auto &[name, why] : knownGaps) EXPECT_TRUE(byName.contains(name)) << "no such slot: " << why;
    for (const auto &[name, why] : withDefaults) EXPECT_TRUE(byName.contains(name)) << "no such slot: " << why;
}

// Every extension point of the app library is filled by its implementing area's join once the
// shell is made, but where its declaration says why no area can fill it yet (and then none does).
TEST_F(AppJoin, EveryExtensionPointIsFilledOrSaysWhyNot)
{
    const Shell shell = shellAskedFor();
    std::map<QString, int> seen;
    for (const app::PointState &point : app::extensionPoints()) {
        EXPECT_EQ(++seen[point.name], 1) << point.name.toStdString() << " is declared twice";
        if (!point.gap.isEmpty()) {
            EXPECT_FALSE(point.filled) << point.name.toStdString() << " is filled now: its declaration still says "
                                       << point.gap.toStdString();
            continue;
        }
        if ((point.shells == app::PointShells::desktop && shell != Shell::desktop) ||
            (point.shells == app::PointShells::phone && shell != Shell::phone))
            continue;
        EXPECT_TRUE(point.filled) << point.name.toStdString() << " is filled by no join";
    }
    EXPECT_TRUE(seen.contains(QStringLiteral("hosts::containersOfHost"))) << "the points are not listed";
    // The phone's points are among them, and the one that both shells' terminals share.
    EXPECT_TRUE(seen.contains(QStringLiteral("mobile::term::sessionPieces")));
    EXPECT_TRUE(seen.contains(QStringLiteral("app::sharedPaneOverlay")));
    // The workspace's, and one of app/sessions that both shells' session menus share.
    EXPECT_TRUE(seen.contains(QStringLiteral("workspace::tabPanels")));
    EXPECT_TRUE(seen.contains(QStringLiteral("app::paneRecording")));
    // What the areas do with each session made: the command history, hiding, recording,
    // uploads and suggestions each add a part.
    EXPECT_GE(app::sessionMadeCount(), 5u);
    // The shell's own: the root's operations for the areas' flows, the settings and the palette.
    for (const char *name :
         {"shell::vaultRoot", "shell::settingsOpener", "shell::paletteOpener", "shell::enrolmentSheets"})
        EXPECT_TRUE(seen.contains(QString::fromLatin1(name))) << name << " is not listed";
    // Who asks before quitting (live sessions, workgroups not saved), who hears of each shell
    // (the quick survey, the assistant) and of each shown vault (the account, the Secret Key
    // notice), each once however often the areas were joined.
    const shell::ShellListenerCounts listeners = shell::shellListenerCounts();
    EXPECT_EQ(listeners.quitAskers, 2u);
    EXPECT_EQ(listeners.shellBuilt, 2u);
    EXPECT_EQ(listeners.vaultShown, 2u);
}

// The desktop frame with an open vault is the tablet layout: the kit's rows take a long press for
// a secondary tap there, and the phone shell is no tablet layout.
TEST_F(AppJoin, TheOpenVaultsFrameSetsTheTabletLayout)
{
    ASSERT_TRUE(root->controller());
    const bool desktop = shellAskedFor() == Shell::desktop &&
        mobile::FormFactor::forced() != mobile::UiLayout::touchTablet;
    EXPECT_EQ(mobile::FormFactor::tabletActive(), desktop);
    EXPECT_EQ(kit::HoverBox::tabletLayout(), desktop);
}

// A new device's request names its country in the user's language: the app asks the host's
// window channel once per language and code, and remembers no empty answer.
class AppJoinCountryNames : public qv::test::opened::OpenedApp {
protected:
    void beforeStart() override
    {
        channels::BinaryMessenger::pair(hostEnd, appEnd);
        channels::MethodChannel(&hostEnd, QStringLiteral("quorvane/window"))
            .setMethodCallHandler([this](const channels::MethodCall &call, channels::MethodResult result) {
                if (call.method != QLatin1String("countryName")) return result.success();
                const QVariantMap args = call.arguments.toMap();
                const QString code = args.value(QStringLiteral("code")).toString();
                asked << args.value(QStringLiteral("language")).toString() + QLatin1Char('|') + code;
                if (code == QLatin1String("FR")) return result.success(QStringLiteral(" Francia "));
                if (code == QLatin1String("DE")) return result.success(QString());
                result.error(QStringLiteral("unknown"), QStringLiteral("no such region"));
            });
    }
    QStringList asked;
};

TEST_F(AppJoinCountryNames, TheHostNamesARequestsCountryOnceInTheUsersLanguage)
{
    using appdata::RequestPlace;
    struct Case {
        const char *code;
        std::optional<QString> name;
    };
    const Case cases[] = {
        {"FR", QStringLiteral("Francia")}, // trimmed, and remembered
        {"FR", QStringLiteral("Francia")}, // from memory: the host is not asked again
        {"DE", std::nullopt},              // an empty answer is not remembered
        {"DE", std::nullopt},              // so the host is asked again
        {"XX", std::nullopt},              // a platform failure gives none
    };
    for (const Case &c : cases)
        EXPECT_EQ(testing_support::awaitTask(
                      RequestPlace::rememberedCountryName(QString::fromLatin1(c.code), QStringLiteral("it"))),
                  c.name)
            << c.code;
    EXPECT_EQ(asked, (QStringList{"it|FR", "it|DE", "it|DE", "it|XX"}));
}

// "Keep screen on" is the device's, whatever the shell: with a terminal in front, the host is
// asked to hold the display awake.
class AppJoinScreenAwake : public qv::test::opened::OpenedApp {
protected:
    void beforeStart() override
    {
        channels::BinaryMessenger::pair(hostEnd, appEnd);
        hostEnd.setHandler(QStringLiteral("quorvane/window"), [this](const QByteArray &message, auto reply) {
            if (message.contains("keepScreenOn")) awakeAsked = true;
            reply(QByteArray());
        });
    }
    bool awakeAsked = false;
};

TEST_F(AppJoinScreenAwake, KeepScreenOnHoldsTheDisplayWhileATerminalIsInFront)
{
    appdata::DevicePrefs &prefs = appdata::DevicePrefs::shared();
    prefs.keepScreenOn = true;
    Q_EMIT prefs.changed();
    root->controller()->openLocal();
    EXPECT_TRUE(testing_support::spinUntil([&] { return awakeAsked; }, qv::test::opened::kWait))
        << "the host was never asked to keep the screen on";
    prefs.keepScreenOn = false;
    Q_EMIT prefs.changed();
}

// The areas' commands join the table with their joins: once the app is made, every command of
// the menus has its handler and its text, and no two commands that may run at once share a chord.
// The keyboard settings' list of shortcuts shows the chords the commands take: each chord of a
// row is one of its commands' chords (rows of a range of keys are the commands' own forms).
TEST_F(AppJoin, TheShortcutListShowsTheChordsTheCommandsTake)
{
    using Id = shell::CommandId;
    const std::map<int, std::vector<Id>> rows = {
        {0, {Id::palette}},
        {1, {Id::ask}},
        {2, {Id::lock}},
        {3, {Id::newServer}},
        {4, {Id::newTab}},
        {5, {Id::reopenClosed}},
        {6, {Id::newLocal}},
        {7, {Id::newWindow}},
        {8, {Id::closeTab}},
        {9, {Id::splitSide}},
        {10, {Id::splitDown}},
        {14, {Id::tile}},
        {15, {Id::typeToAll}},
        {16, {Id::find}},
        {17, {Id::history}},
        {18, {Id::sidePanel}},
        {19, {Id::zoomIn, Id::zoomOut, Id::actualSize}},
        {20, {Id::nextTab, Id::previousTab}},
        {22, {Id::settings}},
    };
    const auto list = shell::shortcutList(QStringLiteral("en"));
    ASSERT_EQ(list.size(), 23u);
    for (const auto &[row, ids] : rows) {
        QStringList taken;
        for (const Id id : ids)
            for (const QKeySequence &chord : shell::command(id).chords) taken << chord.toString();
        for (const QString &shown : list[size_t(row)].first.split(QLatin1Char(' ')))
            EXPECT_TRUE(taken.contains(shown)) << "row " << row << ": " << shown.toStdString() << " is not among "
                                               << taken.join(QStringLiteral(", ")).toStdString();
    }
}

TEST_F(AppJoin, EveryCommandOfTheMenusIsJoined)
{
    for (int id = 0; id <= int(shell::lastMenuCommand); ++id) {
        const shell::CommandEntry &entry = shell::command(shell::CommandId(id));
        EXPECT_TRUE(entry.run) << "command " << id << " has no handler";
        EXPECT_TRUE(*entry.textKey) << "command " << id << " has no text";
    }
    for (const shell::CommandId id :
         {shell::CommandId::ask, shell::CommandId::joinShared, shell::CommandId::broadcast, shell::CommandId::feedback,
          shell::CommandId::recording, shell::CommandId::rename})
        EXPECT_TRUE(shell::command(id).places & shell::inMenu) << "an area's command is in the menus: " << int(id);
    std::map<QKeySequence, shell::CommandId> owners;
    for (const shell::CommandEntry &each : shell::commands())
        for (const QKeySequence &chord : each.chords) {
            const auto [at, fresh] = owners.emplace(chord, each.id);
            if (fresh) continue;
            using Pair = std::pair<shell::CommandId, shell::CommandId>;
            const Pair pair{at->second, each.id};
            const bool shared = pair == Pair{shell::CommandId::closeTab, shell::CommandId::closeSettings} ||
                pair == Pair{shell::CommandId::find, shell::CommandId::search};
            EXPECT_TRUE(shared) << chord.toString().toStdString() << " is the chord of " << int(at->second) << " and "
                                << int(each.id);
        }
}

} // namespace
